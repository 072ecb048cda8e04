// The pieces of a map's picture every front end draws from, without Qt.
#include "talvane/map_layout.h"
#include "talvane/map_model.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

using talvane::niceStep;
using talvane::significantDigits;
using talvane::ticksOf;

struct StepCase {
    double least;
    double step;
};

class NiceStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(NiceStepTest, IsOneTwoOrFiveTimesAPowerOfTen) {
    EXPECT_DOUBLE_EQ(niceStep(GetParam().least), GetParam().step);
}

INSTANTIATE_TEST_SUITE_P(Steps, NiceStepTest,
                         ::testing::Values(StepCase{1, 1}, StepCase{1.01, 2}, StepCase{2, 2},
                                           StepCase{2.5, 5}, StepCase{5.5, 10}, StepCase{0.3, 0.5},
                                           StepCase{1500, 2000}, StepCase{7e299, 1e300}));

TEST(TicksTest, AreTheMultiplesOfTheStepBetweenTheEnds) {
    EXPECT_EQ(ticksOf(-2.5, 7, 2, 100), (std::vector<double>{-2, 0, 2, 4, 6}));
    EXPECT_EQ(ticksOf(3.2, 3.5, 1, 100), std::vector<double>{});
}

TEST(TicksTest, ZeroIsNeverNegative) {
    const std::vector<double> at = ticksOf(-0.5, 0.5, 1, 100);
    ASSERT_EQ(at.size(), 1U);
    EXPECT_FALSE(std::signbit(at[0]));
}

TEST(TicksTest, StopAtTheCap) {
    EXPECT_EQ(ticksOf(0, 1e9, 1, 12).size(), 12U);
}

// Far out, where doubles lie further apart than the step, a loop that adds the step to the last
// tick would never advance: counted from whole numbers, ties are dropped and the list ends.
TEST(TicksTest, FarOutEndAndHoldNoTies) {
    const double far = 0x1p60;
    const std::vector<double> at = ticksOf(far, far + 4096, 1, 400);
    ASSERT_FALSE(at.empty());
    EXPECT_LT(at.size(), 400U);
    for (std::size_t i = 1; i < at.size(); ++i) {
        EXPECT_LT(at[i - 1], at[i]);
    }
}

TEST(TicksTest, NoneForWhatIsNotANumber) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    for (const auto& [lo, hi, step] :
         {std::array{0.0, 1.0, 0.0}, std::array{0.0, 1.0, -1.0}, std::array{0.0, 1.0, nan},
          std::array{0.0, 1.0, inf}, std::array{-inf, 1.0, 1.0}, std::array{0.0, nan, 1.0}}) {
        EXPECT_TRUE(ticksOf(lo, hi, step, 12).empty()) << lo << " " << hi << " " << step;
    }
}

TEST(LabelDigitsTest, TellNeighboursApartWithinBounds) {
    EXPECT_EQ(significantDigits(1.5e300, 5e299, 6), 2);
    EXPECT_EQ(significantDigits(1.234e20, 1e15, 6), 6);
    EXPECT_EQ(significantDigits(1.234e20, 1e15, 17), 7);
    EXPECT_EQ(significantDigits(std::numeric_limits<double>::max(), 1e300, 17), 10);
    EXPECT_EQ(significantDigits(1e20, 0, 17), 17);
}

struct FormCase {
    double value;
    double step;
    talvane::AxisLabelForm::Kind kind;
    int digits;
};

class AxisLabelFormTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(AxisLabelFormTest, HoldsTheDigitsTheStepAndTheDoublesThereTell) {
    const talvane::AxisLabelForm form = talvane::axisLabelForm(GetParam().value, GetParam().step);
    EXPECT_EQ(form.kind, GetParam().kind);
    EXPECT_EQ(form.digits, GetParam().digits);
}

using Form = talvane::AxisLabelForm;
INSTANTIATE_TEST_SUITE_P(Labels, AxisLabelFormTest,
                         ::testing::Values(FormCase{12000, 1000, Form::Whole, 0},
                                           FormCase{0.25, 0.05, Form::Fixed, 2},
                                           FormCase{1e-20, 1e-20, Form::Fixed, 12},
                                           // Far out a step may be below the spacing of doubles.
                                           FormCase{1e18, 0.001, Form::Whole, 0},
                                           FormCase{9.2e18, 1e17, Form::Whole, 0},
                                           FormCase{0x1p63, 1e17, Form::Scientific, 3},
                                           FormCase{-1e19, 1e18, Form::Scientific, 2}));

TEST(ColourTest, WritesTwoDigitsEachInLowerCase) {
    EXPECT_EQ((talvane::Colour{0x05, 0x0a, 0xff}).hex(), "#050aff");
}

// The box holds every finite sphere with its radius, a negative one as long, and leaves out
// what is not finite rather than stretching to it.
TEST(MapBoundsTest, HoldFiniteSpheresWithTheirRadii) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    talvane::MapBounds b;
    b.include(inf, 0, 0, 1);
    b.include(0, 0, 0, inf);
    b.include(std::nan(""), 0, 0, 1);
    EXPECT_TRUE(b.empty);
    b.include(10, -20, 30, -2);
    b.include(-5, 0, 0, 1);
    EXPECT_FALSE(b.empty);
    EXPECT_EQ((std::array{b.minX, b.maxX, b.minY, b.maxY, b.minZ, b.maxZ}),
              (std::array{-6.0, 12.0, -22.0, 1.0, -1.0, 32.0}));
}

} // namespace
