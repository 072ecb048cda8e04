/*
 * Runs generateResourceLines on scripted random units, so every coordinate can be worked out by
 * hand, and checks what a Placement adds: a centre offset, an accept test and a limit on
 * rejections in a row. Units go in through ScriptedRandomSource, which starts its list again when
 * it runs out, and finished lines come out in CollectingSink. The call returns an optional
 * refusal, so ASSERT_FALSE means that it succeeded. With an accept test, nothing may reach the
 * sink before all the spheres have a place.
 */
#include "collecting_sink.h"
#include "refusal_printing.h"
#include "scripted_random_source.h"
#include "talvane/generator.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace talvane;
using talvane::testing::CollectingSink;
using talvane::testing::ScriptedRandomSource;
using talvane::testing::unitForDraw;
using talvane::testing::unitForSign;

// Far band, flat at Z 250: draws X 100, Y 7 with signs 1, 2 give 5000,-350.
GeneratorInputs flatInputs(const char* count) {
    GeneratorInputs in;
    in.distributionName = "belt";
    in.perSphere = "20";
    in.sphereCount = count;
    in.radius = "1500";
    in.zCoordinate = "250";
    in.mode = PlacementMode::Flat;
    return in;
}

// Units in the order a flat position takes them: both sizes before both signs. One step is 50 map
// units and sign 2 is minus, so x 10 with xSign 2 gives -500.
std::vector<float> flatDraws(int x, int y, int xSign, int ySign) {
    return {unitForDraw(x, 9500), unitForDraw(y, 9500), unitForSign(xSign), unitForSign(ySign)};
}

// What follows the coordinates for flatInputs: 3000 is twice the radius, and the final ? stands
// for the rate left empty. It must be defined above centerCases, whose initialisers read it.
const std::string tail = ",Sphere,belt.dist,20,1500,3000,0,0,0,?\r\n";

struct CenterCase {
    const char* name;
    PlacementMode mode;
    SpherePosition center;
    std::vector<float> draws;
    std::string line;
};

class Center : public ::testing::TestWithParam<int> {};

// Flat mode adds the centre to X and Y only: 100000 + 5000 and -2.5 - 350, while the centre's Z of
// 7 leaves the typed 250 alone. The 3D case takes three sizes, then three signs. Its Z draw of 951
// moves in steps of 10, so 9510 - 9510 gives 0, and the other two axes cancel in the same way.
const CenterCase centerCases[] = {
    {"FlatZStaysAsTyped",
     PlacementMode::Flat,
     {100000, -2.5, 7},
     flatDraws(100, 7, 1, 2),
     "Resources     Asteroid,105000,-352.5,250" + tail},
    {"ThreeDShiftsEveryCoordinate",
     PlacementMode::ThreeD,
     {-5000, 350, 9510},
     {unitForDraw(100, 9500), unitForDraw(7, 9500), unitForDraw(951, 950), unitForSign(1),
      unitForSign(2), unitForSign(2)},
     "Resources     Asteroid,0,0,0" + tail},
};

TEST_P(Center, IsAddedToTheDrawnCoordinates) {
    const CenterCase& c = centerCases[GetParam()];
    auto inputs = flatInputs("1");
    inputs.mode = c.mode;
    ScriptedRandomSource random(c.draws);
    CollectingSink sink;
    Placement placement;
    placement.center = c.center;
    ASSERT_FALSE(generateResourceLines(ResourceKind::Asteroid, DistanceBand::Far, inputs, random,
                                       sink, maxSphereCount, placement));
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0], c.line);
}

// The parameter is an index into centerCases, so the end of the range must grow with the table or
// a new case never runs.
INSTANTIATE_TEST_SUITE_P(Placement, Center, ::testing::Range(0, 2), [](const auto& info) {
    return std::string(centerCases[info.param].name);
});

TEST(Placement, WithoutACenterTheLinesAreUnchanged) {
    ScriptedRandomSource plain(flatDraws(100, 7, 1, 2));
    ScriptedRandomSource placed(flatDraws(100, 7, 1, 2));
    CollectingSink a, b;
    ASSERT_FALSE(generateResourceLines(ResourceKind::Asteroid, DistanceBand::Far, flatInputs("3"),
                                       plain, a));
    // An accept test that turns nothing down must not change the lines, nor use up other draws
    // than the call without a placement.
    Placement acceptAll;
    acceptAll.accept = [](const SpherePosition&) { return true; };
    ASSERT_FALSE(generateResourceLines(ResourceKind::Asteroid, DistanceBand::Far, flatInputs("3"),
                                       placed, b, maxSphereCount, acceptAll));
    EXPECT_EQ(a.lines, b.lines);
    EXPECT_EQ(a.lines[0], "Resources     Asteroid,5000,-350,250" + tail);
}

TEST(Placement, ATurnedDownPositionIsDrawnAgainWithTheNextDraws) {
    // Two candidates: the first (X 5000) is turned down, the second (X -500) kept.
    std::vector<float> draws = flatDraws(100, 7, 1, 2);
    const auto second = flatDraws(10, 1, 2, 1);
    draws.insert(draws.end(), second.begin(), second.end());
    ScriptedRandomSource random(draws);
    CollectingSink sink;
    Placement placement;
    placement.accept = [](const SpherePosition& at) { return at.x < 0; };
    ASSERT_FALSE(generateResourceLines(ResourceKind::Asteroid, DistanceBand::Far, flatInputs("1"),
                                       random, sink, maxSphereCount, placement));
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0], "Resources     Asteroid,-500,50,250" + tail);
    // Each candidate uses four units, signs included, and a rejected one does not give its units
    // back.
    EXPECT_EQ(random.unitsTaken(), 8u);
}

TEST(Placement, NoRoomLeftIsRefusedAndWritesNothing) {
    ScriptedRandomSource random(flatDraws(100, 7, 1, 2));
    CollectingSink sink;
    Placement placement;
    int asked = 0;
    // The count lives outside the lambda, so it runs on across calls: two positions pass, then 50
    // refusals in a row reach the limit with 2 of 5 placed.
    placement.accept = [&](const SpherePosition&) { return ++asked <= 2; }; // room for two
    placement.maxRejectionsInARow = 50;
    const auto refusal =
        generateResourceLines(ResourceKind::Asteroid, DistanceBand::Far, flatInputs("5"), random,
                              sink, maxSphereCount, placement);
    ASSERT_TRUE(refusal);
    const Refusal noRoom = NoRoomLeft{.placed = 2, .wanted = 5, .rejectionsInARow = 50};
    EXPECT_EQ(*refusal, noRoom);
    // Even the two accepted spheres stay unwritten, because the refusal comes before the sink is
    // begun.
    EXPECT_EQ(sink.begun, 0);
    EXPECT_TRUE(sink.lines.empty());
}

TEST(Placement, HeldLinesReachTheSinkInOrderAfterOneBegin) {
    ScriptedRandomSource random(flatDraws(100, 7, 1, 2));
    CollectingSink sink;
    Placement placement;
    placement.accept = [](const SpherePosition&) { return true; };
    ASSERT_FALSE(generateResourceLines(ResourceKind::DustCloud, DistanceBand::Far, flatInputs("4"),
                                       random, sink, maxSphereCount, placement));
    EXPECT_EQ(sink.begun, 1);
    ASSERT_EQ(sink.lines.size(), 4u);
    // The fourth sphere repeats the first one's X because the four scripted units start over for
    // each sphere.
    EXPECT_EQ(sink.positions[3].x, 5000);
    EXPECT_EQ(sink.positions[3].z, 250);
}

} // namespace
