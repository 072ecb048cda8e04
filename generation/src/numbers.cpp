#include "talvane/numbers.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace talvane {

namespace {

constexpr double exactIntegerLimit = 0x1p53;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

void appendNumberText(std::string& out, double value) {
    std::array<char, 32> buffer{};
    std::to_chars_result result{};
    if (std::trunc(value) == value && std::fabs(value) < exactIntegerLimit) {
        result = std::to_chars(buffer.begin(), buffer.end(), static_cast<std::int64_t>(value));
    } else {
        result = std::to_chars(buffer.begin(), buffer.end(), value);
    }
    out.append(buffer.data(), result.ptr);
}

std::string numberText(double value) {
    std::string text;
    appendNumberText(text, value);
    return text;
}

std::optional<double> parseNumber(std::string_view text) {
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
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace talvane
