/*
 * Pins the exact text of three wording helpers: whole numbers with commas, a count with its noun,
 * and a failure with the system's reason. The number cases run through one parameterized test,
 * once for each Grouping listed; the other two tests compare literal results directly.
 */
#include "talvane/wording.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace {

struct Grouping {
    // Inputs past 2^53 must be values a double holds exactly, as 1e16 and -0x1p60 are, or the
    // expected digits would not match.
    double whole;
    const char* text;
};

class GroupedDigits : public testing::TestWithParam<Grouping> {};

TEST_P(GroupedDigits, PutsACommaBeforeEachThreeDigitsFromTheRight) {
    // EXPECT_EQ compares two plain char pointers by address, so this check needs groupedDigits to
    // return a string type.
    EXPECT_EQ(talvane::groupedDigits(GetParam().whole), GetParam().text);
}

// The sign stands outside the groups: "-100,000", never "-,100,000".
INSTANTIATE_TEST_SUITE_P(Wholes, GroupedDigits,
                         testing::Values(Grouping{0, "0"}, Grouping{-0.0, "0"},
                                         Grouping{999, "999"}, Grouping{1000, "1,000"},
                                         Grouping{100000, "100,000"},
                                         Grouping{1234567, "1,234,567"}, Grouping{-1000, "-1,000"},
                                         Grouping{-100000, "-100,000"},
                                         Grouping{9007199254740991, "9,007,199,254,740,991"},
                                         Grouping{1e16, "10,000,000,000,000,000"},
                                         Grouping{-0x1p60, "-1,152,921,504,606,846,976"},
                                         // An exponent is no group of digits.
                                         Grouping{1e22, "1e+22"}, Grouping{-1e300, "-1e+300"}));

TEST(Plural, TakesTheFirstWordForOneAndTheSecondForAnyOtherCount) {
    EXPECT_EQ(talvane::plural(0, "line", "lines"), "0 lines");
    // The words may carry a verb, so that noun and verb agree with the count.
    EXPECT_EQ(talvane::plural(1, "sphere overlaps", "spheres overlap"), "1 sphere overlaps");
    EXPECT_EQ(talvane::plural(2, "dust cloud", "dust clouds"), "2 dust clouds");
    // Counts are not grouped: check's summary writes them as plain digits.
    EXPECT_EQ(talvane::plural(2048, "pair", "pairs"), "2048 pairs");
}

TEST(FailureText, NamesWhatFailedAndTheSystemsReason) {
    // The bracketed reason is the C library's wording for ENOSPC; a library that words it
    // otherwise fails here.
    EXPECT_EQ(talvane::failureText("standard output", "cannot be written", ENOSPC),
              "standard output: cannot be written (No space left on device)");
}

} // namespace
