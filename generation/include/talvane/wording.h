#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace talvane {

// Small pieces of the messages every front end writes, so that each is said one way.

// 100000 as "100,000": easier to read in a message. A whole number, as numberText writes it,
// with its digits grouped: 1e16 as "10,000,000,000,000,000", 1e22 as "1e+22".
std::string groupedDigits(double whole);

// "1 line", "2 lines": the count and the word that goes with it.
std::string plural(std::uint64_t n, std::string_view one, std::string_view many);

// The word alone, for a front end that writes the count in its own way (a window, in its
// locale's digits).
template <typename Word>
const Word& pluralWord(std::uint64_t n, const Word& one, const Word& many) {
    return n == 1 ? one : many;
}

// "standard output: cannot be written (No space left on device)": what failed, and the system's
// words for the error code.
std::string failureText(std::string_view what, std::string_view failure, int code);

} // namespace talvane
