/*
 * Adds and compares numbers held as text by working on their decimal digits, so nothing is rounded
 * on the way through a double. Each text is parsed into a sign, a digit string and a power of ten,
 * and brought to one form per value. Sums line both numbers up on the smaller exponent, add or
 * subtract digit by digit, and are brought to that form again before they are printed. If either
 * input does not parse, there is no sum and no equality.
 */
#include "exact_sum.h"

#include <algorithm>
#include <cstdlib>

namespace talvane {

namespace {

// A number as ±digits × 10^exponent, the digits without leading or trailing zeros (none for 0).
struct Decimal {
    bool negative = false;
    std::string digits;
    long exponent = 0;

    // Comparing members compares values only after normalise: "1e+16" and "10000000000000000" both
    // become digits "1" with exponent 16.
    bool operator==(const Decimal&) const = default;
};

// Beyond these, no double's text goes: a text past them is not summed.
constexpr long farthestExponent = 1000;
// Counted before zeros are stripped. With the exponent limit it bounds the padding in sum to 2000
// zeros.
constexpr std::size_t mostDigits = 1000;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

void normalise(Decimal& d) {
    const std::size_t lead = std::min(d.digits.find_first_not_of('0'), d.digits.size());
    d.digits.erase(0, lead);
    const std::size_t kept = d.digits.find_last_not_of('0') + 1; // 0 when all are zeros
    // Each trailing zero dropped raises the exponent by one: "1200" with exponent -1 becomes "12"
    // with exponent 1.
    d.exponent += static_cast<long>(d.digits.size() - kept);
    d.digits.resize(kept);
    if (d.digits.empty()) {
        // Clears the sign and exponent too, so "-0" and "0.00" equal "0".
        d = Decimal{};
    }
}

// Text as parseNumber takes it: blanks around a sign, digits with a fraction and an exponent.
std::optional<Decimal> decimalOf(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    Decimal d;
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        d.negative = text[at++] == '-';
    }
    bool point = false;
    bool anyDigit = false;
    // A second point ends the loop, and the check for leftover text then refuses the number.
    for (; at < text.size() && (isDigit(text[at]) || (text[at] == '.' && !point)); ++at) {
        if (text[at] == '.') {
            point = true;
            continue;
        }
        anyDigit = true;
        d.digits += text[at];
        d.exponent -= point ? 1 : 0;
    }
    if (!anyDigit || d.digits.size() > mostDigits) {
        return std::nullopt;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        const std::string_view power = text.substr(at + 1);
        const std::size_t sign = !power.empty() && (power[0] == '+' || power[0] == '-') ? 1 : 0;
        // Refuses "1e" and "1e+". At most six digits are let through, so strtol cannot overflow a
        // long.
        if (power.size() == sign || power.size() > sign + 6 ||
            !std::all_of(power.begin() + static_cast<long>(sign), power.end(), isDigit)) {
            return std::nullopt;
        }
        d.exponent += std::strtol(std::string(power).c_str(), nullptr, 10);
        at = text.size();
    }
    if (at != text.size()) {
        return std::nullopt;
    }
    // Must come before the range check, which then sees zero as exponent 0: "0e5000" is accepted.
    normalise(d);
    if (d.exponent > farthestExponent || d.exponent < -farthestExponent) {
        return std::nullopt;
    }
    return d;
}

// Whole numbers of digits, most significant first.
std::string added(const std::string& a, const std::string& b) {
    std::string sum;
    int carry = 0;
    // A carry left after the longer number adds one more digit: 95 + 7 gives 2, 0, then 1,
    // reversed to "102".
    for (std::size_t i = 0; i < std::max(a.size(), b.size()) || carry != 0; ++i) {
        const int x = i < a.size() ? a[a.size() - 1 - i] - '0' : 0;
        const int y = i < b.size() ? b[b.size() - 1 - i] - '0' : 0;
        sum += static_cast<char>('0' + (x + y + carry) % 10);
        carry = (x + y + carry) / 10;
    }
    std::reverse(sum.begin(), sum.end());
    return sum;
}

// a - b, for a at least b.
std::string subtracted(const std::string& a, const std::string& b) {
    std::string difference;
    int borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The borrow is taken off before comparing, so x can be -1: in 102 - 7 the middle digit
        // becomes 9. The result, "095", keeps its leading zero until sum normalises it.
        int x = a[a.size() - 1 - i] - '0' - borrow;
        const int y = i < b.size() ? b[b.size() - 1 - i] - '0' : 0;
        borrow = x < y ? 1 : 0;
        x += borrow * 10;
        difference += static_cast<char>('0' + x - y);
    }
    std::reverse(difference.begin(), difference.end());
    return difference;
}

// Padding to equal length makes text order agree with numeric order: "09" < "10", though "9" >
// "10".
bool lessInSize(const std::string& a, const std::string& b) {
    const std::size_t lead = std::max(a.size(), b.size());
    const std::string x = std::string(lead - a.size(), '0') + a;
    const std::string y = std::string(lead - b.size(), '0') + b;
    return x < y;
}

Decimal sum(const Decimal& a, const Decimal& b) {
    if (a.digits.empty() || b.digits.empty()) {
        return a.digits.empty() ? b : a;
    }
    // For 100 + 0.5 the common exponent is -1, so "1000" and "5" add to "1005", which is 100.5.
    const long exponent = std::min(a.exponent, b.exponent);
    const std::string x =
        a.digits + std::string(static_cast<std::size_t>(a.exponent - exponent), '0');
    const std::string y =
        b.digits + std::string(static_cast<std::size_t>(b.exponent - exponent), '0');
    Decimal s;
    s.exponent = exponent;
    if (a.negative == b.negative) {
        s.negative = a.negative;
        s.digits = added(x, y);
    } else if (lessInSize(x, y)) {
        s.negative = b.negative;
        s.digits = subtracted(y, x);
    } else {
        // Equal sizes with opposite signs also come here; the zeros left normalise to an unsigned
        // 0.
        s.negative = a.negative;
        s.digits = subtracted(x, y);
    }
    normalise(s);
    return s;
}

// Plain digits where that is short, else one digit before the point and an exponent.
std::string textOf(const Decimal& d) {
    if (d.digits.empty()) {
        return "0";
    }
    const long size = static_cast<long>(d.digits.size());
    std::string text = d.negative ? "-" : "";
    if (d.exponent >= 0 && size + d.exponent <= 30) {
        text += d.digits;
        text.append(static_cast<std::size_t>(d.exponent), '0');
        return text;
    }
    // Digits "125" with exponent -2 give 1, so "1.25"; "5" with exponent -3 gives -2, so two zeros
    // follow "0." in "0.005".
    const long whole = size + d.exponent; // digits before the point
    if (d.exponent < 0 && whole > -30) {
        if (whole <= 0) {
            text += "0.";
            text.append(static_cast<std::size_t>(-whole), '0');
            text += d.digits;
        } else {
            text.append(d.digits, 0, static_cast<std::size_t>(whole));
            text += '.';
            text.append(d.digits, static_cast<std::size_t>(whole));
        }
        return text;
    }
    // Digits "15" with exponent 40 make whole 42, printed as "1.5e41".
    text += d.digits[0];
    if (size > 1) {
        text += '.';
        text.append(d.digits, 1);
    }
    text += 'e';
    text += std::to_string(whole - 1);
    return text;
}

} // namespace

std::optional<std::string> exactSum(std::string_view text, std::string_view offset) {
    const auto a = decimalOf(text);
    const auto b = decimalOf(offset);
    if (!a || !b) {
        return std::nullopt;
    }
    return textOf(sum(*a, *b));
}

// Text that does not parse equals nothing, not even itself.
bool sameNumber(std::string_view a, std::string_view b) {
    const auto x = decimalOf(a);
    const auto y = decimalOf(b);
    return x && y && *x == *y;
}

} // namespace talvane
