#include "talvane/svg_picture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <regex>
#include <string>

namespace {

using talvane::MapBounds;
using talvane::MapLayer;
using talvane::SvgPicture;

struct NumberCase {
    double value;
    const char* text;
};

class ReadableNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ReadableNumberTest, ReadsAsOnAnAxis) {
    EXPECT_EQ(talvane::readableNumber(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Axis, ReadableNumberTest,
    ::testing::Values(NumberCase{0, "0"}, NumberCase{9510, "9,510"},
                      NumberCase{-475050, "-475,050"}, NumberCase{4750500, "4.75 M"},
                      // Plain digits as far as every number has them.
                      NumberCase{1e16, "10000000000 M"}, NumberCase{-1e20, "-100000000000000 M"},
                      NumberCase{1e21, "1e+21"}, NumberCase{-2.5e22, "-2.5e+22"}));

// Every number an SVG attribute holds must be finite, or a browser drops the element.
bool holdsOnlyFiniteNumbers(const std::string& svg) {
    return svg.find("nan") == std::string::npos && svg.find("inf") == std::string::npos;
}

class FarPictureTest : public ::testing::TestWithParam<double> {};

// Coordinates where the spacing of doubles is wider than an axis step once stopped the tick
// loop from advancing: the picture is made, with finite numbers and every sphere.
TEST_P(FarPictureTest, IsDrawnWithFiniteNumbers) {
    const double far = GetParam();
    MapBounds frame;
    frame.include(far, 0, 0, 10);
    frame.include(0, 0, 0, 10);
    SvgPicture picture(frame);
    picture.add({far, 0, 0, 10, MapLayer::Asteroid});
    picture.add({0, 0, 0, 10, MapLayer::DustCloud});
    const std::string svg = picture.render("far");
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_TRUE(holdsOnlyFiniteNumbers(svg));
    EXPECT_EQ(picture.total(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Extremes, FarPictureTest,
                         ::testing::Values(0x1p53, -0x1p53, 1e18, -1e18, 1e300, -1e300,
                                           std::numeric_limits<double>::max(),
                                           -std::numeric_limits<double>::max()));

} // namespace
