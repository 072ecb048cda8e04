/*
 * Builds short pieces of message text: whole numbers with their digits grouped, counts with the
 * fitting word, and failures with the system's description of an error code.
 */
#include "talvane/wording.h"

#include "talvane/numbers.h"

#include <cmath>
#include <cstring>

namespace talvane {

std::string groupedDigits(double whole) {
    const std::string digits = numberText(std::fabs(whole));
    std::string grouped(whole < 0 ? "-" : "");
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes where the digits still to come are a multiple of three: 1234567 gets one
        // with six left and one with three left, giving 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            grouped += ',';
        }
        grouped += digits[i];
    }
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
