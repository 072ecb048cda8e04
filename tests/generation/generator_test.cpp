/*
 * Checks the generation of resource lines down to the byte: the draws behind each coordinate, the
 * rounding of counts, the refusals and their precedence, and the size limits. A test mostly starts
 * from one sound request, changes some of its texts and hands it to generation with a random
 * source, getting either text or a refusal. The scripted source deals out its units in order and
 * begins again after the last, so a script as long as one line's draws makes every line alike. A
 * line takes its magnitudes first, then its signs, with the sign of Z before that of Y. Refusals
 * have to come before the first draw and before a sink hears anything.
 */
#include "collecting_sink.h"
#include "refusal_printing.h"
#include "scripted_random_source.h"
#include "talvane/generator.h"
#include "talvane/numbers.h"

#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <span>
#include <sstream>

namespace {

using namespace talvane;
using talvane::testing::CollectingSink;
using talvane::testing::largestUnitBelowOne;
using talvane::testing::ScriptedRandomSource;
using talvane::testing::unitForDraw;
using talvane::testing::unitForSign;

// A request that is accepted as it stands, so that a case which changes one text is refused for
// that text alone. The regeneration rate is left unset, which ends a line in "0,?"; a rate of 5
// ends it in "2048,5" instead.
GeneratorInputs beltInputs(PlacementMode mode) {
    GeneratorInputs in;
    in.distributionName = "belt";
    in.perSphere = "20";
    in.sphereCount = "1";
    in.radius = "1500";
    // Needed in 3D too: Z is drawn there and this text is not written, but an empty one is still
    // refused as no number.
    in.zCoordinate = "0";
    in.mode = mode;
    return in;
}

// Takes the text out of a result. A refusal is recorded as a failure without stopping the test,
// since a function that returns a value cannot use the fatal assertions; the caller then goes on
// with an empty text.
std::string textOf(const GenerationResult& result) {
    if (const auto* text = std::get_if<std::string>(&result)) {
        return *text;
    }
    ADD_FAILURE() << "the request was refused";
    return {};
}

// Splits at CR LF and leaves the line ends out, so a caller that measures a line adds two bytes.
// Empty text gives no lines. A rest without its CR LF is reported and dropped, and the lines
// before it are still returned.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "text does not end with CR LF";
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// "x,y,z" of a line.
std::string coordinatesOf(const std::string& line) {
    // Reads four comma-separated fields and drops the first, the head with the resource kind.
    // Whole text may be passed as well as a line: reading stops at the fourth comma, so the
    // coordinates are those of the first line. Empty text gives ",,", which matches no expected
    // value.
    std::istringstream fields(line);
    std::string head, x, y, z;
    std::getline(fields, head, ',');
    std::getline(fields, x, ',');
    std::getline(fields, y, ',');
    std::getline(fields, z, ',');
    return x + "," + y + "," + z;
}

// The two worked lines, each with every draw it takes.
struct WorkedCase {
    const char* name;
    ResourceKind kind;
    DistanceBand band;
    PlacementMode mode;
    // One unit per draw, in the order generation takes them: four for a flat line, six in 3D. The
    // test compares the length of this list with the draws taken, so a spare unit fails the case.
    std::vector<float> units;
    const char* line;
};

class WorkedExample : public ::testing::TestWithParam<WorkedCase> {};

TEST_P(WorkedExample, ByteForByte) {
    const auto& c = GetParam();
    ScriptedRandomSource random(c.units);
    const auto result = generateResourceText(c.kind, c.band, beltInputs(c.mode), random);
    EXPECT_EQ(textOf(result), c.line);
    // The source is reseeded once before each unit it gives. Equal totals alone would allow two
    // reseeds before one draw and none before the next, which is why the units taken without a
    // reseed are counted as well.
    EXPECT_EQ(random.reseeds(), c.units.size());
    EXPECT_EQ(random.unitsTaken(), c.units.size());
    EXPECT_EQ(random.unreseededUnits(), 0u);
}

// A magnitude is the draw times the band's step. Flat and Really Far, draw 12 times 500 is 6000
// and its sign draw 2 makes it -6000, while 3400 times 500 is 1700000 and sign 1 leaves it
// positive. In the 3D case 951 is drawn from a range of 950, the highest draw being one above the
// range, and gives 9510; sign 3 is a plus like sign 1.
INSTANTIATE_TEST_SUITE_P(
    Lines, WorkedExample,
    ::testing::Values(
        WorkedCase{"Flat",
                   ResourceKind::Asteroid,
                   DistanceBand::ReallyFar,
                   PlacementMode::Flat,
                   {unitForDraw(12, 9500), unitForDraw(3400, 9500), unitForSign(2), unitForSign(1)},
                   "Resources     Asteroid,-6000,1700000,0,Sphere,belt.dist,20,1500,3000,0,0,0,?"
                   "\r\n"},
        // Sign draws come X, Z, Y.
        WorkedCase{"ThreeD",
                   ResourceKind::DustCloud,
                   DistanceBand::Far,
                   PlacementMode::ThreeD,
                   {unitForDraw(100, 9500), unitForDraw(7, 9500), unitForDraw(951, 950),
                    unitForSign(3), unitForSign(2), unitForSign(2)},
                   "Resources     DustCloud,5000,-350,-9510,Sphere,belt.dist,20,1500,3000,0,0,0,?"
                   "\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A case in which a single sign draw is a minus, so the coordinate that turns negative shows which
// axis took that draw.
struct DrawOrderCase {
    const char* name;
    PlacementMode mode;
    std::vector<float> units;
    const char* coordinates;
};

class DrawOrder : public ::testing::TestWithParam<DrawOrderCase> {};

// Runs in the Close band, where every step is 10: draws 3, 7 and 11 become 30, 70 and 110, three
// different values, so magnitudes handed to the wrong axes show up too.
TEST_P(DrawOrder, MagnitudesThenSigns) {
    const auto& c = GetParam();
    ScriptedRandomSource random(c.units);
    const auto text = textOf(generateResourceText(ResourceKind::Asteroid, DistanceBand::Close,
                                                  beltInputs(c.mode), random));
    EXPECT_EQ(coordinatesOf(text), c.coordinates);
}

// In 3D the second sign draw turns 110, the Z, negative and the third turns 70, the Y. Flat lines
// take two magnitudes and two signs, and their Z is the typed 0.
INSTANTIATE_TEST_SUITE_P(
    Modes, DrawOrder,
    ::testing::Values(
        DrawOrderCase{"FlatXSignOnly",
                      PlacementMode::Flat,
                      {unitForDraw(3, 950), unitForDraw(7, 950), unitForSign(2), unitForSign(1)},
                      "-30,70,0"},
        DrawOrderCase{"FlatYSignOnly",
                      PlacementMode::Flat,
                      {unitForDraw(3, 950), unitForDraw(7, 950), unitForSign(1), unitForSign(2)},
                      "30,-70,0"},
        DrawOrderCase{"ThreeDXSignOnly",
                      PlacementMode::ThreeD,
                      {unitForDraw(3, 950), unitForDraw(7, 950), unitForDraw(11, 950),
                       unitForSign(2), unitForSign(1), unitForSign(1)},
                      "-30,70,110"},
        DrawOrderCase{"ThreeDZSignSecond",
                      PlacementMode::ThreeD,
                      {unitForDraw(3, 950), unitForDraw(7, 950), unitForDraw(11, 950),
                       unitForSign(1), unitForSign(2), unitForSign(1)},
                      "30,70,-110"},
        DrawOrderCase{"ThreeDYSignLast",
                      PlacementMode::ThreeD,
                      {unitForDraw(3, 950), unitForDraw(7, 950), unitForDraw(11, 950),
                       unitForSign(1), unitForSign(1), unitForSign(2)},
                      "30,-70,110"}),
    [](const auto& info) { return std::string(info.param.name); });

// One unit value and the coordinates it must give in a band, in the order X, Y, Z.
struct BandCase {
    const char* name;
    DistanceBand band;
    float unit;
    const char* coordinates;
};

class BandTable : public ::testing::TestWithParam<BandCase> {};

// Every draw of the line takes the same unit value: 0 gives the smallest magnitudes and a plus
// sign, the largest unit below 1 the largest magnitudes and a plus sign, 0.5 a minus sign.
TEST_P(BandTable, SmallestAndLargestMagnitudes) {
    const auto& c = GetParam();
    // A script of one value is dealt out again for each of the line's six draws.
    ScriptedRandomSource random({c.unit});
    const auto text = textOf(generateResourceText(ResourceKind::Asteroid, c.band,
                                                  beltInputs(PlacementMode::ThreeD), random));
    EXPECT_EQ(coordinatesOf(text), c.coordinates);
}

// The unit 0.5 falls in the middle of the draws: of the 9501 for X and Y in Really Far it picks
// number 4751, and 4751 times 500 is 2375500. Of the 101 for Z it picks number 51, giving 5100. As
// a sign, 0.5 is the second of three values, the one that means minus.
INSTANTIATE_TEST_SUITE_P(
    Bands, BandTable,
    ::testing::Values(
        BandCase{"ReallyFarSmallest", DistanceBand::ReallyFar, 0.0f, "500,500,100"},
        BandCase{"ReallyFarLargest", DistanceBand::ReallyFar, largestUnitBelowOne,
                 "4750500,4750500,10100"},
        BandCase{"ReallyFarMiddleIsNegative", DistanceBand::ReallyFar, 0.5f,
                 "-2375500,-2375500,-5100"},
        BandCase{"FarSmallest", DistanceBand::Far, 0.0f, "50,50,10"},
        BandCase{"FarLargest", DistanceBand::Far, largestUnitBelowOne, "475050,475050,9510"},
        BandCase{"CloseSmallest", DistanceBand::Close, 0.0f, "10,10,10"},
        BandCase{"CloseLargest", DistanceBand::Close, largestUnitBelowOne, "9510,9510,9510"},
        BandCase{"ReallyCloseSmallest", DistanceBand::ReallyClose, 0.0f, "10,10,10"},
        BandCase{"ReallyCloseLargest", DistanceBand::ReallyClose, largestUnitBelowOne,
                 "1010,1010,1010"},
        BandCase{"ReallyCloseMiddleIsNegative", DistanceBand::ReallyClose, 0.5f, "-510,-510,-510"}),
    [](const auto& info) { return std::string(info.param.name); });

// Ties the extents that bandExtent reports to the magnitudes the band table above gets from real
// draws, for instance 9501 times 500 for the largest X in Really Far. A band changed in one place
// and not the other fails here or there.
TEST(BandExtent, MatchesTheLargestAndSmallestLinesOfEachBand) {
    // Largest X, Y and Z, then the steps: the magnitudes of the smallest draw.
    const std::pair<DistanceBand, const char*> bands[] = {
        {DistanceBand::ReallyFar, "4750500,4750500,10100 500,100"},
        {DistanceBand::Far, "475050,475050,9510 50,10"},
        {DistanceBand::Close, "9510,9510,9510 10,10"},
        {DistanceBand::ReallyClose, "1010,1010,1010 10,10"}};
    for (const auto& [band, expected] : bands) {
        const auto extent = bandExtent(band);
        // X and Y share one extent and one step, so the same number is written for both; Z has its
        // own.
        EXPECT_EQ(numberText(extent.xy) + "," + numberText(extent.xy) + "," + numberText(extent.z) +
                      " " + numberText(extent.xyStep) + "," + numberText(extent.zStep),
                  expected);
    }
}

struct CountCase {
    const char* name;
    const char* count;
    // The lines the count must give: the count rounded up, and no fewer than one.
    std::size_t lines;
};

class LineCount : public ::testing::TestWithParam<CountCase> {};

// Counts both the lines and the draws. A 3D line reseeds six times, for three magnitudes and three
// signs, so the count 2.5 gives 3 lines and 18 reseeds; extra draws for a line that is never
// written would show in the second number.
TEST_P(LineCount, AtLeastOneAndFractionsRoundUp) {
    auto inputs = beltInputs(PlacementMode::ThreeD);
    inputs.sphereCount = GetParam().count;
    ScriptedRandomSource random;
    const auto lines = linesOf(
        textOf(generateResourceText(ResourceKind::Asteroid, DistanceBand::Far, inputs, random)));
    EXPECT_EQ(lines.size(), GetParam().lines);
    EXPECT_EQ(random.reseeds(), 6 * GetParam().lines);
}

// A fraction gives a line of its own, so 2.5 becomes 3. Zero, -2 and -1e300 all give one line and
// are not refused. The last case is the largest count taken without a caller raising the limit.
INSTANTIATE_TEST_SUITE_P(
    Counts, LineCount,
    ::testing::Values(CountCase{"Three", "3", 3}, CountCase{"One", "1", 1},
                      CountCase{"Zero", "0", 1}, CountCase{"Negative", "-2", 1},
                      CountCase{"HugeNegative", "-1e300", 1}, CountCase{"Fraction", "2.5", 3},
                      CountCase{"SmallFraction", "0.1", 1}, CountCase{"Limit", "100000", 100000}),
    [](const auto& info) { return std::string(info.param.name); });

// The typed Z is read as a number and written afresh, not copied: spaces and a trailing zero go,
// and -0 is written without its sign. The default script makes X and Y the smallest draws, 10 each
// in this band.
TEST(GenerateResourceText, FlatZIsEchoedThroughNumberText) {
    const std::pair<const char*, const char*> cases[] = {
        {"0", "0"}, {"250", "250"}, {"-40", "-40"}, {" 7 ", "7"}, {"1.50", "1.5"}, {"-0", "0"}};
    for (const auto& [typed, written] : cases) {
        auto inputs = beltInputs(PlacementMode::Flat);
        inputs.zCoordinate = typed;
        ScriptedRandomSource random;
        const auto text = textOf(
            generateResourceText(ResourceKind::Asteroid, DistanceBand::Close, inputs, random));
        EXPECT_EQ(coordinatesOf(text), std::string("10,10,") + written) << typed;
    }
}

// What follows the coordinates comes from the request and not from the draws. Four lines of six
// draws run through a script of five units, so the lines start at different places in it and their
// coordinates vary while the tail must not.
TEST(GenerateResourceText, EveryLineCarriesTheSameTail) {
    auto inputs = beltInputs(PlacementMode::ThreeD);
    inputs.sphereCount = "4";
    inputs.regenerationRate = "5";
    // The name already ends in .dist and gets the suffix all the same, which makes belt.dist.dist
    // in the line.
    inputs.distributionName = "belt.dist";
    // Numbers are written from their value, so the leading zero is gone in the line. The radius
    // 0.5 is likewise followed by its double, written as 1.
    inputs.perSphere = "020";
    inputs.radius = "0.5";
    ScriptedRandomSource random({0.1f, 0.9f, 0.3f, 0.6f, 0.2f});
    const auto lines = linesOf(
        textOf(generateResourceText(ResourceKind::Asteroid, DistanceBand::Far, inputs, random)));
    ASSERT_EQ(lines.size(), 4u);
    for (const auto& line : lines) {
        EXPECT_TRUE(line.ends_with(",Sphere,belt.dist.dist,20,0.5,1,0,0,2048,5")) << line;
    }
}

// One change to a sound request and the refusal it must lead to. The change is a plain function
// pointer, so the lambdas in the tables can capture nothing.
struct RefusalCase {
    const char* name;
    void (*change)(GeneratorInputs&);
    Refusal expected;
};

// Besides the single refusals, the rows fix which one wins when several apply: a line break in a
// text, then a text that is no number, then a missing mode, then a number too large. A radius of
// 1e308 fits a double but its double, 2e308, does not, which is a refusal of its own, apart from a
// radius like 1e400 that cannot be held at all.
const RefusalCase refusalCases[] = {
    RefusalCase{"NoMode", [](GeneratorInputs& in) { in.mode.reset(); }, ModeNotChosen{}},
    RefusalCase{"EveryNumericFieldEmptyNamedInOrder",
                [](GeneratorInputs& in) {
                    in = GeneratorInputs{};
                    // With a mode chosen, the four empty number fields are all that is left to
                    // refuse. They are named together in one refusal, Z first and the number per
                    // sphere last.
                    in.mode = PlacementMode::Flat;
                },
                NotANumber{{NumericField::ZCoordinate, NumericField::Radius,
                            NumericField::SphereCount, NumericField::PerSphere}}},
    RefusalCase{"NotANumberComesBeforeNoMode",
                [](GeneratorInputs& in) {
                    // Two faults at once: the refusal must name the field that is no number and
                    // say nothing of the mode.
                    in.mode.reset();
                    in.perSphere = "twenty";
                },
                NotANumber{{NumericField::PerSphere}}},
    RefusalCase{"ZIsConvertedInThreeDToo", [](GeneratorInputs& in) { in.zCoordinate = ""; },
                NotANumber{{NumericField::ZCoordinate}}},
    RefusalCase{"DecimalCommaRadius", [](GeneratorInputs& in) { in.radius = "1,5"; },
                NotANumber{{NumericField::Radius}}},
    RefusalCase{"CountWithLetters", [](GeneratorInputs& in) { in.sphereCount = "12abc"; },
                NotANumber{{NumericField::SphereCount}}},
    RefusalCase{"RadiusWhoseDoubleOverflows", [](GeneratorInputs& in) { in.radius = "1e308"; },
                RadiusTooLarge{}},
    RefusalCase{"NegativeRadiusWhoseDoubleOverflows",
                [](GeneratorInputs& in) { in.radius = "-1e308"; }, RadiusTooLarge{}},
    RefusalCase{"OneMoreThanTheLimit", [](GeneratorInputs& in) { in.sphereCount = "100001"; },
                TooManySpheres{maxSphereCount}},
    RefusalCase{"FractionAboveTheLimit", [](GeneratorInputs& in) { in.sphereCount = "100000.5"; },
                TooManySpheres{maxSphereCount}},
    RefusalCase{"CountThatNeverRunsOut", [](GeneratorInputs& in) { in.sphereCount = "1e300"; },
                TooManySpheres{maxSphereCount}},
    // A number beyond what a double holds is too large, not no number; named with the largest
    // value its field takes.
    RefusalCase{"CountBeyondDoubles", [](GeneratorInputs& in) { in.sphereCount = "1e400"; },
                NumberTooLarge{NumericField::SphereCount, maxSphereCount}},
    RefusalCase{"RadiusOfAFieldOfNines",
                [](GeneratorInputs& in) { in.radius = std::string(32767, '9'); },
                NumberTooLarge{NumericField::Radius, std::numeric_limits<double>::max() / 2}},
    RefusalCase{"RadiusBeyondDoublesBelowZero", [](GeneratorInputs& in) { in.radius = "-1e999"; },
                NumberTooLarge{NumericField::Radius, -std::numeric_limits<double>::max() / 2}},
    RefusalCase{"ZBeyondDoublesBelowZero", [](GeneratorInputs& in) { in.zCoordinate = "-1e999"; },
                NumberTooLarge{NumericField::ZCoordinate, -std::numeric_limits<double>::max()}},
    RefusalCase{"PerSphereBeyondDoubles", [](GeneratorInputs& in) { in.perSphere = "1e309"; },
                NumberTooLarge{NumericField::PerSphere, std::numeric_limits<double>::max()}},
    RefusalCase{"CountBeyondDoublesBelowZero",
                [](GeneratorInputs& in) { in.sphereCount = "-1e400"; },
                NumberTooLarge{NumericField::SphereCount, -std::numeric_limits<double>::max()}},
    RefusalCase{"TheFirstTooLargeFieldIsNamed",
                [](GeneratorInputs& in) {
                    // Set before the radius, yet the radius is the one named: the order is that of
                    // the fields, not of the assignments. Unlike texts that are no numbers,
                    // numbers too large are named one at a time.
                    in.perSphere = "1e400";
                    in.radius = "1e400";
                },
                NumberTooLarge{NumericField::Radius, std::numeric_limits<double>::max() / 2}},
    RefusalCase{"NotANumberComesBeforeTooLarge",
                [](GeneratorInputs& in) {
                    // The radius comes before the number per sphere in field order, so this row
                    // shows that the kind of fault is weighed before the order of the fields.
                    in.radius = "1e400";
                    in.perSphere = "many";
                },
                NotANumber{{NumericField::PerSphere}}},
    RefusalCase{"NoModeComesBeforeTooLarge",
                [](GeneratorInputs& in) {
                    // The count would be too large even for a double, but the missing mode is
                    // reported first.
                    in.mode.reset();
                    in.sphereCount = "1e400";
                },
                ModeNotChosen{}},
    RefusalCase{"TooSmallForADoubleIsStillNoNumber",
                [](GeneratorInputs& in) { in.radius = "1e-400"; },
                NotANumber{{NumericField::Radius}}},
    RefusalCase{"LineFeedInName", [](GeneratorInputs& in) { in.distributionName = "belt\nring"; },
                LineBreakInText{true, false}},
    RefusalCase{"CarriageReturnEndingName",
                [](GeneratorInputs& in) { in.distributionName = "belt\r"; },
                LineBreakInText{true, false}},
    RefusalCase{"CrLfStartingRate", [](GeneratorInputs& in) { in.regenerationRate = "\r\n5"; },
                LineBreakInText{false, true}},
    RefusalCase{"LoneLineFeedAsRate", [](GeneratorInputs& in) { in.regenerationRate = "\n"; },
                LineBreakInText{false, true}},
    RefusalCase{"BothTextFieldsNamedInOrder",
                [](GeneratorInputs& in) {
                    // One refusal covers both texts: its first flag stands for the name and its
                    // second for the rate, whichever was set first.
                    in.regenerationRate = "5\r";
                    in.distributionName = "\nbelt";
                },
                LineBreakInText{true, true}},
    RefusalCase{"LineBreakComesBeforeEveryOtherRefusal",
                [](GeneratorInputs& in) {
                    in = GeneratorInputs{};
                    // The numbers are empty after the reset and would be refused themselves, so
                    // this row puts the line break ahead of them.
                    in.distributionName = "belt\r\n";
                },
                LineBreakInText{true, false}}};

// The tests take the index of their case: g++ 12 warns falsely (-Wmaybe-uninitialized) on
// the copies of the refusal variant that a case passed by value would need.
class Refusals : public ::testing::TestWithParam<std::size_t> {
protected:
    // Gives a reference into the table, which lives as long as the program, so that no case is
    // copied.
    static const RefusalCase& theCase() { return refusalCases[GetParam()]; }
};

// The text of the belt request changed by the case is refused as the case expects, before any
// draw; gives the inputs it tried.
GeneratorInputs expectTextRefusedBeforeAnyDraw(const RefusalCase& c, ScriptedRandomSource& random) {
    // Starts from a 3D request, the mode that takes the most draws. The inputs are returned so
    // that a caller can try the same request in another way without applying the change again.
    auto inputs = beltInputs(PlacementMode::ThreeD);
    c.change(inputs);
    const auto result =
        generateResourceText(ResourceKind::Asteroid, DistanceBand::ReallyFar, inputs, random);
    const auto* refusal = std::get_if<Refusal>(&result);
    EXPECT_NE(refusal, nullptr);
    // A fatal assertion cannot be used in a function that returns a value, so the test goes on
    // after a missing refusal and the pointer must be checked before it is read.
    if (refusal != nullptr) {
        EXPECT_EQ(*refusal, c.expected);
    }
    // Reseeds are counted beside units, so a source that was prepared but not yet drawn from would
    // also be noticed.
    EXPECT_EQ(random.reseeds(), 0u);
    EXPECT_EQ(random.unitsTaken(), 0u);
    return inputs;
}

// Tries each refused request twice, as joined text and streamed to a sink, with the same source,
// so the count of units at the end covers both attempts.
TEST_P(Refusals, AreReportedBeforeAnyDraw) {
    ScriptedRandomSource random;
    const auto inputs = expectTextRefusedBeforeAnyDraw(theCase(), random);

    // Streamed, the same request is refused before the sink hears of it.
    CollectingSink sink;
    const auto streamed = generateResourceLines(ResourceKind::Asteroid, DistanceBand::ReallyFar,
                                                inputs, random, sink);
    // Fatal, because the next line reads the optional.
    ASSERT_TRUE(streamed.has_value());
    EXPECT_EQ(*streamed, theCase().expected);
    // The sink must not even be told that lines are about to come, so a sink that opens something
    // at the start has nothing to undo after a refusal.
    EXPECT_FALSE(sink.begun);
    EXPECT_TRUE(sink.lines.empty());
    EXPECT_EQ(random.unitsTaken(), 0u);
}

// The range runs up to the size of the table and leaves that number out, so a new row is run
// without a change here. Row names become test names and therefore have to be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Table, Refusals, ::testing::Range<std::size_t>(0, std::size(refusalCases)),
                         [](const auto& info) {
                             return std::string(refusalCases[info.param].name);
                         });

// The command line plans from numbers it read once, the window from its texts: both plans give
// the window's refusal.
TEST_P(Refusals, ArePlannedAlikeFromTextsAndFromNumbers) {
    auto inputs = beltInputs(PlacementMode::ThreeD);
    theCase().change(inputs);
    const auto fromTexts = planRequest(inputs);
    // Reading turns texts into numbers but must keep what went wrong: "twenty" and "1e400" both
    // hold no usable double and still have to lead to different refusals when the plan is made
    // from the numbers.
    const auto fromNumbers = planRequest(readInputs(inputs));
    ASSERT_TRUE(std::holds_alternative<Refusal>(fromTexts));
    ASSERT_TRUE(std::holds_alternative<Refusal>(fromNumbers));
    EXPECT_EQ(std::get<Refusal>(fromTexts), theCase().expected);
    EXPECT_EQ(std::get<Refusal>(fromNumbers), theCase().expected);
}

// A caller's limit on the count is the plan's: the same numbers pass one limit and not another.
TEST(PlanRequest, TakesTheCallersCountLimit) {
    // The count is put in as a number after reading, as a caller without texts would do it.
    // 250,000 is above the default limit of the plan and below the limit of a million passed
    // further on.
    RequestValues values = readInputs(beltInputs(PlacementMode::Flat));
    values.sphereCount = 250'000;
    const auto refused = planRequest(values);
    ASSERT_TRUE(std::holds_alternative<Refusal>(refused));
    EXPECT_EQ(std::get<Refusal>(refused), Refusal{TooManySpheres{maxSphereCount}});
    const auto planned = planRequest(values, 1e6);
    ASSERT_TRUE(std::holds_alternative<GenerationRequest>(planned));
    EXPECT_EQ(std::get<GenerationRequest>(planned).count, 250'000);
}

// Accepted texts, read as the window reads them, and the request made of their numbers.
struct PlanCase {
    const char* name;
    void (*change)(GeneratorInputs&);
    // The values the request must hold, before any rounding or raising to a whole count of lines.
    double perSphere, count, radius, z;
};
// Planning keeps the count as typed: 2.5 stays 2.5 and -3 stays -3 in the request, though they
// give three lines and one line when it is written. The forms with spaces, a plus sign, an
// exponent or trailing zeros are read to plain values, " +2e1 " to 20.
const PlanCase planCases[] = {
    {"AsTyped", [](GeneratorInputs&) {}, 20, 1, 1500, 0},
    {"NumberForms",
     [](GeneratorInputs& in) {
         in.perSphere = " +2e1 ";
         in.sphereCount = "2.5";
         in.radius = "0.5";
         in.zCoordinate = "-40.50";
     },
     20, 2.5, 0.5, -40.5},
    {"CountBelowOne", [](GeneratorInputs& in) { in.sphereCount = "-3"; }, 20, -3, 1500, 0},
};

class Planning : public ::testing::TestWithParam<PlanCase> {};

// The window's texts and the numbers they hold plan the same request, which writes the bytes
// the texts write.
TEST_P(Planning, TextsAndNumbersGiveOneRequest) {
    const PlanCase& c = GetParam();
    // Both modes, since a request keeps the typed Z in 3D as well, where no line shows it.
    for (const PlacementMode mode : {PlacementMode::Flat, PlacementMode::ThreeD}) {
        auto inputs = beltInputs(mode);
        inputs.regenerationRate = "5";
        c.change(inputs);
        const auto planned = planRequest(inputs);
        ASSERT_TRUE(std::holds_alternative<GenerationRequest>(planned));
        const auto& request = std::get<GenerationRequest>(planned);
        EXPECT_EQ(request.distributionName, "belt");
        EXPECT_EQ(request.regenerationRate, "5");
        EXPECT_EQ(request.perSphere, c.perSphere);
        EXPECT_EQ(request.count, c.count);
        EXPECT_EQ(request.radius, c.radius);
        EXPECT_EQ(request.z, c.z);
        EXPECT_EQ(request.mode, mode);

        // The members are filled by position: number per sphere, count and radius are three
        // doubles in a row, and swapping two of them would still compile.
        RequestValues numbers{"belt", c.perSphere, c.count, c.radius, "5", c.z, mode};
        const auto fromNumbers = planRequest(numbers);
        ASSERT_TRUE(std::holds_alternative<GenerationRequest>(fromNumbers));

        // Two sources with the same script, because each generation uses up draws. Were one source
        // shared, the second text would start wherever the first left off. Six units are the draws
        // of one 3D line.
        ScriptedRandomSource fromTexts({0.1f, 0.9f, 0.3f, 0.6f, 0.2f, 0.7f});
        ScriptedRandomSource fromRequest({0.1f, 0.9f, 0.3f, 0.6f, 0.2f, 0.7f});
        EXPECT_EQ(
            textOf(generateResourceText(ResourceKind::DustCloud, DistanceBand::Close, inputs,
                                        fromTexts)),
            textOf(generateResourceText(ResourceKind::DustCloud, DistanceBand::Close,
                                        std::get<GenerationRequest>(fromNumbers), fromRequest)));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Planning, ::testing::ValuesIn(planCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Text the output box could not show in about a second; only the window's whole text is
// limited, so these cases stream to no sink.
const RefusalCase sizeRefusalCases[] = {
    {"MaximalPastesWithTheMostSpheres",
     [](GeneratorInputs& in) {
         // Name and rate together are 65,534 bytes, which a single line may hold; a hundred
         // thousand such lines are what passes the limit on the whole text.
         in.distributionName.assign(32767, 'b');
         in.regenerationRate.assign(32767, '7');
         in.sphereCount = "100000";
     },
     TextTooLarge{maxTextBytes}},
    {"LongNamesWithTheMostSpheres",
     [](GeneratorInputs& in) {
         // The letters of the names alone come to 400 times 100,000, or 40,000,000 bytes, the
         // whole limit, so whatever else the lines hold puts the text over it.
         in.distributionName.assign(400, 'b');
         in.sphereCount = "100000";
     },
     TextTooLarge{maxTextBytes}},
    {"AMegabyteNameWithThreeSpheres",
     [](GeneratorInputs& in) {
         // Three such lines are about 3 MB, far below the limit on the text, so the length of the
         // line is the one thing to refuse.
         in.distributionName.assign(1'000'000, 'b');
         in.sphereCount = "3";
     },
     LineTooLong{maxLineBytes}},
    {"ALongRateAlone", [](GeneratorInputs& in) { in.regenerationRate.assign(maxLineBytes, '7'); },
     LineTooLong{maxLineBytes}},
    {"ALineJustOverTheLimit", [](GeneratorInputs& in) { in.distributionName.assign(99'950, 'b'); },
     LineTooLong{maxLineBytes}},
    {"ALineTooLongComesBeforeTooMuchText",
     [](GeneratorInputs& in) {
         // Both limits are passed here and the line's is reported.
         in.distributionName.assign(1'000'000, 'b');
         in.sphereCount = "100000";
     },
     LineTooLong{maxLineBytes}},
    {"TooManySpheresComesBeforeTheSize",
     [](GeneratorInputs& in) {
         // Line and text are too long as well, but the count is one above its limit and is judged
         // before either size.
         in.distributionName.assign(1'000'000, 'b');
         in.sphereCount = "100001";
     },
     TooManySpheres{maxSphereCount}},
    {"ALineBreakComesBeforeTheSize",
     [](GeneratorInputs& in) {
         in.distributionName.assign(1'000'000, 'b');
         // Put at the end of the long name, so the line break is found only by looking through the
         // whole text, and it still outranks the size.
         in.distributionName += '\n';
         in.sphereCount = "100000";
     },
     LineBreakInText{true, false}},
};

class TooMuchForTheBox : public ::testing::TestWithParam<std::size_t> {
protected:
    static const RefusalCase& theCase() { return sizeRefusalCases[GetParam()]; }
};

// Uses the same check as the other refusals but leaves out the streamed attempt, which these
// requests would pass.
TEST_P(TooMuchForTheBox, IsRefusedBeforeAnyDraw) {
    ScriptedRandomSource random;
    expectTextRefusedBeforeAnyDraw(theCase(), random);
}

INSTANTIATE_TEST_SUITE_P(Table, TooMuchForTheBox,
                         ::testing::Range<std::size_t>(0, std::size(sizeRefusalCases)),
                         [](const auto& info) {
                             return std::string(sizeRefusalCases[info.param].name);
                         });

// A large request that must still be accepted: the lengths of the two texts, the count as typed
// and the number of lines it has to give.
struct FitCase {
    const char* name;
    std::size_t nameLength;
    std::size_t rateLength;
    const char* count;
    std::size_t lines;
};

// The counterpart of the size refusals, so that limits drawn too tightly fail as well as limits
// drawn too loosely.
class FitsInTheBox : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitsInTheBox, IsGeneratedWithinTheLimits) {
    const auto& c = GetParam();
    auto inputs = beltInputs(PlacementMode::Flat);
    inputs.distributionName.assign(c.nameLength, 'b');
    inputs.regenerationRate.assign(c.rateLength, '7');
    inputs.sphereCount = c.count;
    // The longest lines there are: the largest magnitudes, both negative.
    ScriptedRandomSource random(
        {largestUnitBelowOne, largestUnitBelowOne, unitForSign(2), unitForSign(2)});
    const auto text = textOf(
        generateResourceText(ResourceKind::DustCloud, DistanceBand::ReallyFar, inputs, random));
    // With 300 letters, each line is the name, 62 bytes of fixed text with its CR LF and 17 of
    // coordinates, 379 in all, so 100,000 lines make 37.9 MB.
    EXPECT_LE(text.size(), maxTextBytes);
    const auto lines = linesOf(text);
    EXPECT_EQ(lines.size(), c.lines);
    for (const auto& line : lines) {
        // The two bytes are the CR LF that splitting took off; the limit counts them. A fatal
        // check stops at the first long line instead of reporting up to 100,000 of them.
        ASSERT_LE(line.size() + 2, maxLineBytes);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FitsInTheBox,
    ::testing::Values(FitCase{"TheMostSpheresWithLongishNames", 300, 0, "100000", 100000},
                      FitCase{"MaximalPastesOfPlainLetters", 32767, 32767, "3", 3},
                      FitCase{"ALineJustUnderTheLimit", 99'900, 0, "1", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Counts what a request writes without keeping it.
class CountingSink final : public LineSink {
public:
    // The line arrives with its CR LF, so the sum is the size the joined text would have. Nothing
    // is stored, which lets a test run a text of 40 MB without holding it.
    void write(std::string_view line, const SpherePosition&) override {
        bytes += line.size();
        longest = std::max(longest, line.size());
    }
    std::size_t bytes = 0;
    // Together with the sum this shows whether the lines are equally long: if the sum is the
    // number of lines times this value, no line was shorter.
    std::size_t longest = 0;
};

// A request at and around both limits, its lengths reckoned by hand: everything but the name
// and the coordinates, and the shortest and the longest coordinates the band gives, signs and
// commas left out (the commas are in the fixed part).
struct LimitRow {
    const char* name;
    ResourceKind kind;
    DistanceBand band;
    PlacementMode mode;
    // The Z as typed, while the lengths below count it as written: "-2.50" is written -2.5 and
    // takes 4 characters, and "1e16" is written out in 17 digits.
    const char* z;
    std::size_t fixed;
    // In Really Far and 3D the shortest coordinates are 500, 500 and 100, which is 9 characters.
    // The longest are -4750500 twice and -10100, which is 22.
    std::size_t shortestCoordinates;
    std::size_t longestCoordinates;
};

// The head, three commas, ",Sphere,", ".dist," and "1,1,2,0,0,0,?" with CR LF: 55 bytes for a
// dust cloud of one per sphere and radius 1, one fewer for an asteroid.
constexpr std::size_t dustFixed = 23 + 1 + 2 + 8 + 6 + 15;

// Every band gives coordinates from one step unsigned to the largest magnitude with a minus.
const LimitRow limitRows[] = {
    {"ReallyFar3D", ResourceKind::Asteroid, DistanceBand::ReallyFar, PlacementMode::ThreeD, "0",
     dustFixed - 1, 3 + 3 + 3, 8 + 8 + 6},
    {"Far3D", ResourceKind::DustCloud, DistanceBand::Far, PlacementMode::ThreeD, "0", dustFixed,
     2 + 2 + 2, 7 + 7 + 5},
    {"Close3D", ResourceKind::DustCloud, DistanceBand::Close, PlacementMode::ThreeD, "0", dustFixed,
     2 + 2 + 2, 5 + 5 + 5},
    {"ReallyClose3D", ResourceKind::DustCloud, DistanceBand::ReallyClose, PlacementMode::ThreeD,
     "0", dustFixed, 2 + 2 + 2, 5 + 5 + 5},
    // Flat, the Z is the number text of the field, as long on every line.
    {"ReallyFarFlat", ResourceKind::DustCloud, DistanceBand::ReallyFar, PlacementMode::Flat,
     "-2.50", dustFixed, 3 + 3 + 4, 8 + 8 + 4},
    {"FarFlat", ResourceKind::Asteroid, DistanceBand::Far, PlacementMode::Flat, "0", dustFixed - 1,
     2 + 2 + 1, 7 + 7 + 1},
    {"CloseFlat", ResourceKind::DustCloud, DistanceBand::Close, PlacementMode::Flat, "1e16",
     dustFixed, 2 + 2 + 17, 5 + 5 + 17},
    {"ReallyCloseFlat", ResourceKind::DustCloud, DistanceBand::ReallyClose, PlacementMode::Flat,
     "-40", dustFixed, 2 + 2 + 3, 5 + 5 + 3},
};

// GoogleTest finds this by the type of its argument and prints the row's name in its messages;
// without it, it would print the bytes of the struct.
void PrintTo(const LimitRow& row, std::ostream* out) {
    *out << row.name;
}

// Builds requests whose line length is known in advance, so that the limits can be tried to the
// byte. The name is the one part that varies freely; kind, band, mode and Z come from the row.
class SizeLimitsAt : public ::testing::TestWithParam<LimitRow> {
protected:
    // The row's request with a name that makes its lines this long, shortest or longest.
    static GeneratorInputs inputsFor(std::size_t lineBytes, bool longest, const char* count) {
        const auto& row = GetParam();
        GeneratorInputs in;
        // The name fills what the fixed part and the coordinates leave. For the Close band in 3D
        // and a longest line of 400 bytes it gets 400 - 55 - 15, or 330 letters. The subtraction
        // is unsigned, so the line asked for must be longer than those two parts together.
        const std::size_t coordinates = longest ? row.longestCoordinates : row.shortestCoordinates;
        in.distributionName.assign(lineBytes - row.fixed - coordinates, 'N');
        // The fixed lengths in the table are reckoned for the digits 1, 1 and 2 of number per
        // sphere, radius and doubled radius. Another value here or for the radius would shift
        // every length.
        in.perSphere = "1";
        in.radius = "1";
        in.sphereCount = count;
        in.zCoordinate = row.z;
        in.mode = row.mode;
        return in;
    }
    static GenerationResult generate(const GeneratorInputs& in, ScriptedRandomSource& random) {
        return generateResourceText(GetParam().kind, GetParam().band, in, random);
    }
    using RefusedAt = std::pair<GeneratorInputs, Refusal>;
    // Each request gets a source of its own. A fatal failure leaves this helper but not the test
    // that called it, and the length of the name in the message tells which request it was.
    static void expectRefusedBeforeAnyDraw(std::span<const RefusedAt> cases) {
        for (const auto& [in, expected] : cases) {
            ScriptedRandomSource random;
            const auto result = generate(in, random);
            ASSERT_TRUE(std::holds_alternative<Refusal>(result)) << in.distributionName.size();
            EXPECT_EQ(std::get<Refusal>(result), expected) << in.distributionName.size();
            EXPECT_EQ(random.unitsTaken(), 0u);
        }
    }
    // Every magnitude at its largest and every sign a minus, or all smallest and plus: the
    // magnitudes come first, then the signs.
    static ScriptedRandomSource draws(bool longest) {
        // A single zero serves every draw: as a magnitude it gives the smallest, as a sign a plus.
        if (!longest) {
            return ScriptedRandomSource({0.0f});
        }
        const float l = largestUnitBelowOne;
        const float minus = unitForSign(2);
        // The script must be exactly as long as the draws of one line, four when flat and six in
        // 3D. With any other length, the second line would take a sign's unit for a magnitude and
        // the lines would no longer be equally long.
        return GetParam().mode == PlacementMode::Flat
                   ? ScriptedRandomSource({l, l, minus, minus})
                   : ScriptedRandomSource({l, l, l, minus, minus, minus});
    }
};

// The longest line the band can give is exactly at the limit: taken, and the longest draws
// make it. A byte more could pass it; once the shortest line passes it, every line would.
TEST_P(SizeLimitsAt, ALineOfTheLimitIsTakenAndOneByteMoreRefused) {
    {
        // Draws for the longest line, so the text reaches the limit itself and shows that the
        // lengths in the row are right, not just that the request is accepted.
        auto random = draws(true);
        const auto text = textOf(generate(inputsFor(maxLineBytes, true, "1"), random));
        EXPECT_EQ(text.size(), maxLineBytes);
    }
    {
        // The same request's shortest line.
        auto random = draws(false);
        const auto text = textOf(generate(inputsFor(maxLineBytes, true, "1"), random));
        const auto& row = GetParam();
        // The name is unchanged, so the difference is that of the coordinates alone: 13 bytes less
        // for Really Far in 3D, where 22 characters become 9.
        EXPECT_EQ(text.size(), maxLineBytes - row.longestCoordinates + row.shortestCoordinates);
    }
    // The flag in the refusal says whether every line is too long or just some could be. In the
    // second request the shortest line fits exactly and longer ones do not, so the flag is still
    // false; one more letter puts even the shortest over and makes it true.
    const RefusedAt refused[] = {
        {inputsFor(maxLineBytes + 1, true, "1"), LineTooLong{maxLineBytes, false}},
        {inputsFor(maxLineBytes, false, "1"), LineTooLong{maxLineBytes, false}},
        {inputsFor(maxLineBytes + 1, false, "1"), LineTooLong{maxLineBytes, true}},
    };
    expectRefusedBeforeAnyDraw(refused);
}

// 100,000 lines of 400 bytes are the 40 MB exactly.
TEST_P(SizeLimitsAt, TextOfTheLimitIsTakenAndOneByteALineMoreRefused) {
    // The limit divided by the largest count: 400 bytes a line.
    constexpr std::size_t lineBytes = maxTextBytes / 100'000;
    {
        auto random = draws(true);
        CountingSink sink;
        const auto in = inputsFor(lineBytes, true, "100000");
        ASSERT_FALSE(
            writeResourceText(GetParam().kind, GetParam().band, in, random, sink).has_value());
        // The limit itself is taken, not just what lies below it. With 100,000 lines and none
        // longer than 400 bytes, this sum is reached only if each line is the longest possible.
        EXPECT_EQ(sink.bytes, maxTextBytes);
        EXPECT_EQ(sink.longest, lineBytes);
    }
    // The fraction in the last count matters: 99750.5 is rounded up to 99,751 lines, which at 401
    // bytes are 40,000,151, over the limit by 151. A size reckoned from the unrounded count would
    // come out lower than what is written.
    const RefusedAt refused[] = {
        {inputsFor(lineBytes + 1, true, "100000"), TextTooLarge{maxTextBytes, false}},
        {inputsFor(lineBytes, false, "100000"), TextTooLarge{maxTextBytes, false}},
        {inputsFor(lineBytes + 1, false, "100000"), TextTooLarge{maxTextBytes, true}},
        // 99,751 lines of 401 bytes could pass the limit; 99,750 fit.
        {inputsFor(lineBytes + 1, true, "99750.5"), TextTooLarge{maxTextBytes, false}},
    };
    expectRefusedBeforeAnyDraw(refused);
    auto random = draws(true);
    CountingSink sink;
    // The same line length with half a sphere less: 99,750 lines of 401 bytes are 39,999,750 and
    // are taken.
    const auto in = inputsFor(lineBytes + 1, true, "99750");
    ASSERT_FALSE(writeResourceText(GetParam().kind, GetParam().band, in, random, sink).has_value());
    EXPECT_EQ(sink.bytes, 99'750 * (lineBytes + 1));
}

INSTANTIATE_TEST_SUITE_P(Bands, SizeLimitsAt, ::testing::ValuesIn(limitRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The requests that were refused though their text fits: 321 letters, 100,000 dust clouds
// Really Close in 3D (38.6 MB as the draws fall, 39.1 MB at most), and a name of 99,922
// letters in one line.
TEST(SizeLimits, TakeRequestsThatFitWhateverTheDraws) {
    GeneratorInputs in;
    in.distributionName.assign(321, 'N');
    in.perSphere = "1";
    in.radius = "1";
    in.sphereCount = "100000";
    in.zCoordinate = "0";
    in.mode = PlacementMode::ThreeD;
    // A fixed seed keeps the draws, and so the size of the text, the same on every run.
    SeededRandomSource random(7);
    CountingSink sink;
    ASSERT_FALSE(
        writeResourceText(ResourceKind::DustCloud, DistanceBand::ReallyClose, in, random, sink)
            .has_value());
    // 376 is the name's 321 letters and the 55 fixed bytes. The coordinates add 6 characters when
    // all are shortest and 15 when all are longest, so the sum lies between 38.2 and 39.1 million.
    EXPECT_GT(sink.bytes, 100'000u * (376 + 6));
    EXPECT_LE(sink.bytes, 100'000u * (376 + 15));

    // At most 99,922 + 55 + 15 bytes, or 99,992. The source simply goes on from the draws above,
    // as the bounds hold for any draws.
    in.distributionName.assign(99'922, 'N');
    in.sphereCount = "1";
    const auto text = textOf(
        generateResourceText(ResourceKind::DustCloud, DistanceBand::ReallyClose, in, random));
    EXPECT_GE(text.size(), 99'922u + 55 + 6);
    EXPECT_LE(text.size(), 99'922u + 55 + 15);
}

TEST(GenerateResourceLines, StreamsLinesTooLongForTheBox) {
    auto inputs = beltInputs(PlacementMode::ThreeD);
    // Twice the limit for a line of the joined text. Streaming must write it, since that limit is
    // not applied there.
    inputs.distributionName.assign(2 * maxLineBytes, 'b');
    inputs.sphereCount = "2";
    ScriptedRandomSource random;
    CollectingSink sink;
    ASSERT_FALSE(generateResourceLines(ResourceKind::Asteroid, DistanceBand::Far, inputs, random,
                                       sink, maxCountableSphereCount)
                     .has_value());
    // Fatal, because the first line is read by index next.
    ASSERT_EQ(sink.lines.size(), 2u);
    EXPECT_GT(sink.lines[0].size(), maxLineBytes);
}

TEST(GenerateResourceText, LargestDoublableRadiusIsAccepted) {
    auto inputs = beltInputs(PlacementMode::Flat);
    // Doubled this is 1.6e308, still below the largest double of about 1.8e308, whereas the 1e308
    // among the refusals is not.
    inputs.radius = "8e307";
    ScriptedRandomSource random;
    const auto text =
        textOf(generateResourceText(ResourceKind::Asteroid, DistanceBand::Close, inputs, random));
    EXPECT_TRUE(text.ends_with(",8e+307,1.6e+308,0,0,0,?\r\n")) << text;
}

TEST(GenerateResourceLines, StreamsEachLineWithItsPosition) {
    // Six units, the draws of one 3D line, so the second line takes the same ones again and must
    // come out the same.
    ScriptedRandomSource random({unitForDraw(100, 9500), unitForDraw(7, 9500),
                                 unitForDraw(951, 950), unitForSign(3), unitForSign(2),
                                 unitForSign(2)});
    auto inputs = beltInputs(PlacementMode::ThreeD);
    inputs.sphereCount = "2";
    CollectingSink sink;
    const auto refusal =
        generateResourceLines(ResourceKind::DustCloud, DistanceBand::Far, inputs, random, sink);
    ASSERT_FALSE(refusal.has_value());
    ASSERT_EQ(sink.lines.size(), 2u);
    // The second line is compared to show that nothing carries over from the first; the positions
    // are those of the first line.
    EXPECT_EQ(sink.lines[1],
              "Resources     DustCloud,5000,-350,-9510,Sphere,belt.dist,20,1500,3000,0,0,0,?\r\n");
    // The sink gets the numbers with their signs, the same ones the line shows, so it can use a
    // position without parsing the text.
    EXPECT_EQ(sink.positions[0].x, 5000);
    EXPECT_EQ(sink.positions[0].y, -350);
    EXPECT_EQ(sink.positions[0].z, -9510);
}

TEST(GenerateResourceLines, FlatPositionsUseTheTypedZ) {
    // Zero gives the smallest magnitude and a plus sign, which is 500 for X in this band.
    ScriptedRandomSource random({0.0f});
    auto inputs = beltInputs(PlacementMode::Flat);
    inputs.zCoordinate = "-2.5";
    CollectingSink sink;
    ASSERT_FALSE(
        generateResourceLines(ResourceKind::Asteroid, DistanceBand::ReallyFar, inputs, random, sink)
            .has_value());
    ASSERT_EQ(sink.positions.size(), 1u);
    EXPECT_EQ(sink.positions[0].x, 500);
    // In flat mode the position carries the typed Z with its fraction, not a drawn one.
    EXPECT_EQ(sink.positions[0].z, -2.5);
}

// The largest values a refusal names are taken.
TEST(GenerateResourceLines, TakesTheLargestNumbersThatRefusalsName) {
    auto inputs = beltInputs(PlacementMode::Flat);
    // Half the largest double, written out and read back without loss. Doubled it is exactly the
    // largest double and still finite, so it is the last radius that can be taken.
    inputs.radius = numberText(std::numeric_limits<double>::max() / 2);
    inputs.zCoordinate = "-1.7976931348623157e308";
    inputs.perSphere = "1.7976931348623157e308";
    ScriptedRandomSource random;
    CollectingSink sink;
    EXPECT_FALSE(
        generateResourceLines(ResourceKind::Asteroid, DistanceBand::Far, inputs, random, sink)
            .has_value());
    EXPECT_EQ(sink.lines.size(), 1u);
    // The refusal must name the limit the caller passed, not the default one that the joined text
    // names for the same count.
    inputs.sphereCount = "1e400";
    const auto refusal = generateResourceLines(ResourceKind::Asteroid, DistanceBand::Far, inputs,
                                               random, sink, maxCountableSphereCount);
    ASSERT_TRUE(refusal.has_value());
    const Refusal expected = NumberTooLarge{NumericField::SphereCount, maxCountableSphereCount};
    EXPECT_EQ(*refusal, expected);
}

TEST(GenerateResourceLines, ACallerMayRaiseTheLimitUpToCountableCounts) {
    auto inputs = beltInputs(PlacementMode::Flat);
    // This is 2 to the power of 53, the point from which a double can no longer hold every whole
    // number: adding one to it gives the same value again, so a count kept in doubles would stand
    // still.
    inputs.sphereCount = "9007199254740992";
    ScriptedRandomSource random;
    CollectingSink sink;
    const auto refusal = generateResourceLines(ResourceKind::Asteroid, DistanceBand::Far, inputs,
                                               random, sink, maxCountableSphereCount);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(*refusal, Refusal{TooManySpheres{maxCountableSphereCount}});
    EXPECT_TRUE(sink.lines.empty());

    // One above the default limit, which the raised limit lets through. The refused request left
    // the sink empty, so the 100,001 lines are all from this one.
    inputs.sphereCount = "100001";
    EXPECT_FALSE(generateResourceLines(ResourceKind::Asteroid, DistanceBand::Far, inputs, random,
                                       sink, maxCountableSphereCount)
                     .has_value());
    EXPECT_EQ(sink.lines.size(), 100001u);
}

// Uses the real clock source, so the places differ from run to run and only their being distinct
// can be checked. Fifty lines alike in their tails can differ in their coordinates alone.
TEST(GenerateResourceText, TheClockSourceGivesEveryLineItsOwnPlace) {
    ClockRandomSource random;
    auto inputs = beltInputs(PlacementMode::ThreeD);
    inputs.sphereCount = "50";
    const auto lines = linesOf(textOf(
        generateResourceText(ResourceKind::Asteroid, DistanceBand::ReallyFar, inputs, random)));
    ASSERT_EQ(lines.size(), 50u);
    // A set drops repeats, so it is as large as the list only when no two lines are the same.
    const std::set<std::string> distinct(lines.begin(), lines.end());
    EXPECT_EQ(distinct.size(), lines.size());
}

} // namespace

namespace {

// The seeded generator's unit values handed out through the virtual calls, so that generation
// takes its general way: the lines must be those of the seeded source's own way.
class RelayedSource final : public RandomSource {
public:
    explicit RelayedSource(std::uint64_t seed) : m_inner(seed) {}
    // Does nothing, so that the reseed before each draw leaves the sequence running on from the
    // seed; restarting here would give every draw the same unit.
    void reseedFromClock() override {}
    float nextUnit() override { return m_inner.nextUnit(); }

private:
    // A generator of its own, started from the seed given, so it does not share draws with the
    // source it is compared with.
    SeededRandomSource m_inner;
};

struct OwnWayCase {
    DistanceBand band;
    PlacementMode mode;
};

class TheSourcesOwnWay : public ::testing::TestWithParam<OwnWayCase> {};

// Runs the same request through both ways from equal seeds and compares the whole texts, so one
// draw too many or too few in either shifts everything after it and fails.
TEST_P(TheSourcesOwnWay, WritesTheLinesOfTheGeneralWay) {
    const auto& c = GetParam();
    auto inputs = beltInputs(c.mode);
    inputs.sphereCount = "20000";
    // A Z with a fraction and a minus, written on the flat lines; the 3D cases read it but draw
    // their own.
    inputs.zCoordinate = "-12.75";
    SeededRandomSource own(2026);
    RelayedSource relayed(2026);
    const auto ownText = textOf(generateResourceText(ResourceKind::DustCloud, c.band, inputs, own));
    const auto relayedText =
        textOf(generateResourceText(ResourceKind::DustCloud, c.band, inputs, relayed));
    // Keeps two refused requests from passing as equal, since both texts would then be empty.
    ASSERT_EQ(linesOf(ownText).size(), 20000u);
    EXPECT_EQ(ownText, relayedText);
}

// Every band in both modes, eight cases, because the ranges, steps and number of draws differ
// between them.
INSTANTIATE_TEST_SUITE_P(
    Table, TheSourcesOwnWay,
    ::testing::Values(OwnWayCase{DistanceBand::ReallyFar, PlacementMode::ThreeD},
                      OwnWayCase{DistanceBand::ReallyFar, PlacementMode::Flat},
                      OwnWayCase{DistanceBand::Far, PlacementMode::ThreeD},
                      OwnWayCase{DistanceBand::Far, PlacementMode::Flat},
                      OwnWayCase{DistanceBand::Close, PlacementMode::ThreeD},
                      OwnWayCase{DistanceBand::Close, PlacementMode::Flat},
                      OwnWayCase{DistanceBand::ReallyClose, PlacementMode::ThreeD},
                      OwnWayCase{DistanceBand::ReallyClose, PlacementMode::Flat}));

} // namespace

namespace {

// Every draw of every band, each coordinate written as the digits of draw times factor and the
// band's zeros: the text of each draw is worked out once, so each must be checked once.
TEST(EveryDraw, IsWrittenAsItsDigitsAndZeros) {
    // How a band writes a draw: its range, the factor it is multiplied by and the zeros that
    // follow. In Really Far, draw 3400 becomes 17000 and then "00", which reads 1700000.
    struct Row {
        DistanceBand band;
        int xyRange, xyFactor;
        const char* xyZeros;
        int zRange;
        const char* zZeros;
    };
    const Row rows[] = {{DistanceBand::ReallyFar, 9500, 5, "00", 100, "00"},
                        {DistanceBand::Far, 9500, 5, "0", 950, "0"},
                        {DistanceBand::Close, 950, 1, "0", 950, "0"},
                        {DistanceBand::ReallyClose, 100, 1, "0", 100, "0"}};
    for (const Row& row : rows) {
        // Draws run from 1 to one above the range, so a range of 9500 has 9501 of them, and one
        // line is written for each.
        const int draws = row.xyRange + 1;
        std::vector<float> units;
        std::vector<std::string> expected;
        for (int d = 1; d <= draws; ++d) {
            // Y runs down while X runs up; Z goes round its own range. Signs take turns.
            const int y = draws + 1 - d;
            const int z = (d - 1) % (row.zRange + 1) + 1;
            const int sign = d % 2 == 0 ? 2 : 1;
            // Magnitudes in the order X, Y, Z, then signs in the order X, Z, Y. Z always gets the
            // opposite sign of the other two, so a sign given to the wrong axis would show.
            units.insert(units.end(), {unitForDraw(d, row.xyRange), unitForDraw(y, row.xyRange),
                                       unitForDraw(z, row.zRange), unitForSign(sign),
                                       unitForSign(sign == 2 ? 1 : 2), unitForSign(sign)});
            const std::string minus = sign == 2 ? "-" : "";
            const std::string zMinus = sign == 2 ? "" : "-";
            // For the Close band and d = 2, X draws 2, Y draws 950 and Z draws 2, with minus,
            // minus and plus: the line must read -20,-9500,20.
            expected.push_back(minus + std::to_string(d * row.xyFactor) + row.xyZeros + "," +
                               minus + std::to_string(y * row.xyFactor) + row.xyZeros + "," +
                               zMinus + std::to_string(z) + row.zZeros);
        }
        ScriptedRandomSource random(units);
        auto inputs = beltInputs(PlacementMode::ThreeD);
        // As many lines as draws, so the script of six units a line is used up exactly once and
        // never begins again.
        inputs.sphereCount = std::to_string(draws);
        const auto lines =
            linesOf(textOf(generateResourceText(ResourceKind::Asteroid, row.band, inputs, random)));
        // Fatal, since both lists are read by the same index below.
        ASSERT_EQ(lines.size(), expected.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            ASSERT_EQ(coordinatesOf(lines[i]), expected[i]) << "line " << i + 1;
        }
    }
}

} // namespace

namespace {

// The window's text handed over line by line: the same lines as the joined text, and the same
// refusals, before anything is written.
TEST(WriteResourceText, GivesTheJoinedTextsLinesAndRefusals) {
    // Three requests: one accepted, one with a sphere too many and one whose name alone is as long
    // as a whole line may be. They share everything else, so each refusal has one cause.
    auto sound = beltInputs(PlacementMode::Flat);
    sound.sphereCount = "2000";
    auto tooMany = sound;
    tooMany.sphereCount = "100001";
    auto tooLong = sound;
    tooLong.distributionName = std::string(maxLineBytes, 'b');
    for (const GeneratorInputs& inputs : {sound, tooMany, tooLong}) {
        // Two sources from one seed, as each way draws for itself; the lines can only agree if
        // both take the same draws in the same order.
        SeededRandomSource joinedSource(5), linesSource(5);
        const auto joined =
            generateResourceText(ResourceKind::Asteroid, DistanceBand::Close, inputs, joinedSource);
        CollectingSink sink;
        const auto refusal = writeResourceText(ResourceKind::Asteroid, DistanceBand::Close, inputs,
                                               linesSource, sink);
        // The joined text decides which outcome the sink's way must match, so the test holds
        // whichever request is refused.
        if (const auto* text = std::get_if<std::string>(&joined)) {
            ASSERT_FALSE(refusal.has_value());
            std::string lines;
            for (const auto& line : sink.lines) {
                lines += line;
            }
            EXPECT_EQ(lines, *text);
            // The sink is told of the start once for the whole text, not once a line.
            EXPECT_EQ(sink.begun, 1);
        } else {
            ASSERT_TRUE(refusal.has_value());
            EXPECT_EQ(*refusal, std::get<Refusal>(joined));
            EXPECT_TRUE(sink.lines.empty());
            // After a refusal the start was never announced either, so an output that is cleared
            // at that moment keeps what it showed.
            EXPECT_EQ(sink.begun, 0);
        }
    }
}

} // namespace
