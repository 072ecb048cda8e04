/*
 * Checks the exact text renderLine makes from a ResourceLine, down to the closing CR LF. The belt
 * helper builds one worked line, and each table row changes only the parts it is about, so a
 * failure points at one rule.
 */
#include "talvane/resource_line.h"

#include <gtest/gtest.h>

namespace {

using talvane::renderLine;
using talvane::ResourceKind;
using talvane::ResourceLine;

// The worked belt line, with the fields a case changes.
ResourceLine belt(ResourceKind kind = ResourceKind::Asteroid, std::string name = "belt",
                  double perSphere = 20, double radius = 1500, std::string rate = {}) {
    // X, Y and Z are already text and must come out as given, while perSphere and radius are
    // numbers that renderLine formats. The line has no member for the diameter: 3000 is worked out
    // as twice the radius.
    return {kind, "-6000", "1700000", "0", std::move(name), perSphere, radius, std::move(rate)};
}

struct LineCase {
    const char* name;
    ResourceLine line;
    const char* expected;
};

class RenderLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(RenderLine, WritesThirteenFieldsAndCrLf) {
    EXPECT_EQ(renderLine(GetParam().line), GetParam().expected);
}

constexpr auto dust = ResourceKind::DustCloud;
constexpr auto rock = ResourceKind::Asteroid;

INSTANTIATE_TEST_SUITE_P(
    Table, RenderLine,
    ::testing::Values(
        LineCase{
            "EmptyRate", belt(),
            "Resources     Asteroid,-6000,1700000,0,Sphere,belt.dist,20,1500,3000,0,0,0,?\r\n"},
        LineCase{
            "DustCloudChangesOnlyTheHead", belt(dust),
            "Resources     DustCloud,-6000,1700000,0,Sphere,belt.dist,20,1500,3000,0,0,0,?\r\n"},
        LineCase{
            "Rate", belt(rock, "belt", 20, 1500, "5"),
            "Resources     Asteroid,-6000,1700000,0,Sphere,belt.dist,20,1500,3000,0,0,2048,5\r\n"},
        LineCase{
            "SpacesAreARate", belt(rock, "belt", 20, 1500, "  "),
            "Resources     Asteroid,-6000,1700000,0,Sphere,belt.dist,20,1500,3000,0,0,2048,  \r\n"},
        LineCase{"NameWithExtension", belt(rock, "belt.dist"),
                 "Resources     "
                 "Asteroid,-6000,1700000,0,Sphere,belt.dist.dist,20,1500,3000,0,0,0,?\r\n"},
        LineCase{"EmptyName", belt(rock, ""),
                 "Resources     Asteroid,-6000,1700000,0,Sphere,.dist,20,1500,3000,0,0,0,?\r\n"},
        LineCase{
            "CommaInNameAndRatePasses", belt(rock, "a,b", 20, 1500, "1,5"),
            "Resources     Asteroid,-6000,1700000,0,Sphere,a,b.dist,20,1500,3000,0,0,2048,1,5\r\n"},
        LineCase{"FractionalRadius", belt(rock, "belt", 2.25, 0.5),
                 "Resources     Asteroid,-6000,1700000,0,Sphere,belt.dist,2.25,0.5,1,0,0,0,?\r\n"},
        LineCase{"NegativeAndZeroNumbers", belt(rock, "belt", -0.0, -250),
                 "Resources     Asteroid,-6000,1700000,0,Sphere,belt.dist,0,-250,-500,0,0,0,?\r\n"},
        LineCase{
            "UnicodeNamePasses", belt(rock, "Ceintur\xC3\xA9"),
            "Resources     Asteroid,-6000,1700000,0,Sphere,Ceintur\xC3\xA9.dist,20,1500,3000,0,"
            "0,0,?\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
