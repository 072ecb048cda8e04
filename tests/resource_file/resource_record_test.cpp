/*
 * Checks how one resource line becomes a record with findings, and that what the generator writes
 * can be read back. worked() supplies a sound line with one field changed, readResourceLine judges
 * it, and namesOf turns the findings into names a table can list. The file-end cases go through
 * ResourceReader instead, which picks the resource lines out of a text and knows their numbers.
 * The last tests start from values: lines are rendered or generated from a seeded source, read
 * back and compared with what they were made of.
 */
#include "collecting_sink.h"
#include "pass_findings.h"
#include "talvane/generator.h"
#include "talvane/numbers.h"
#include "talvane/random_source.h"
#include "talvane/resource_reader.h"
#include "talvane/resource_record.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace talvane;
using talvane::testing::CollectingSink;

// Gives one name for each finding, in the same order. kindNames is looked up by the variant's
// index, so its entries must stand in the order of Finding's alternatives.
std::vector<std::string> namesOf(const std::vector<Finding>& findings) {
    std::vector<std::string> names;
    for (const Finding& f : findings) {
        names.emplace_back(talvane::test::kindNames[f.index()]);
        // For this kind and the next the field's number is added, so that a case also fixes which
        // field is at fault: a bad x comes out as FieldNotNumber:1.
        if (const auto* number = std::get_if<FieldNotNumber>(&f)) {
            names.back() += ':';
            names.back() += std::to_string(static_cast<int>(number->field));
        }
        if (const auto* far = std::get_if<CoordinateBeyondWholeUnits>(&f)) {
            names.back() += ':';
            names.back() += std::to_string(static_cast<int>(far->field));
        }
    }
    return names;
}

// The worked line with one field replaced (fields counted from 1), or appended text.
std::string worked(std::size_t field = 0, std::string value = {}) {
    // Field 0 leaves the line as it is, and 13 is the highest number allowed, one for each entry
    // here. The result has no line end, because readResourceLine is told of that separately.
    std::vector<std::string> fields{"Resources     Asteroid",
                                    "-6000",
                                    "1700000",
                                    "0",
                                    "Sphere",
                                    "belt.dist",
                                    "20",
                                    "1500",
                                    "3000",
                                    "0",
                                    "0",
                                    "0",
                                    "?"};
    if (field > 0) {
        // The fields are joined as they are, so a comma within the value adds a field: worked(8,
        // "1,5") has 14.
        fields[field - 1] = std::move(value);
    }
    std::string line;
    for (const auto& f : fields) {
        line += (line.empty() ? "" : ",") + f;
    }
    return line;
}

struct FindingCase {
    const char* name;
    std::string text;
    LineEnd end;
    // Whether a record is expected. A line can have findings and still read, as one that ends with
    // LF alone does.
    bool reads;
    // Names as namesOf gives them; their order is compared too.
    std::vector<std::string> findings;
};

class ReadResourceLine : public ::testing::TestWithParam<FindingCase> {};

TEST_P(ReadResourceLine, FindsExactlyTheFaults) {
    const auto reading = readResourceLine(GetParam().text, GetParam().end);
    EXPECT_EQ(reading.record.has_value(), GetParam().reads);
    EXPECT_EQ(namesOf(reading.findings), GetParam().findings);
}

// The right line end, so a case that uses it gets no finding from the end of the line.
constexpr auto crlf = LineEnd::CrLf;
// Fields by number, as FieldNotNumber names them.
const std::string x = "FieldNotNumber:1", y = "FieldNotNumber:2", perSphere = "FieldNotNumber:6",
                  radius = "FieldNotNumber:7", twice = "FieldNotNumber:8";
// These numbers count from 0 at the head, so x is 1 here but field 2 for worked().
const std::string farX = "CoordinateBeyondWholeUnits:1", farY = "CoordinateBeyondWholeUnits:2",
                  farZ = "CoordinateBeyondWholeUnits:3";

// A wrong number of fields keeps the single numbers from being judged: SeveralAtOnce has a letter
// for x and gets no FieldNotNumber. The head is judged all the same. Without a line end, a line
// that reads gets NoFinalLineBreak and one that does not gets CutOffLine. Twice the radius is
// compared as a number, so 3e3 fits 1500 and 3001 does not. Nul gives its length, 10, because a
// string made from the literal alone would stop at the zero byte.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadResourceLine,
    ::testing::Values(
        FindingCase{"Worked", worked(), crlf, true, {}},
        FindingCase{"DustCloud", worked(1, "Resources     DustCloud"), crlf, true, {}},
        FindingCase{"LfOnly", worked(), LineEnd::Lf, true, {"LfLineEnd"}},
        FindingCase{"NoLineEnd", worked(), LineEnd::None, true, {"NoFinalLineBreak"}},
        FindingCase{"FourSpaces", worked(1, "Resources    Asteroid"), crlf, false, {"WrongHead"}},
        FindingCase{"UnknownKind", worked(1, "Resources     Planet"), crlf, false, {"WrongHead"}},
        FindingCase{"HeadAlone", "Resources", crlf, false, {"WrongFieldCount", "WrongHead"}},
        FindingCase{"CommaInName", worked(6, "a,b.dist"), crlf, false, {"WrongFieldCount"}},
        FindingCase{"DecimalComma", worked(8, "1,5"), crlf, false, {"WrongFieldCount"}},
        FindingCase{"FieldMissing",
                    worked().substr(0, worked().rfind(',')),
                    crlf,
                    false,
                    {"WrongFieldCount"}},
        FindingCase{"Letters", worked(2, "12a"), crlf, false, {x}},
        FindingCase{"EmptyNumber", worked(3, ""), crlf, false, {y}},
        FindingCase{"Infinity", worked(7, "inf"), crlf, false, {perSphere}},
        FindingCase{"TooLarge", worked(8, "1e999"), crlf, false, {radius}},
        FindingCase{"TwiceNotANumber", worked(9, "x"), crlf, false, {twice}},
        FindingCase{"NumberFormsRead", worked(2, " +1e3 "), crlf, true, {}},
        FindingCase{
            "Nul", worked(6, std::string("be\0lt.dist", 10)), crlf, true, {"ControlCharacter"}},
        FindingCase{"Tab",
                    worked(13, "\t?"),
                    crlf,
                    true,
                    {"ControlCharacter", "FlagDisagreesWithRate", "RateNotWhole"}},
        FindingCase{"TwiceWrong", worked(9, "3001"), crlf, true, {"TwiceRadiusMismatch"}},
        FindingCase{"TwiceOtherForm", worked(9, "3e3"), crlf, true, {}},
        FindingCase{"Cube", worked(5, "Cube"), crlf, true, {"ShapeNotSphere"}},
        FindingCase{"NoDist", worked(6, "belt"), crlf, true, {"DistributionWithoutDist"}},
        FindingCase{
            "DoubleDist", worked(6, "belt.dist.dist"), crlf, true, {"DistributionDoubleDist"}},
        FindingCase{"EmptyName", worked(6, ".dist"), crlf, true, {}},
        FindingCase{"FlagFive", worked(12, "5"), crlf, true, {"UnknownRegenerationFlag"}},
        FindingCase{"ZeroWithRate", worked(13, "3"), crlf, true, {"FlagDisagreesWithRate"}},
        FindingCase{
            "RegeneratesWithoutRate", worked(12, "2048"), crlf, true, {"FlagDisagreesWithRate"}},
        FindingCase{"RateEight",
                    worked(12, "2048").substr(0, worked().size() + 3) + "8",
                    crlf,
                    true,
                    {"RateNotWhole"}},
        // A last line without its line end whose fields do not read was cut off mid-write.
        FindingCase{"SeveralAtOnce",
                    worked(2, "x").substr(0, 40) + ",Cube",
                    LineEnd::None,
                    false,
                    {"WrongFieldCount", "CutOffLine"}},
        FindingCase{"CutOffInAField",
                    worked().substr(0, worked().find("1500") + 2),
                    LineEnd::None,
                    false,
                    {"WrongFieldCount", "CutOffLine"}},
        FindingCase{"CutOffInTheHead",
                    "Resources     Aster",
                    LineEnd::None,
                    false,
                    {"WrongFieldCount", "WrongHead", "CutOffLine"}},
        FindingCase{
            "UnreadLastNumber", worked(8, "15x"), LineEnd::None, false, {radius, "CutOffLine"}},
        FindingCase{"CutOffWithItsLineEndIsNoCut",
                    worked().substr(0, 40),
                    crlf,
                    false,
                    {"WrongFieldCount"}},
        // Coordinates 2^53 or more from 0 read, but lose whole units.
        FindingCase{"XJustBelowTwoToThe53", worked(2, "9007199254740991"), crlf, true, {}},
        FindingCase{"XAtTwoToThe53", worked(2, "9007199254740992"), crlf, true, {farX}},
        FindingCase{"YBeyondBelowZero", worked(3, "-1e18"), crlf, true, {farY}},
        FindingCase{"ZAtTheLargestDouble", worked(4, "1.7976931348623157e308"), crlf, true, {farZ}},
        FindingCase{
            "EveryCoordinateFar",
            "Resources     Asteroid,1e300,-1e300,1e16,Sphere,belt.dist,20,1500,3000,0,0,0,?",
            crlf,
            true,
            {farX, farY, farZ}},
        FindingCase{"AFarRadiusIsNoCoordinate",
                    "Resources     Asteroid,-6000,1700000,0,Sphere,belt.dist,20,1e16,2e16,0,0,0,?",
                    crlf,
                    true,
                    {}},
        FindingCase{"AFarCoordinateOnAnUnreadLine",
                    worked(2, "1e18").substr(0, 40),
                    crlf,
                    false,
                    {"WrongFieldCount"}}),
    [](const auto& info) { return std::string(info.param.name); });

// One finding and the number of its line in the text, where lines of other records count too.
struct Seen {
    std::uint64_t line;
    std::string finding;
    bool operator==(const Seen&) const = default;
};

// GoogleTest prints values through this operator, so a failed comparison shows "2: CutOffLine" and
// not raw bytes. It has to be in the namespace of Seen to be found.
std::ostream& operator<<(std::ostream& out, const Seen& seen) {
    return out << seen.line << ": " << seen.finding;
}

struct FileEndCase {
    const char* name;
    std::string text;
    std::vector<Seen> findings;
    // How many lines the reader gives, a last line cut off within the word Resources among them.
    std::uint64_t resourceLines;
};

class ReadFileEnd : public ::testing::TestWithParam<FileEndCase> {};

// What a killed write leaves at the end of a file is an error of the line it cut, not another
// record of the game passed over.
TEST_P(ReadFileEnd, ACutOffLastLineIsAnError) {
    std::istringstream in(GetParam().text);
    ResourceReader reader(in);
    std::vector<Seen> seen;
    std::uint64_t resourceLines = 0;
    // next() passes over other records without a finding, but line().number still counts them: in
    // LetterBeforeTheLastLine the first line given is number 2.
    while (reader.next()) {
        ++resourceLines;
        for (const std::string& name : namesOf(reader.reading().findings)) {
            seen.push_back({reader.line().number, name});
        }
    }
    EXPECT_EQ(seen, GetParam().findings);
    EXPECT_EQ(resourceLines, GetParam().resourceLines);
}

const std::string good = worked() + "\r\n";

// A last line without its line end is taken as cut off when it is a beginning of the word
// Resources, as R, Res and Resource are. Rings and Re,1 are not, and R followed by CR LF was
// written to its end, so these pass as other records. InTheFields keeps 30 characters, which end
// with the 1 of 1700000: three fields, so the field count is wrong as well.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadFileEnd,
    ::testing::Values(
        FileEndCase{"OneLetter", good + "R", {{2, "CutOffLine"}}, 2},
        FileEndCase{"AllButTheLastLetter", good + "Resource", {{2, "CutOffLine"}}, 2},
        FileEndCase{"AloneInTheFile", "Res", {{1, "CutOffLine"}}, 1},
        FileEndCase{"InTheFields",
                    good + worked().substr(0, 30),
                    {{2, "WrongFieldCount"}, {2, "CutOffLine"}},
                    2},
        FileEndCase{"SoundLastLine", good + worked(), {{2, "NoFinalLineBreak"}}, 2},
        FileEndCase{"LetterWithItsLineEnd", good + "R\r\n", {}, 1},
        FileEndCase{"LetterBeforeTheLastLine", "R\r\n" + worked(), {{2, "NoFinalLineBreak"}}, 1},
        FileEndCase{"AnotherRecord", good + "Rings", {}, 1},
        FileEndCase{"AnotherRecordAfterLetters", good + "Re,1", {}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// One rule for a rate: the digits 0 to 7 and nothing else, even texts that read as those
// numbers. Generation warns of the same rates (tests/cli/cli_test.sh runs them through both).
TEST(RegenerationRate, OnlyTheDigitsFromZeroToSeven) {
    for (const char* rate : {"0", "3", "7"}) {
        EXPECT_TRUE(isWholeRegenerationRate(rate)) << rate;
    }
    for (const char* rate : {"8", "-1", "2.5", "", "?", "  ", "1,5", "three", "3.0", " 3", "3 ",
                             "+3", "03", "3e0", "-0", "\t3"}) {
        EXPECT_FALSE(isWholeRegenerationRate(rate)) << rate;
    }
}

// A line the generator writes with a rate is read back with a RateNotWhole finding exactly when
// the rate breaks the rule, whatever number the text reads as.
TEST(RegenerationRate, CheckFindsWhatTheRuleRefuses) {
    // 0 and 7 keep the rule and the other eight break it, so both outcomes are tested.
    for (const char* rate : {"0", "7", "3.0", " 3", "+3", "03", "3e0", "-0", "8", "2.5"}) {
        ResourceLine line;
        line.x = line.y = line.z = "0";
        line.distributionName = "belt";
        line.perSphere = 20;
        line.radius = 1500;
        line.regenerationRate = rate;
        std::string text = renderLine(line);
        text.resize(text.size() - 2); // without its CR LF
        const auto reading = readResourceLine(text, LineEnd::CrLf);
        // Looks for this one kind, so that another finding on the line would not decide the
        // result.
        const bool found = std::ranges::any_of(reading.findings, [](const Finding& f) {
            return std::holds_alternative<RateNotWhole>(f);
        });
        EXPECT_EQ(found, !isWholeRegenerationRate(rate)) << '"' << rate << '"';
    }
}

// Every line the generator writes reads back to the values it was made from, and renders
// back to the same bytes.
TEST(RoundTrip, GeneratedLinesReadBackToTheirValues) {
    const std::array kinds{ResourceKind::Asteroid, ResourceKind::DustCloud};
    const std::array bands{DistanceBand::ReallyFar, DistanceBand::Far, DistanceBand::Close,
                           DistanceBand::ReallyClose};
    // An empty name gives the file .dist, and belt.dist gives belt.dist.dist. Findings are not
    // compared in this test, only that a record comes of the line and holds the name unchanged.
    const std::array<const char*, 8> names{
        "belt", "", " ", "two words", ".dist", "belt.dist", "Ceintur\xC3\xA9", "?"};
    const std::array<const char*, 5> rates{"", "3", "  ", "?", "7.5"};
    const std::array<const char*, 4> radii{"1500", "0.5", "-250", "1e-7"};
    const std::array<const char*, 3> flatZs{"0", "-40.50", "1e300"};
    std::size_t checked = 0;
    // The seed also picks the radius and the flat Z. It goes up by one with each run, and as 4 and
    // 3 share no factor, 12 runs in a row meet every pair of the two without further loops.
    std::uint64_t seed = 1;
    for (const auto kind : kinds) {
        for (const auto band : bands) {
            for (const auto mode : {PlacementMode::Flat, PlacementMode::ThreeD}) {
                for (const char* name : names) {
                    for (const char* rate : rates) {
                        // Seed 1 takes radius 0.5 and flat Z -40.50. The seed is raised only after
                        // both picks, so one number settles all that varies beside the loops.
                        const char* r = radii[seed % radii.size()];
                        GeneratorInputs inputs{name, "20", "6", r, rate, flatZs[seed % 3], mode};
                        SeededRandomSource random(seed++);
                        CollectingSink sink;
                        // None of these inputs may be refused, the negative radius and the blank
                        // rate included; a result that tests true would be a refusal.
                        ASSERT_FALSE(generateResourceLines(kind, band, inputs, random, sink));
                        for (std::size_t i = 0; i < sink.lines.size(); ++i) {
                            const std::string& line = sink.lines[i];
                            // Checked before two bytes are cut off below: the reading is told CrLf
                            // without seeing them, so a wrong end would go unnoticed there.
                            ASSERT_TRUE(line.ends_with("\r\n"));
                            const auto reading = readResourceLine(
                                std::string_view(line).substr(0, line.size() - 2), LineEnd::CrLf);
                            // Has to end the test when there is no record, since the next line
                            // dereferences it.
                            ASSERT_TRUE(reading.record) << line;
                            const ResourceRecord& got = *reading.record;
                            EXPECT_EQ(got.kind, kind);
                            // Compared without a tolerance: the digits written must be enough to
                            // give back the very double that the sink was handed.
                            EXPECT_EQ(got.position.x, sink.positions[i].x) << line;
                            EXPECT_EQ(got.position.y, sink.positions[i].y) << line;
                            EXPECT_EQ(got.position.z, sink.positions[i].z) << line;
                            EXPECT_EQ(got.perSphere, 20);
                            EXPECT_EQ(got.radius, *parseNumber(r));
                            EXPECT_EQ(got.distributionFile, std::string(name) + ".dist");
                            // *rate is the first character, so only the empty text counts as no
                            // rate and gives flag 0 with "?". Other texts, even two blanks or a
                            // "?" of their own, give flag 2048 and are kept as they stand.
                            EXPECT_EQ(got.regenerationFlag, *rate ? "2048" : "0");
                            EXPECT_EQ(got.regenerationRate, *rate ? rate : "?");
                            // The record must hold enough to write the line again byte for byte,
                            // its CR LF included.
                            EXPECT_EQ(renderLine(toResourceLine(got)), line);
                            ++checked;
                        }
                    }
                }
            }
        }
    }
    // The loops make 2 * 4 * 2 * 8 * 5 = 640 runs, and 6 lines from each make 3840. Without this
    // count a generator that gave no lines would pass, because the loop over them would check
    // nothing.
    EXPECT_EQ(checked, 2u * 4 * 2 * names.size() * rates.size() * 6);
}

} // namespace
