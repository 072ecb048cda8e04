/*
 * Checks how random units in [0, 1) become whole-number draws, and that the clock and seeded
 * sources supply such units. Tables pin the rounding at its edges through ScriptedRandomSource,
 * which also counts reseeds and units taken. Later tests compare two routes to the same draw:
 * integer arithmetic on a unit's bits, and the unit's value taken through doubles. Both routes
 * must agree exactly, or a seed would give different draws depending on the route.
 */
#include "scripted_random_source.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using talvane::ClockRandomSource;
using talvane::SeededRandomSource;
using talvane::testing::largestUnitBelowOne;
using talvane::testing::ScriptedRandomSource;

struct ScaledCase {
    const char* name;
    float unit;
    int range;
    int expected;
};

// The draw is unit * range + 1, rounded with halves going to the even neighbour. It therefore runs
// from 1 to range + 1, both ends included.
class DrawScaled : public ::testing::TestWithParam<ScaledCase> {};

TEST_P(DrawScaled, RoundsToNearestWithHalvesToEven) {
    const auto& c = GetParam();
    ScriptedRandomSource source({c.unit});
    // Every range in the table must fit in 16 bits, since the cast would change a larger one
    // without a word.
    EXPECT_EQ(source.drawScaled(static_cast<std::int16_t>(c.range)), c.expected);
    EXPECT_EQ(source.reseeds(), 1u);
    EXPECT_EQ(source.unitsTaken(), 1u);
    // A draw reseeds once before it takes its single unit, so no unit may be counted as taken
    // without a reseed.
    EXPECT_EQ(source.unreseededUnits(), 0u);
}

// Only exact halves show the tie rule: 0.125 * 9500 + 1 is 1188.5 and goes down to 1188, while
// 0.625 * 100 + 1 is 63.5 and goes up to 64. The largest unit gives just under range + 1 and
// rounds up to it.
INSTANTIATE_TEST_SUITE_P(
    Edges, DrawScaled,
    ::testing::Values(ScaledCase{"ZeroRange9500", 0.0f, 9500, 1},
                      ScaledCase{"ZeroRange950", 0.0f, 950, 1},
                      ScaledCase{"ZeroRange100", 0.0f, 100, 1},
                      ScaledCase{"EighthRange9500HalfGoesDown", 0.125f, 9500, 1188},
                      ScaledCase{"EighthRange950", 0.125f, 950, 120},
                      ScaledCase{"HalfGoesDownToEven", 0.375f, 100, 38},
                      ScaledCase{"HalfGoesUpToEven", 0.625f, 100, 64},
                      ScaledCase{"BelowOneRange9500", largestUnitBelowOne, 9500, 9501},
                      ScaledCase{"BelowOneRange950", largestUnitBelowOne, 950, 951},
                      ScaledCase{"BelowOneRange100", largestUnitBelowOne, 100, 101}),
    [](const auto& info) { return std::string(info.param.name); });

struct SignCase {
    const char* name;
    float unit;
    int expected;
};

class DrawSign : public ::testing::TestWithParam<SignCase> {};

TEST_P(DrawSign, DoublesAndRoundsHalvesToEven) {
    const auto& c = GetParam();
    ScriptedRandomSource source({c.unit});
    EXPECT_EQ(source.drawSign(), c.expected);
    EXPECT_EQ(source.reseeds(), 1u);
    EXPECT_EQ(source.unreseededUnits(), 0u);
}

// The sign is 2 * unit + 1 rounded the same way. Both 0.25 (1.5) and 0.75 (2.5) are ties that go
// to 2, so 2 covers the whole closed middle half and the neighbouring floats on either side give 1
// and 3.
INSTANTIATE_TEST_SUITE_P(
    Edges, DrawSign,
    ::testing::Values(SignCase{"Zero", 0.0f, 1},
                      SignCase{"JustBelowQuarter", std::nextafter(0.25f, 0.0f), 1},
                      SignCase{"QuarterIsMinus", 0.25f, 2}, SignCase{"Half", 0.5f, 2},
                      SignCase{"ThreeQuartersIsMinus", 0.75f, 2},
                      SignCase{"JustAboveThreeQuarters", std::nextafter(0.75f, 1.0f), 3},
                      SignCase{"BelowOne", largestUnitBelowOne, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// The unit values of the real generators: in [0, 1) and on the 24-bit grid of a float.
template <typename Source> void expectUnitsOnGrid(Source& source) {
    for (int i = 0; i < 10000; ++i) {
        source.reseedFromClock();
        const float u = source.nextUnit();
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
        // Scaling by a power of two is exact in a float, so a fraction left here comes from the
        // unit itself and not from the multiplication.
        const float scaled = u * 0x1p24f;
        ASSERT_EQ(scaled, std::floor(scaled));
    }
}

TEST(ClockRandomSource, GivesUnitsOnTheFloatGrid) {
    ClockRandomSource source;
    expectUnitsOnGrid(source);
}

TEST(ClockRandomSource, ReseedsAtOneClockReadingStillVary) {
    // Reseeds follow each other far faster than the clock's resolution on some machines; the
    // values must differ anyway.
    ClockRandomSource source;
    // No unit is negative, so the first comparison cannot count as a repeat.
    float previous = -1.0f;
    int repeats = 0;
    for (int i = 0; i < 1000; ++i) {
        source.reseedFromClock();
        const float u = source.nextUnit();
        repeats += u == previous;
        previous = u;
    }
    // A few equal neighbours are allowed, since independent draws may coincide by chance.
    EXPECT_LT(repeats, 5);
}

TEST(SeededRandomSource, RepeatsItsSequenceForASeedAndOnlyForIt) {
    SeededRandomSource a(42), b(42), c(43);
    expectUnitsOnGrid(a);
    SeededRandomSource fresh(42);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const float u = b.nextUnit();
        // Only b is reseeded, yet it must stay in step with fresh: for a seeded source, reseeding
        // from the clock must not disturb the sequence.
        b.reseedFromClock();
        EXPECT_EQ(u, fresh.nextUnit());
        differs |= u != c.nextUnit();
    }
    EXPECT_TRUE(differs);
}

// The draws of the program's own sources are worked out in whole numbers from the unit's bits:
// for every unit value they can give, each range a band draws from, and the sign's doubling,
// the same draw as the unit value through doubles.
TEST(DrawsFromUnitBits, MatchTheDrawsFromUnitValuesForEveryUnit) {
    for (const std::int16_t range :
         {std::int16_t{2}, std::int16_t{100}, std::int16_t{950}, std::int16_t{9500}}) {
        for (std::uint32_t bits = 0; bits < (1u << talvane::detail::unitBits); ++bits) {
            const double u = talvane::detail::unitOf(bits);
            // A 24-bit unit times a range of at most 14 bits fits a double exactly, so a tie here
            // is a true tie and the expected value is reliable.
            const auto expected = talvane::detail::roundHalfEven(u * range + 1.0);
            ASSERT_EQ(talvane::detail::scaledBits(bits, range), expected)
                << "bits " << bits << ", range " << range;
        }
    }
}

// The same through the sources' draws: one with bits and one that only gives unit values.
TEST(DrawsFromUnitBits, GiveTheSeededSourcesOwnDraws) {
    // Two sources with one seed stay in step because each gives up one unit per pass. The ranges
    // cycle by threes and the kind of draw by twos, so scaled draws still meet all three ranges.
    SeededRandomSource withBits(99), withUnits(99);
    for (int i = 0; i < 100000; ++i) {
        const float u = withUnits.nextUnit();
        ScriptedRandomSource unit({u});
        const std::int16_t range = i % 3 == 0 ? 9500 : i % 3 == 1 ? 950 : 100;
        if (i % 2 == 0) {
            ASSERT_EQ(talvane::drawScaledFrom(withBits, range), unit.drawScaled(range));
        } else {
            ASSERT_EQ(talvane::drawSignFrom(withBits), unit.drawSign());
        }
    }
}

} // namespace
