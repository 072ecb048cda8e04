#include "collecting_sink.h"
#include "scripted_random_source.h"
#include "talvane/generator.h"
#include "talvane/random_source.h"
#include "talvane/shape.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace talvane;
using talvane::testing::CollectingSink;
using talvane::testing::largestUnitBelowOne;
using talvane::testing::ScriptedRandomSource;

GeneratorInputs inputs(const char* count, std::optional<double> flatZ = std::nullopt) {
    GeneratorInputs in;
    in.distributionName = "belt";
    in.perSphere = "20";
    in.sphereCount = count;
    in.radius = "1500";
    in.zCoordinate = flatZ ? std::to_string(*flatZ) : "0";
    in.mode = flatZ ? PlacementMode::Flat : PlacementMode::ThreeD;
    return in;
}

ShapeSpec ball(double outer) {
    return {ShapeKind::Ball, 0, outer, 0, {}, 0};
}
ShapeSpec shell(double inner, double outer) {
    return {ShapeKind::Shell, inner, outer, 0, {}, 0};
}
ShapeSpec ring(double inner, double outer, double thickness = 0) {
    return {ShapeKind::Ring, inner, outer, thickness, {}, 0};
}
ShapeSpec lane(SpherePosition to, double width) {
    return {ShapeKind::Lane, 0, 0, 0, to, width};
}

// The shape of a spec that must be valid.
Shape made(const ShapeSpec& spec, const SpherePosition& center, std::optional<double> flatZ) {
    auto shape = Shape::make(spec, center, flatZ);
    if (const auto* refusal = std::get_if<ShapeRefusal>(&shape)) {
        ADD_FAILURE() << "refused: " << refusal->message;
    }
    return std::get<Shape>(std::move(shape));
}

// Runs a shape through the generation as the command line does.
CollectingSink generate(const ShapeSpec& spec, const SpherePosition& center,
                        std::optional<double> flatZ, RandomSource& random, const char* count,
                        std::optional<Refusal>* refusal = nullptr) {
    const Shape shape = made(spec, center, flatZ);
    Placement placement;
    placement.center = center;
    placement.shape = &shape;
    CollectingSink sink;
    auto result =
        generateResourceLines(ResourceKind::Asteroid, DistanceBand::ReallyFar, inputs(count, flatZ),
                              random, sink, maxSphereCount, placement);
    if (refusal != nullptr) {
        *refusal = result;
    } else {
        EXPECT_FALSE(result);
    }
    return sink;
}

const std::string tail = ",Sphere,belt.dist,20,1500,3000,0,0,0,?\r\n";

// Unit values chosen so that each draw lands on a point that can be worked out by hand: the
// inverse transforms and the angle, the order of the draws, and a redraw after rounding.
struct ExactCase {
    const char* name;
    ShapeSpec spec;
    SpherePosition center;
    std::optional<double> flatZ;
    std::vector<float> units;
    std::string coordinates;
    std::size_t unitsTaken;
};

const ExactCase exactCases[] = {
    // Radius all the way out, Z of the direction 1: the top of the ball.
    {"BallTopAtTheOuterRadius",
     ball(1000),
     {10, 20, 30},
     {},
     {largestUnitBelowOne, 0, 0},
     "10,20,1030",
     3},
    // Radius at the inner sphere; Z of the direction 0, half a turn round.
    {"ShellInnerRadiusHalfATurn", shell(500, 1000), {}, {}, {0, 0.5f, 0.5f}, "-500,0,0", 3},
    // A quarter turn puts it on +Y; the thickness draw 0 is the lowest Z.
    {"RingQuarterTurnLowestZ", ring(100, 200, 50), {}, {}, {0, 0.25f, 0}, "0,100,-25", 3},
    {"RingWithoutThicknessDrawsTwice", ring(100, 200), {0, 0, 7}, {}, {0, 0.25f}, "0,100,7", 2},
    // Half way along, on the axis.
    {"LaneHalfWayOnTheAxis", lane({1000, 0, 0}, 100), {}, {}, {0.5f, 0, 0}, "500,0,0", 3},
    // A quarter of the way along, at the lane's edge.
    {"LaneEdge", lane({1000, 0, 0}, 100), {}, {}, {0.25f, largestUnitBelowOne, 0}, "250,0,50", 3},
    // The share of a disc's area within r grows as r^2: a draw of 0.25 is half the radius.
    {"FlatBallIsADisc", ball(1000), {0, 0, 99}, 250, {0.25f, 0.5f}, "-500,0,250", 2},
    {"FlatLaneIsAStrip", lane({0, 1000, 5000}, 100), {}, -40, {0.5f, 0}, "50,500,-40", 2},
    // An eighth of a turn at radius 10 rounds to 7,7, only 9.9 out: drawn again, lands on 10,0.
    {"RoundedOutsideIsDrawnAgain", ring(10, 11), {}, {}, {0, 0.125f, 0, 0}, "10,0,0", 4},
};

void PrintTo(const ExactCase& c, std::ostream* os) {
    *os << c.name;
}

class Exact : public ::testing::TestWithParam<ExactCase> {};

TEST_P(Exact, DrawsLandWhereWorkedOut) {
    const ExactCase& c = GetParam();
    ScriptedRandomSource random(c.units);
    const CollectingSink sink = generate(c.spec, c.center, c.flatZ, random, "1");
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0], "Resources     Asteroid," + c.coordinates + tail);
    EXPECT_EQ(random.unitsTaken(), c.unitsTaken);
    EXPECT_EQ(random.unreseededUnits(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Shape, Exact, ::testing::ValuesIn(exactCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Statistics of a few thousand seeded spheres: each lies in its shape (checked here from the
// shape's definition), and a split that halves the shape's volume or area halves the spheres.
// With 4000 spheres one standard deviation of a share is 0.008; the tolerance, 0.03, is almost four
// of them: wide enough for any seed, narrow enough to catch a radius drawn without its root (0.55
// for this ring).
struct StatCase {
    const char* name;
    ShapeSpec spec;
    SpherePosition center;
    std::optional<double> flatZ;
    std::function<bool(double x, double y, double z)> inside;
    std::function<bool(double x, double y, double z)> inFirstHalf;
    // The standard deviation of Z where it is uniform across a thickness.
    double zSpread = 0;
};

double length(double x, double y, double z = 0) {
    return std::sqrt(x * x + y * y + z * z);
}

const StatCase statCases[] = {
    {"BallWithinTheMedianRadius",
     ball(10000),
     {5000, -3000, 200},
     {},
     [](double x, double y, double z) { return length(x, y, z) <= 10000; },
     [](double x, double y, double z) { return length(x, y, z) <= 10000 * std::cbrt(0.5); }},
    {"ShellWithinTheMedianRadius",
     shell(5000, 10000),
     {},
     {},
     [](double x, double y, double z) {
         const double r = length(x, y, z);
         return r >= 5000 && r <= 10000;
     },
     [](double x, double y, double z) {
         return length(x, y, z) <= std::cbrt((5000.0 * 5000 * 5000 + 1e12) / 2);
     }},
    {"RingWithinTheMedianRadius",
     ring(40000, 60000, 2000),
     {},
     {},
     [](double x, double y, double z) {
         const double r = length(x, y);
         return r >= 40000 && r <= 60000 && std::fabs(z) <= 1000;
     },
     [](double x, double y, double) {
         return length(x, y) <= std::sqrt((40000.0 * 40000 + 60000.0 * 60000) / 2);
     }},
    // Z uniform across the thickness: half within a quarter of it, the spread T / sqrt(12).
    {"RingZSpread",
     ring(40000, 60000, 2000),
     {},
     {},
     [](double, double, double z) { return std::fabs(z) <= 1000; },
     [](double, double, double z) { return std::fabs(z) <= 500; },
     2000 / std::sqrt(12.0)},
    {"RingUpperHalfOfZ",
     ring(40000, 60000, 2000),
     {},
     {},
     [](double, double, double z) { return std::fabs(z) <= 1000; },
     [](double, double, double z) { return z > 0; }},
    {"LaneFirstHalfOfItsLength",
     lane({30000, 40000, 0}, 3000),
     {},
     {},
     [](double x, double y, double z) {
         const double t = (x * 0.6 + y * 0.8);
         return t >= 0 && t <= 50000 && length(x - 0.6 * t, y - 0.8 * t, z) <= 1500;
     },
     [](double x, double y, double) { return x * 0.6 + y * 0.8 <= 25000; }},
    {"LaneWithinTheMedianDistanceOfItsAxis",
     lane({0, 0, 50000}, 3000),
     {},
     {},
     [](double x, double y, double z) { return z >= 0 && z <= 50000 && length(x, y) <= 1500; },
     [](double x, double y, double) { return length(x, y) <= 1500 / std::sqrt(2.0); }},
    {"FlatShellWithinTheMedianRadius",
     shell(5000, 10000),
     {},
     250,
     [](double x, double y, double z) {
         return z == 250 && length(x, y) >= 5000 && length(x, y) <= 10000;
     },
     [](double x, double y, double) {
         return length(x, y) <= std::sqrt((5000.0 * 5000 + 1e8) / 2);
     }},
};

void PrintTo(const StatCase& c, std::ostream* os) {
    *os << c.name;
}

class Uniform : public ::testing::TestWithParam<StatCase> {};

TEST_P(Uniform, EverySphereInsideAndHalfInEachHalf) {
    const StatCase& c = GetParam();
    SeededRandomSource random(2026);
    const CollectingSink sink = generate(c.spec, c.center, c.flatZ, random, "4000");
    ASSERT_EQ(sink.positions.size(), 4000u);
    std::size_t outside = 0, firstHalf = 0, notWhole = 0;
    double sumZ = 0, sumZ2 = 0;
    for (const SpherePosition& at : sink.positions) {
        const double x = at.x - c.center.x;
        const double y = at.y - c.center.y;
        const double z = c.flatZ ? at.z : at.z - c.center.z;
        outside += !c.inside(x, y, z);
        firstHalf += c.inFirstHalf(x, y, z);
        notWhole += at.x != std::round(at.x) || at.y != std::round(at.y) ||
                    (!c.flatZ && at.z != std::round(at.z));
        sumZ += z;
        sumZ2 += z * z;
    }
    EXPECT_EQ(outside, 0u);
    EXPECT_EQ(notWhole, 0u);
    EXPECT_NEAR(static_cast<double>(firstHalf) / 4000, 0.5, 0.03);
    if (c.zSpread > 0) {
        const double spread = std::sqrt(sumZ2 / 4000 - (sumZ / 4000) * (sumZ / 4000));
        EXPECT_NEAR(spread, c.zSpread, c.zSpread * 0.05);
    }
}

INSTANTIATE_TEST_SUITE_P(Shape, Uniform, ::testing::ValuesIn(statCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Shape, ASeedGivesTheSameLinesAgain) {
    SeededRandomSource first(7), second(7), other(8);
    const auto a = generate(ring(100, 5000, 300), {1, 2, 3}, {}, first, "200").lines;
    EXPECT_EQ(a, generate(ring(100, 5000, 300), {1, 2, 3}, {}, second, "200").lines);
    EXPECT_NE(a, generate(ring(100, 5000, 300), {1, 2, 3}, {}, other, "200").lines);
}

// A ring at a Z between whole units holds no whole-unit position: no such shape is made.
TEST(Shape, ARingAtAZBetweenWholeUnitsIsNotMade) {
    const auto refused = Shape::make(ring(100, 200), {0, 0, 0.5}, std::nullopt);
    ASSERT_TRUE(std::holds_alternative<ShapeRefusal>(refused));
    EXPECT_EQ(std::get<ShapeRefusal>(refused).message,
              "--shape ring without a --thickness puts every sphere at the Z of --center, 0.5, "
              "which is no whole number: give a whole Z, a --thickness of 1 or more, or --flat.");
}

// Draws that keep rounding outside a valid shape give up after their misses: an eighth of a
// turn at radius 10 rounds to 7,7, inside the ring's hole, every time.
TEST(Shape, DrawsThatKeepRoundingOutsideAreRefusedAfterTheirMisses) {
    ScriptedRandomSource random({0, 0.125f});
    std::optional<Refusal> refusal;
    const CollectingSink sink = generate(ring(10, 11), {}, {}, random, "3", &refusal);
    ASSERT_TRUE(refusal);
    const auto* noWhole = std::get_if<NoWholePosition>(&*refusal);
    ASSERT_NE(noWhole, nullptr);
    EXPECT_EQ(noWhole->placed, 0u);
    EXPECT_EQ(noWhole->wanted, 3u);
    EXPECT_EQ(random.unitsTaken(), 2 * Shape::maxMissesInARow);
    EXPECT_TRUE(sink.lines.empty());
}

// Every spec that is no shape is refused by the one way to make one, in the command line's words,
// and the same sizes typed are refused by readShape with the same words.
struct InvalidCase {
    const char* name;
    ShapeSpec spec;
    SpherePosition center;
    std::optional<double> flatZ;
    ShapeTexts typed;
    const char* message;
};

const InvalidCase invalidCases[] = {
    {"NegativeRadius",
     ball(-5),
     {},
     {},
     {.outer = "-5"},
     "--outer must be a number from 1 to 1e12, not \"-5\": a shape must be at least a unit "
     "across."},
    {"RadiusBelowAUnit",
     ball(0.5),
     {},
     {},
     {.outer = "0.5"},
     "--outer must be a number from 1 to 1e12, not \"0.5\": a shape must be at least a unit "
     "across."},
    {"RadiusBeyondAnyMap",
     ball(2e12),
     {},
     {},
     {.outer = "2000000000000"},
     "--outer is too large: the largest number it takes is 1e12, beyond any map, not "
     "\"2000000000000\"."},
    {"NegativeInner",
     shell(-1, 10),
     {},
     {},
     {.inner = "-1", .outer = "10"},
     "--inner must be a number from 0 to 1e12, not \"-1\"."},
    {"InnerNotBelowOuter",
     shell(10, 10),
     {},
     {},
     {.inner = "10", .outer = "10"},
     "--inner must be below --outer: the inner radius 10 is not below the outer 10."},
    {"RadiiLessThanAUnitApart",
     ring(10, 10.5),
     {},
     {},
     {.inner = "10", .outer = "10.5"},
     "--inner and --outer must be at least 1 apart: a shape must be at least a unit across."},
    {"ThicknessWhenFlat",
     ring(1, 9, 2),
     {},
     0,
     {.inner = "1", .outer = "9", .thickness = "2"},
     "--thickness cannot be given with --flat: a flat ring lies at the one Z."},
    {"ThicknessBelowAUnit",
     ring(1, 9, 0.5),
     {},
     {},
     {.inner = "1", .outer = "9", .thickness = "0.5"},
     "--thickness must be 0 or at least 1, not \"0.5\": a shape must be at least a unit across."},
    {"ZeroWidth",
     lane({9, 9, 9}, 0),
     {},
     {},
     {.to = "9,9,9", .width = "0"},
     "--width must be a number from 1 to 1e12, not \"0\": a shape must be at least a unit "
     "across."},
    {"ZeroLengthLane",
     lane({5, 5, 5}, 2),
     {5, 5, 5},
     {},
     {.to = "5,5,5", .width = "2"},
     "--to must lie at least 1 from the centre: the lane runs from the centre to --to and would "
     "have no length."},
    {"NoLengthInThePlane",
     lane({0, 0, 500}, 2),
     {},
     0,
     {.to = "0,0,500", .width = "2"},
     "--to must lie at least 1 from the centre in X and Y (with --flat): the lane runs from the "
     "centre to --to and would have no length."},
    {"LaneBeyondAnyMap",
     lane({9, 9, 2e12}, 2),
     {},
     {},
     {.to = "9,9,2e12", .width = "2"},
     "--to lies farther than 1e12 from the centre, beyond any map."},
};

void PrintTo(const InvalidCase& c, std::ostream* os) {
    *os << c.name;
}

class Invalid : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(Invalid, IsNoShape) {
    const InvalidCase& c = GetParam();
    const auto shape = Shape::make(c.spec, c.center, c.flatZ);
    ASSERT_TRUE(std::holds_alternative<ShapeRefusal>(shape));
    EXPECT_EQ(std::get<ShapeRefusal>(shape).message, c.message);

    const auto read = readShape(c.spec.kind, c.typed, c.center, bool(c.flatZ));
    ASSERT_TRUE(std::holds_alternative<ShapeRefusal>(read));
    EXPECT_EQ(std::get<ShapeRefusal>(read).message, c.message);
}

INSTANTIATE_TEST_SUITE_P(Shape, Invalid, ::testing::ValuesIn(invalidCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What readShape alone refuses, the texts: sizes the kind does not take, lacks, or cannot read.
TEST(ReadShape, RefusesTextsThatGiveNoSpec) {
    const std::pair<ShapeTexts, const char*> cases[] = {
        {{.outer = "10", .thickness = "2"},
         "--thickness is not an option of --shape ball, which takes --outer."},
        {{}, "--shape ball needs --outer."},
        {{.outer = "big"},
         "--outer must be a number from 1 to 1e12, not \"big\": a shape must be at least a unit "
         "across."},
    };
    for (const auto& [typed, message] : cases) {
        const auto read = readShape(ShapeKind::Ball, typed, {}, false);
        ASSERT_TRUE(std::holds_alternative<ShapeRefusal>(read)) << message;
        EXPECT_EQ(std::get<ShapeRefusal>(read).message, message);
    }
    const auto twoNumbers = readShape(ShapeKind::Lane, {.to = "9,9", .width = "2"}, {}, false);
    ASSERT_TRUE(std::holds_alternative<ShapeRefusal>(twoNumbers));
    EXPECT_EQ(std::get<ShapeRefusal>(twoNumbers).message,
              "--to must be three numbers X,Y,Z such as 90000,0,0, not \"9,9\".");
}

// Sizes typed in other number forms read as their numbers, and the spec they give makes a shape.
TEST(ReadShape, GivesTheSpecOfSoundTexts) {
    const auto read = readShape(
        ShapeKind::Ring, {.inner = " 4e1 ", .outer = "60.5", .thickness = "2"}, {0, 0, 0.5}, false);
    ASSERT_TRUE(std::holds_alternative<ShapeSpec>(read));
    const ShapeSpec& spec = std::get<ShapeSpec>(read);
    EXPECT_EQ(spec.inner, 40);
    EXPECT_EQ(spec.outer, 60.5);
    EXPECT_EQ(spec.thickness, 2);
    EXPECT_TRUE(std::holds_alternative<Shape>(Shape::make(spec, {0, 0, 0.5}, std::nullopt)));
}

TEST(Shape, APlacementTestTurnsDownShapePositionsToo) {
    // The first position, 500,0,0, is turned down; the second, -500,0,0, kept.
    ScriptedRandomSource random({0, 0.5f, 0, 0, 0.5f, 0.5f});
    const Shape shape = made(shell(500, 1000), {}, std::nullopt);
    Placement placement;
    placement.shape = &shape;
    placement.accept = [](const SpherePosition& at) { return at.x < 0; };
    CollectingSink sink;
    ASSERT_FALSE(generateResourceLines(ResourceKind::Asteroid, DistanceBand::Far, inputs("1"),
                                       random, sink, maxSphereCount, placement));
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0], "Resources     Asteroid,-500,0,0" + tail);
}

// What a preview draws: the section through the centre for a ball, a shell and a ring seen
// from above, the whole breadth of a ring from the side, the hull of a lane's end discs.
TEST(Shape, OutlinesReachTheShapesEdges) {
    const auto farthest = [](const std::vector<OutlinePath>& paths, double h, double v) {
        double most = 0;
        for (const auto& path : paths) {
            for (const auto& p : path.points) {
                most = std::max(most, length(p[0] - h, p[1] - v));
            }
        }
        return most;
    };
    const ShapeOutline shellOutline = made(shell(500, 1000), {10, 20, 30}, {}).outline();
    ASSERT_EQ(shellOutline.top.size(), 2u);
    EXPECT_NEAR(farthest(shellOutline.top, 10, 20), 1000, 1e-9);
    EXPECT_NEAR(farthest(shellOutline.side, 10, 30), 1000, 1e-9);

    const ShapeOutline ringOutline = made(ring(100, 200, 50), {}, {}).outline();
    ASSERT_EQ(ringOutline.side.size(), 1u);
    EXPECT_EQ(ringOutline.side[0].points[0][0], -200);
    EXPECT_EQ(ringOutline.side[0].points[0][1], -25);

    // From the side, a lane along X is a box 1000 long and 100 high.
    const ShapeOutline laneOutline = made(lane({1000, 0, 0}, 100), {}, {}).outline();
    ASSERT_EQ(laneOutline.side.size(), 1u);
    double lowX = 1e9, highX = -1e9, highZ = -1e9;
    for (const auto& p : laneOutline.side[0].points) {
        lowX = std::min(lowX, p[0]);
        highX = std::max(highX, p[0]);
        highZ = std::max(highZ, p[1]);
    }
    EXPECT_NEAR(lowX, 0, 1e-9);
    EXPECT_NEAR(highX, 1000, 1e-9);
    EXPECT_NEAR(highZ, 50, 1e-9);

    const ShapeOutline flat = made(ball(1000), {}, 250).outline();
    ASSERT_EQ(flat.side.size(), 1u);
    EXPECT_FALSE(flat.side[0].closed);
    EXPECT_EQ(flat.side[0].points[0][1], 250);
}

} // namespace
