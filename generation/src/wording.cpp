/*
 * Builds pieces of message text: numbers with grouped digits, counts with their noun, and failures
 * with the system's reason.
 */
#include "talvane/wording.h"

#include "talvane/numbers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace talvane {

std::string groupedDigits(double whole) {
    const std::string digits = numberText(std::fabs(whole));
    // Only the digits before a point or an exponent are grouped: 1e+22 stays as it is.
    const std::size_t run = std::min(digits.find_first_not_of("0123456789"), digits.size());
    std::string grouped(whole < 0 ? "-" : "");
    for (std::size_t i = 0; i < run; ++i) {
        // A comma goes in where the digits still to come, this one included, are a multiple of
        // three: 1234567 has a run of 7, so i = 1 and i = 4 give 1,234,567.
        if (i > 0 && (run - i) % 3 == 0) {
            grouped += ',';
        }
        grouped += digits[i];
    }
    grouped.append(digits, run);
    return grouped;
}

std::string plural(std::uint64_t n, std::string_view one, std::string_view many) {
    std::string text = std::to_string(n);
    text += ' ';
    text += pluralWord(n, one, many);
    return text;
}

std::string failureText(std::string_view what, std::string_view failure, int code) {
    std::string text(what);
    text += ": ";
    text += failure;
    text += " (";
    text += std::strerror(code);
    text += ')';
    return text;
}

} // namespace talvane
