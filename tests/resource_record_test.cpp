/*
 * Checks the reader of resource lines in two ways. First, a table feeds it single lines, mostly
 * one good line with a field swapped, and compares whether a record comes out and which findings
 * are listed, turned into text so that a failure shows names. Then lines generated from seeded
 * random numbers are read back, compared with the inputs and the positions the sink collected, and
 * rendered again. The reader gets a line without its line end, which is passed beside it as a
 * LineEnd value.
 */
#include "collecting_sink.h"
#include "talvane/generator.h"
#include "talvane/numbers.h"
#include "talvane/random_source.h"
#include "talvane/resource_record.h"

#include <array>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace talvane;
using talvane::testing::CollectingSink;

// Indexed by the variant's index(), so the names must stand in the order of Finding's
// alternatives. A name too many does not compile; one too few leaves a null pointer at the end,
// which namesOf() would make a string from.
constexpr std::array<const char*, std::variant_size_v<Finding>> findingNames{
    "OverlongLine",
    "ControlCharacter",
    "WrongFieldCount",
    "WrongHead",
    "FieldNotNumber",
    "TwiceRadiusMismatch",
    "ShapeNotSphere",
    "DistributionWithoutDist",
    "DistributionDoubleDist",
    "UnknownRegenerationFlag",
    "FlagDisagreesWithRate",
    "RateNotWhole",
    "LfLineEnd",
    "NoFinalLineBreak",
    "RepeatedLine",
    "SphereOverlap"};

std::vector<std::string> namesOf(const std::vector<Finding>& findings) {
    std::vector<std::string> names;
    for (const Finding& f : findings) {
        names.emplace_back(findingNames[f.index()]);
        if (const auto* number = std::get_if<FieldNotNumber>(&f)) {
            names.back() += ':';
            // This number counts from 0, while worked() counts from 1: emptying its field 3 gives
            // "FieldNotNumber:2".
            names.back() += std::to_string(static_cast<int>(number->field));
        }
    }
    return names;
}

// The worked line with one field replaced (fields counted from 1), or appended text.
std::string worked(std::size_t field = 0, std::string value = {}) {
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
    // Field 0 means no replacement; otherwise the number must be 1 to 13, as nothing checks it. A
    // value that holds a comma adds a field: "1,5" as field 8 makes 14 of them.
    if (field > 0) {
        fields[field - 1] = std::move(value);
    }
    std::string line;
    for (const auto& f : fields) {
        // An empty line marks the start and gets no comma, so the first field must not be empty.
        line += (line.empty() ? "" : ",") + f;
    }
    return line;
}

// One row of the table. The name becomes part of the test's name, so it must be unique and hold
// only letters and digits.
struct FindingCase {
    const char* name;
    std::string text;
    LineEnd end;
    // Whether a record comes out. Findings alone do not prevent that: a wrong shape still reads,
    // while a wrong head, field count or number does not.
    bool reads;
    // Compared as whole lists, so the order of the findings counts as well as their number.
    std::vector<std::string> findings;
};

class ReadResourceLine : public ::testing::TestWithParam<FindingCase> {};

TEST_P(ReadResourceLine, FindsExactlyTheFaults) {
    const auto reading = readResourceLine(GetParam().text, GetParam().end);
    EXPECT_EQ(reading.record.has_value(), GetParam().reads);
    EXPECT_EQ(namesOf(reading.findings), GetParam().findings);
}

constexpr auto crlf = LineEnd::CrLf;
// Fields by number, as FieldNotNumber names them.
const std::string x = "FieldNotNumber:1", y = "FieldNotNumber:2", perSphere = "FieldNotNumber:6",
                  radius = "FieldNotNumber:7", twice = "FieldNotNumber:8";

// A wrong field count keeps the number checks from being reported, but not those of the head or
// the line end. In SeveralAtOnce the first 40 characters end in "Spher", so with ",Cube" there are
// 6 fields, and the "x" in field 2 gives no finding. The Nul case passes the length 10, since the
// string would otherwise stop at the zero byte. TwiceOtherForm shows that twice the radius is
// compared by value: "3e3" matches 1500.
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
        FindingCase{"SeveralAtOnce",
                    worked(2, "x").substr(0, 40) + ",Cube",
                    LineEnd::None,
                    false,
                    {"WrongFieldCount", "NoFinalLineBreak"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RegenerationRate, WholeNumbersFromZeroToSeven) {
    for (const char* rate : {"0", "7", "3.0", " 3", "-0"}) {
        EXPECT_TRUE(isWholeRegenerationRate(rate)) << rate;
    }
    // A lone "?" is no whole rate here, although the worked line ends in one and gets no finding
    // for it.
    for (const char* rate : {"8", "-1", "2.5", "", "?", "  ", "1,5", "three"}) {
        EXPECT_FALSE(isWholeRegenerationRate(rate)) << rate;
    }
}

// Every line the generator writes reads back to the values it was made from, and renders
// back to the same bytes.
TEST(RoundTrip, GeneratedLinesReadBackToTheirValues) {
    const std::array kinds{ResourceKind::Asteroid, ResourceKind::DustCloud};
    const std::array bands{DistanceBand::ReallyFar, DistanceBand::Far, DistanceBand::Close,
                           DistanceBand::ReallyClose};
    // None of these holds a comma, which would split the name into two fields. "belt.dist" is
    // there because the ending is added regardless, giving "belt.dist.dist".
    const std::array<const char*, 8> names{
        "belt", "", " ", "two words", ".dist", "belt.dist", "Ceintur\xC3\xA9", "?"};
    const std::array<const char*, 5> rates{"", "3", "  ", "?", "7.5"};
    const std::array<const char*, 4> radii{"1500", "0.5", "-250", "1e-7"};
    const std::array<const char*, 3> flatZs{"0", "-40.50", "1e300"};
    std::size_t checked = 0;
    std::uint64_t seed = 1;
    for (const auto kind : kinds) {
        for (const auto band : bands) {
            for (const auto mode : {PlacementMode::Flat, PlacementMode::ThreeD}) {
                for (const char* name : names) {
                    for (const char* rate : rates) {
                        // Radius, flat Z and random numbers all follow from the same seed, which
                        // goes up only below. As 4 and 3 share no factor, any 12 seeds in a row
                        // meet every pair of radius and flat Z.
                        const char* r = radii[seed % radii.size()];
                        GeneratorInputs inputs{name, "20", "6", r, rate, flatZs[seed % 3], mode};
                        SeededRandomSource random(seed++);
                        CollectingSink sink;
                        ASSERT_FALSE(generateResourceLines(kind, band, inputs, random, sink));
                        // Entry i of the sink's lines and entry i of its positions belong
                        // together.
                        for (std::size_t i = 0; i < sink.lines.size(); ++i) {
                            const std::string& line = sink.lines[i];
                            ASSERT_TRUE(line.ends_with("\r\n"));
                            const auto reading = readResourceLine(
                                std::string_view(line).substr(0, line.size() - 2), LineEnd::CrLf);
                            ASSERT_TRUE(reading.record) << line;
                            const ResourceRecord& got = *reading.record;
                            EXPECT_EQ(got.kind, kind);
                            // Compared without tolerance: the written digits must give back
                            // exactly the same value.
                            EXPECT_EQ(got.position.x, sink.positions[i].x) << line;
                            EXPECT_EQ(got.position.y, sink.positions[i].y) << line;
                            EXPECT_EQ(got.position.z, sink.positions[i].z) << line;
                            EXPECT_EQ(got.perSphere, 20);
                            EXPECT_EQ(got.radius, *parseNumber(r));
                            EXPECT_EQ(got.distributionFile, std::string(name) + ".dist");
                            // Only an empty rate means no regeneration. Two spaces count as a
                            // rate, so they give "2048" and come back unchanged.
                            EXPECT_EQ(got.regenerationFlag, *rate ? "2048" : "0");
                            EXPECT_EQ(got.regenerationRate, *rate ? rate : "?");
                            EXPECT_EQ(renderLine(toResourceLine(got)), line);
                            ++checked;
                        }
                    }
                }
            }
        }
    }
    // Shows that the inner loop really ran, as empty sinks would pass every check above: 2 kinds,
    // 4 bands, 2 modes, 8 names and 5 rates make 640 calls, at 6 lines each 3840.
    EXPECT_EQ(checked, 2u * 4 * 2 * names.size() * rates.size() * 6);
}

} // namespace
