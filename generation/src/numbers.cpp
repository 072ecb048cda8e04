#include "talvane/numbers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace talvane {

namespace {

constexpr double exactIntegerLimit = 0x1p53;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Of a decimal text that from_chars found out of range: whether it lies beyond the largest
// double rather than below the smallest. That is whether its first significant digit stands
// for a positive power of ten, the exponent included; out of range, it is far from 0 either way.
bool beyondLargest(std::string_view text) {
    const std::size_t e = text.find_first_of("eE");
    const std::string_view mantissa = text.substr(0, e);
    long long exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view digits = text.substr(e + 1);
        const bool negative = !digits.empty() && digits.front() == '-';
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
            digits.remove_prefix(1);
        }
        // Held far beyond any mantissa's length, so that no exponent wraps round.
        constexpr long long cap = 1LL << 52;
        for (const char c : digits) {
            exponent = std::min(cap, exponent * 10 + (c - '0'));
        }
        exponent = negative ? -exponent : exponent;
    }
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos) {
        return false;
    }
    const long long power = first < point ? static_cast<long long>(point - first) - 1
                                          : -static_cast<long long>(first - point);
    return power + exponent > 0;
}

// The eight decimal digits of v < 10^8, leading zeros too, as the values 0 to 9 of the bytes
// of a word, the first digit in its lowest byte: v is split into halves of four digits, each
// half into two of two and those into single digits, every lane divided at once by a multiply
// and a shift that are exact for its range.
std::uint64_t eightDigits(std::uint64_t v) {
    std::uint64_t x = (v / 10000) | ((v % 10000) << 32);
    const std::uint64_t hundreds = ((x * 10486) >> 20) & 0x0000'007F'0000'007FULL;
    x = hundreds | ((x - hundreds * 100) << 16);
    const std::uint64_t tens = ((x * 103) >> 10) & 0x000F'000F'000F'000FULL;
    return tens | ((x - tens * 10) << 8);
}

constexpr std::uint64_t asciiZeros = 0x3030'3030'3030'3030ULL;

// The digits of v < 10^16, written eight at a time whole: out needs room for 16 characters.
// With no branch on the number of digits, which is random for random coordinates.
char* writeDigits(char* out, std::uint64_t v) {
    if (v >= 100'000'000) {
        out = writeDigits(out, v / 100'000'000);
        const std::uint64_t digits = eightDigits(v % 100'000'000) + asciiZeros;
        std::memcpy(out, &digits, sizeof digits);
        return out + 8;
    }
    const std::uint64_t digits = eightDigits(v);
    // The leading zeros are the lowest bytes that are zero; 0 itself keeps one.
    const int leading = v == 0 ? 7 : std::countr_zero(digits) / 8;
    const std::uint64_t text = (digits + asciiZeros) >> (8 * leading);
    std::memcpy(out, &text, sizeof text);
    return out + 8 - leading;
}

} // namespace

char* writeNumberText(char* out, double value) {
    char* const end = out + longestNumberText;
    // Below 2^53 the conversion is exact for a whole number and cuts off the fraction of any
    // other: it gives back the value exactly when the value is whole (-0 too, written "0").
    if (std::fabs(value) < exactIntegerLimit) {
        if (const auto whole = static_cast<std::int64_t>(value);
            static_cast<double>(whole) == value) {
            if constexpr (std::endian::native == std::endian::little) {
                *out = '-';
                out += whole < 0;
                return writeDigits(out, static_cast<std::uint64_t>(whole < 0 ? -whole : whole));
            }
            return std::to_chars(out, end, whole).ptr;
        }
    }
    // Between the two bounds the shortest digits that read back, written out plainly; a whole
    // number there is written digit for digit as the double holds it. Beyond them, the same
    // digits with an exponent.
    const double magnitude = std::fabs(value);
    if (magnitude >= smallestPlainNumber && magnitude < plainNumberLimit) {
        return std::to_chars(out, end, value, std::chars_format::fixed).ptr;
    }
    return std::to_chars(out, end, value, std::chars_format::scientific).ptr;
}

void appendNumberText(std::string& out, double value) {
    std::array<char, longestNumberText> buffer;
    out.append(buffer.data(), writeNumberText(buffer.data(), value));
}

std::string numberText(double value) {
    std::string text;
    appendNumberText(text, value);
    return text;
}

std::optional<double> parseNumber(std::string_view text) {
    const auto value = parseNumberOrInfinity(text);
    if (value && !std::isfinite(*value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> parseNumberOrInfinity(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    // from_chars takes a minus but no plus.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    // Only decimal digits may follow the sign: this keeps out "inf", "nan" and their kin.
    const std::string_view body = (!text.empty() && text.front() == '-') ? text.substr(1) : text;
    if (body.empty() || !(isDigit(body.front()) || body.front() == '.')) {
        return std::nullopt;
    }
    double value = 0.0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (end != text.data() + text.size()) {
        return std::nullopt;
    }
    if (error == std::errc::result_out_of_range && beyondLargest(body)) {
        return text.front() == '-' ? -std::numeric_limits<double>::infinity()
                                   : std::numeric_limits<double>::infinity();
    }
    if (error != std::errc{} || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::uint64_t> parseWholeNumber(std::string_view text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

} // namespace talvane
