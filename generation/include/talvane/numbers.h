#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talvane {

// Text of a number wherever one is written: in resource lines, messages and findings. Every
// value from smallestPlainNumber up to, but not including, plainNumberLimit (either sign) is
// written in plain decimals: a whole number as its digits, exactly as the double holds it (1500,
// 10000000000000000, "-0" as "0"), any other value with the shortest fraction that reads back
// to the same double (0.5, 0.0001). Any value beyond is that shortest form with an exponent of at
// least two digits: 1e+21, 1.5e-05, 1.7976931348623157e+308. Always with a point: a decimal
// comma would split the comma-separated record.
inline constexpr double smallestPlainNumber = 1e-4;
inline constexpr double plainNumberLimit = 1e21;
std::string numberText(double value);
void appendNumberText(std::string& out, double value);

// The longest number text: "-2.2250738585072014e-308".
inline constexpr std::size_t longestNumberText = 24;
// Writes the number text of value at out, which has room for longestNumberText characters, and
// returns its end: for lines written in place.
char* writeNumberText(char* out, double value);

// The value of a numeric field: optional spaces or tabs around an optional sign, decimal digits
// with an optional fraction and an optional exponent, and a finite value. Anything else (empty,
// "1,5", "inf", "0x10", "1e999") is not a number.
std::optional<double> parseNumber(std::string_view text);

// As parseNumber, but a number written too large for a double ("1e999", four hundred nines)
// reads as the infinity of its sign, so that a message can say it is too large rather than no
// number at all.
std::optional<double> parseNumberOrInfinity(std::string_view text);

// A whole number from 0 to 2^64 - 1 in decimal digits alone: no sign, no spaces, no wrapping
// round, not empty. A seed, a count of findings.
std::optional<std::uint64_t> parseWholeNumber(std::string_view text);

} // namespace talvane
