/*
 * Checks the conversion of doubles to text and of text back to numbers. Tables pin the exact
 * result for chosen inputs, while loops over seeded random values compare the writer with
 * std::to_chars. numberText is tested directly and then serves as the reference for
 * writeNumberText, which must produce the same characters inside a bounded buffer. On the reading
 * side, parseNumber and parseNumberOrInfinity run on the same texts and must differ just where a
 * number is too large for a double, while parseWholeNumber takes a narrower grammar. The tests
 * share no state, so they can run in any order.
 */
#include "talvane/numbers.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using talvane::numberText;
using talvane::parseNumber;
using talvane::parseNumberOrInfinity;
using talvane::parseWholeNumber;

// These cases carry no name, so GoogleTest numbers them by position: a case inserted in the middle
// renumbers the ones after it.
struct TextCase {
    double value;
    const char* expected;
};

class NumberText : public ::testing::TestWithParam<TextCase> {};

TEST_P(NumberText, WritesDigitsOrTheShortestExactForm) {
    EXPECT_EQ(numberText(GetParam().value), GetParam().expected);
}

// Negative zero loses its sign. The cases at the limits come in neighbouring pairs: the double
// just below 1e21 is 1e21 - 131072 and gets all 21 digits, while 1e21 itself gets an exponent;
// likewise 0.0001 is plain and the double just below it is not. 4503599627370495.5 is 2^52 - 0.5,
// the largest double that still has a fraction.
INSTANTIATE_TEST_SUITE_P(
    Table, NumberText,
    ::testing::Values(
        TextCase{0.0, "0"}, TextCase{-0.0, "0"}, TextCase{1500.0, "1500"}, TextCase{-250.0, "-250"},
        TextCase{20.0, "20"}, TextCase{0.5, "0.5"}, TextCase{-0.25, "-0.25"}, TextCase{0.1, "0.1"},
        TextCase{1.0 / 3.0, "0.3333333333333333"}, TextCase{0x1p53 - 1, "9007199254740991"},
        TextCase{-(0x1p53 - 1), "-9007199254740991"}, TextCase{0x1p53, "9007199254740992"},
        TextCase{1e300, "1e+300"},
        TextCase{std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        TextCase{5e-324, "5e-324"},
        // Whole numbers are plain digits, exactly as held, up to 1e21 exclusive.
        TextCase{0x1p53 + 2, "9007199254740994"}, TextCase{1e16, "10000000000000000"},
        TextCase{-2e16, "-20000000000000000"}, TextCase{0x1p60, "1152921504606846976"},
        TextCase{1e20, "100000000000000000000"}, TextCase{2e20, "200000000000000000000"},
        TextCase{std::nextafter(1e21, 0.0), "999999999999999868928"},
        TextCase{-std::nextafter(1e21, 0.0), "-999999999999999868928"}, TextCase{1e21, "1e+21"},
        TextCase{-1e21, "-1e+21"}, TextCase{1.2345678901234568e21, "1.2345678901234568e+21"},
        TextCase{1e22, "1e+22"},
        // Fractions are plain decimals down to 0.0001 inclusive.
        TextCase{0.001, "0.001"}, TextCase{0.0001, "0.0001"}, TextCase{-0.0001, "-0.0001"},
        TextCase{0.0002, "0.0002"}, TextCase{0.00015, "0.00015"},
        TextCase{0.00012345678901234567, "0.00012345678901234567"},
        TextCase{std::nextafter(0.0001, 0.0), "9.999999999999999e-05"}, TextCase{0.00001, "1e-05"},
        TextCase{-0.000015, "-1.5e-05"}, TextCase{4503599627370495.5, "4503599627370495.5"}));

// Every number below 2^53 that was written without an exponent before exponents followed one
// rule keeps its text byte for byte; of those written with one, only the single digits of
// 0.0001 to 0.0009 become plain. Every text reads back.
TEST(NumberText, KeepsThePlainTextsBelow2To53AndReadsBack) {
    std::vector<double> values;
    // The fixed seed gives the same values on each run, so a failure can be repeated. Adding or
    // removing a draw changes the values that follow it.
    std::mt19937_64 bits(2053);
    for (int i = 0; i < 400000; ++i) {
        // Magnitudes from 1e-12 to 2^53, whole numbers, few and many digits.
        const double magnitude = std::pow(10.0, -12.0 + 28.0 * (bits() % 100000) / 100000.0);
        // The power reaches almost 1e16, which is above 2^53, so the cap keeps each value in the
        // range where whole numbers are held exactly and the cast to int64_t below loses nothing.
        const double value = (bits() % 2 == 0 ? 1 : -1) * std::min(magnitude, 0x1p53 - 1);
        values.push_back(value);
        values.push_back(std::trunc(value));
        // Rounding to three decimals yields short fractions, which a random magnitude would hardly
        // ever give.
        values.push_back(std::round(value * 1000) / 1000);
        // One digit with an exponent from 0 to -13, such as 2e-4, reaches the single-digit values
        // whose text is allowed to change.
        values.push_back(
            std::stod(std::to_string(bits() % 10) + "e-" + std::to_string(bits() % 14)));
    }
    for (const double value : values) {
        // Before: a whole number as its digits, anything else in the general shortest form.
        std::array<char, 32> text;
        // Negative zero counts as whole and becomes the integer 0, so its expected text is "0".
        const bool whole = std::trunc(value) == value;
        // The integer overload matters for round numbers: given the double 100000, to_chars picks
        // "1e+05" because it is shorter than "100000". For fractions a tie in length goes to the
        // plain form, so 0.00015 was already plain while 0.0002 came out as "2e-04".
        const auto end = whole ? std::to_chars(text.data(), text.data() + text.size(),
                                               static_cast<std::int64_t>(value))
                                     .ptr
                               : std::to_chars(text.data(), text.data() + text.size(), value).ptr;
        // to_chars writes no terminating null, so the string has to be cut at the returned end.
        const std::string before(text.data(), end);
        const std::string now = numberText(value);
        if (before.find('e') == std::string::npos) {
            ASSERT_EQ(now, before);
        } else if (now != before) {
            // Text that had an exponent may differ only in this range: "2e-04" may become
            // "0.0002", but "2e-05" must stay as it is.
            const double magnitude = std::fabs(value);
            ASSERT_TRUE(magnitude >= 0.0001 && magnitude < 0.001) << before << " became " << now;
            ASSERT_EQ(now.find('e'), std::string::npos) << now;
        }
        ASSERT_EQ(parseNumber(now), value == 0 ? 0.0 : value) << now;
    }
}

// Lines are written in place with room for the longest number text only: a text that ran past
// it would overwrite what follows in the line.
TEST(WriteNumberText, StaysInItsRoomAndMatchesTheNumberText) {
    std::vector<double> values{-2.2250738585072014e-308, -std::numeric_limits<double>::max(),
                               -5e-324, -1.2345678901234567e-300, -(0x1p53 - 1), -0.0, 0.0, -0x1p53,
                               0x1p63, -0x1p64, 0.1, -123456.5,
                               // The longest plain texts: a fraction and a whole number.
                               -0.00012345678901234567, -std::nextafter(1e21, 0.0)};
    std::mt19937_64 bits(18);
    while (values.size() < 20000) {
        // Random bits used as a double spread evenly over the exponents, so very small and very
        // large numbers turn up as often as ordinary ones. Patterns that stand for infinity or NaN
        // are dropped by the check below.
        const double value = std::bit_cast<double>(bits());
        if (std::isfinite(value)) {
            // Each finite draw adds two values. For the second, ldexp brings the magnitude to
            // between 2^60 and 2^61, and dividing by 1 to 1000 spreads it from about 1.15e15 to
            // 2.3e18 before the fraction is cut off.
            values.push_back(value);
            // Whole numbers of every size, near the edge of the plain-digits form too.
            values.push_back(std::trunc(std::ldexp(value, -std::ilogb(value) + 60) /
                                        static_cast<double>(bits() % 1000 + 1)));
        }
    }
    for (const double value : values) {
        // One character more than the longest text, so that the last one lies just outside the
        // room the writer may use.
        std::array<char, talvane::longestNumberText + 1> room;
        room.back() = '#';
        char* const end = talvane::writeNumberText(room.data(), value);
        ASSERT_LE(end - room.data(), static_cast<std::ptrdiff_t>(talvane::longestNumberText));
        // The marker survives only if nothing was stored past the room, not even a terminator
        // after a text of full length.
        ASSERT_EQ(room.back(), '#');
        ASSERT_EQ(std::string(room.data(), end), numberText(value)) << value;
    }
}

// Whole numbers are written eight digits at a time: every number of up to seven digits, each
// power of ten and its neighbours, and whole numbers of every length up to 2^53, with either
// sign, against the digits the standard library writes.
TEST(WholeNumberText, IsItsDigitsForEveryLength) {
    std::vector<std::int64_t> wholes;
    // Each number below 1,100,000 is taken, then every 97th up to ten million. As 97 shares no
    // factor with 10, the last digits still run through all endings.
    for (std::int64_t v = 0; v < 10'000'000; v += v < 1'100'000 ? 1 : 97) {
        wholes.push_back(v);
    }
    // Around a power of ten the length changes and carries run through all digits, as from 9999 to
    // 10000. For the power 1 the neighbours start at -1, which is harmless since both signs are
    // tried below.
    for (std::int64_t power = 1; power <= 1'000'000'000'000'000; power *= 10) {
        for (std::int64_t near = -2; near <= 2; ++near) {
            wholes.push_back(power + near);
        }
    }
    wholes.push_back((std::int64_t{1} << 53) - 1);
    std::mt19937_64 bits(53);
    for (int i = 0; i < 200000; ++i) {
        // The shift of 11 to 63 leaves between 53 bits and 1 bit, so short numbers are as common
        // as long ones. Fewer than 11 would let values pass 2^53, where the cast to double may
        // round and the digits would no longer match.
        wholes.push_back(static_cast<std::int64_t>(bits() >> (11 + bits() % 53)));
    }
    for (const std::int64_t whole : wholes) {
        for (const std::int64_t v : {whole, -whole}) {
            // An int64_t takes at most 20 characters with its sign, so to_chars cannot run out of
            // room here.
            std::array<char, 24> digits;
            const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), v).ptr;
            ASSERT_EQ(numberText(static_cast<double>(v)), std::string(digits.data(), end));
        }
    }
}

struct ParseCase {
    // Becomes the last part of the test's name, so it must be unique within its table and hold
    // only letters, digits or underscores.
    const char* name;
    const char* text;
    double expected;
};

class ParseNumberAccepts : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseNumberAccepts, DecimalForms) {
    const auto value = parseNumber(GetParam().text);
    // Must be an ASSERT: it ends the test before the empty optional is dereferenced below.
    ASSERT_TRUE(value.has_value()) << '"' << GetParam().text << '"';
    EXPECT_EQ(*value, GetParam().expected);
}

// A leading zero does not mean octal: "020" is 20. Spaces and tabs are dropped at both ends.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseNumberAccepts,
    ::testing::Values(ParseCase{"Zero", "0", 0}, ParseCase{"Plain", "20", 20},
                      ParseCase{"LeadingZero", "020", 20}, ParseCase{"PointZero", "1500.0", 1500},
                      ParseCase{"Fraction", "0.5", 0.5}, ParseCase{"Negative", "-40", -40},
                      ParseCase{"Plus", "+5", 5}, ParseCase{"SpacesAndTabs", " \t12 \t", 12},
                      ParseCase{"Exponent", "1e3", 1000},
                      ParseCase{"UpperExponent", "2.5E-1", 0.25},
                      ParseCase{"SignedExponent", "-1.5e+2", -150},
                      ParseCase{"NoIntegerPart", ".5", 0.5}, ParseCase{"TrailingPoint", "5.", 5},
                      ParseCase{"Largest", "1.7976931348623157e308",
                                std::numeric_limits<double>::max()}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
    const char* name;
    const char* text;
};

class ParseNumberRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ParseNumberRefuses, AnythingElse) {
    EXPECT_FALSE(parseNumber(GetParam().text).has_value()) << '"' << GetParam().text << '"';
}

// Words for infinity and NaN and hexadecimal are here because strtod would take them. Underflow is
// refused, not rounded to 0. The literal after the non-breaking space is split because a hex
// escape takes all hex digits that follow, so the 5 would become part of it.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseNumberRefuses,
    ::testing::Values(RefusedCase{"Empty", ""}, RefusedCase{"Blank", "  \t "},
                      RefusedCase{"DecimalComma", "1,5"}, RefusedCase{"TrailingLetters", "12abc"},
                      RefusedCase{"Word", "abc"}, RefusedCase{"Infinity", "inf"},
                      RefusedCase{"NegativeInfinity", "-inf"}, RefusedCase{"Infinity2", "Infinity"},
                      RefusedCase{"NotANumber", "nan"}, RefusedCase{"Hex", "0x10"},
                      RefusedCase{"Overflow", "1e999"}, RefusedCase{"Underflow", "1e-400"},
                      RefusedCase{"NegativeOverflow", "-1e999"}, RefusedCase{"TwoSigns", "+-1"},
                      RefusedCase{"DoubleMinus", "--1"}, RefusedCase{"SignAlone", "-"},
                      RefusedCase{"PointAlone", "."}, RefusedCase{"InnerSpace", "1 2"},
                      RefusedCase{"BareExponent", "1e"}, RefusedCase{"NewLine", "5\n"},
                      RefusedCase{"NonBreakingSpace", "\xC2\xA0"
                                                      "5"},
                      RefusedCase{"ArabicDigit", "\xD9\xA3"}),
    [](const auto& info) { return std::string(info.param.name); });

// The expected value has three outcomes: a finite number, an infinity with the sign of the text
// for a number too large, and nullopt for the rest. The text is a std::string because some cases
// are built from hundreds of digits.
struct UnboundedCase {
    const char* name;
    std::string text;
    std::optional<double> expected;
};

class ParseNumberOrInfinity : public ::testing::TestWithParam<UnboundedCase> {};

// A number too large for a double is told apart from text that is no number; one too small
// for a double is left as no number.
TEST_P(ParseNumberOrInfinity, TellsTooLargeFromNoNumber) {
    EXPECT_EQ(parseNumberOrInfinity(GetParam().text), GetParam().expected)
        << '"' << GetParam().text << '"';
    // parseNumber still takes only what a double holds.
    const std::optional<double>& expected = GetParam().expected;
    // Derives the parseNumber result from the same case: a finite value stays, while infinity and
    // nullopt both become nullopt. For "1e400" the first function gives infinity and this one must
    // give nothing.
    EXPECT_EQ(parseNumber(GetParam().text),
              expected && std::isfinite(*expected) ? expected : std::nullopt);
}

constexpr double infinity = std::numeric_limits<double>::infinity();

// Neither the exponent nor the count of digits decides alone: "0.001e311" is 1e308 and fits,
// "0.01e311" is 1e309 and does not, and 403 leading zeros add nothing. 400 nines times 1e-800 is
// about 1e-400, hence too small. The endless exponents do not fit in 64 bits themselves, and zero
// stays zero under a huge power. Trailing characters make the text no number even when its start
// overflows.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseNumberOrInfinity,
    ::testing::Values(
        UnboundedCase{"Plain", "1500", 1500},
        UnboundedCase{"Largest", "1.7976931348623157e308", std::numeric_limits<double>::max()},
        UnboundedCase{"Overflow", "1e400", infinity},
        UnboundedCase{"NegativeOverflow", "-1e999", -infinity},
        UnboundedCase{"PlusOverflow", " +1e999\t", infinity},
        UnboundedCase{"Nines", std::string(32767, '9'), infinity},
        UnboundedCase{"NinesWithAFraction", std::string(400, '9') + ".5", infinity},
        UnboundedCase{"FractionTimesAPower", "0.001e311", 1e308},
        UnboundedCase{"FractionBeyond", "0.01e311", infinity},
        UnboundedCase{"PointFirst", ".1e310", infinity},
        UnboundedCase{"LeadingZeros", "000" + std::string(400, '0') + "1e308", 1e308},
        UnboundedCase{"EndlessExponent", "1e99999999999999999999999999", infinity},
        UnboundedCase{"Underflow", "1e-400", std::nullopt},
        UnboundedCase{"ManyDigitsUnderflow", std::string(400, '9') + "e-800", std::nullopt},
        UnboundedCase{"EndlessNegativeExponent", "1e-99999999999999999999999", std::nullopt},
        UnboundedCase{"ZeroTimesAHugePower", "0e999999", 0},
        UnboundedCase{"Word", "inf", std::nullopt},
        UnboundedCase{"TrailingLetters", "1e999x", std::nullopt},
        UnboundedCase{"DecimalComma", "1e999,5", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct WholeCase {
    const char* name;
    std::string text;
    std::optional<std::uint64_t> expected;
};

class ParseWholeNumber : public ::testing::TestWithParam<WholeCase> {};

// A seed or a count of findings: digits alone, within 64 bits.
TEST_P(ParseWholeNumber, TakesDigitsWithin64Bits) {
    EXPECT_EQ(parseWholeNumber(GetParam().text), GetParam().expected)
        << '"' << GetParam().text << '"';
}

// Largest and Beyond are 2^64 - 1 and 2^64, the two sides of the limit. The sign, fraction and
// exponent cases have forms that parseNumber accepts, so this table keeps the two grammars apart.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseWholeNumber,
    ::testing::Values(WholeCase{"Zero", "0", 0}, WholeCase{"LeadingZeros", "007", 7},
                      WholeCase{"Largest", "18446744073709551615", 18446744073709551615u},
                      WholeCase{"Beyond", "18446744073709551616", std::nullopt},
                      WholeCase{"Empty", "", std::nullopt}, WholeCase{"Sign", "+5", std::nullopt},
                      WholeCase{"Negative", "-1", std::nullopt},
                      WholeCase{"Space", " 5", std::nullopt},
                      WholeCase{"Fraction", "5.0", std::nullopt},
                      WholeCase{"Exponent", "1e3", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
