/*
 * Feeds word lists to parseCommandLine and compares what comes back, either a Command to run or an
 * exit code, together with the text written to standard error. The words go through parse, which
 * builds the argument array and captures the error text, and generationWith extends a shared set
 * of options that is accepted as it stands. Refusals are rows of one table, checked for exit code
 * and exact message. Accepted lines are unpacked in two steps, first to the Command and then to
 * the request type inside it, and their fields are compared.
 */
#include "talvane/cli/options.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace talvane;
using namespace talvane::cli;

// Complete enough to be accepted unchanged, so a refusal of this list plus a few words comes from
// the added words. A case that must lack one of these options spells out its own list instead,
// since generationWith can add but not remove.
const std::vector<std::string> generation{"--band",       "far", "--distribution", "belt",
                                          "--per-sphere", "20",  "--radius",       "1500",
                                          "--count",      "40"};

// Holds a Command when the words were accepted and an exit code when they were not.
struct Parsed {
    std::variant<Command, int> result;
    std::string errors;
};

// Parses words as the program would after its name, with what it says on standard error.
Parsed parse(std::vector<std::string> words) {
    // The name goes in before any pointer is taken: inserting later could move the strings and
    // leave the pointers in argv dangling.
    words.insert(words.begin(), "talvane-resgen-cli");
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    // Ends the array with a null pointer, as main receives it. The count passed below is
    // words.size(), which includes the program name but not this terminator: for {"check", "-",
    // "-"} it is 4, while argv has 5 entries.
    argv.push_back(nullptr);
    ::testing::internal::CaptureStderr();
    auto result = parseCommandLine(static_cast<int>(words.size()), argv.data());
    // Reading the captured text also ends the capture, so the next call of parse can start its
    // own.
    return {std::move(result), ::testing::internal::GetCapturedStderr()};
}

// Works on a copy, so the shared list stays the same for other tests. The added words come last,
// which lets them override: with "--count", "7" the list holds --count 40 and then --count 7, and
// 7 is the one that counts.
std::vector<std::string> generationWith(std::initializer_list<std::string> more) {
    std::vector<std::string> words = generation;
    words.insert(words.end(), more);
    return words;
}

// One row of the table: name becomes the last part of the test's name, so it must be unique and
// made of letters, digits or underscores, and message is the whole expected error text, final line
// break included.
struct RefusalCase {
    const char* name;
    std::vector<std::string> words;
    const char* message;
};

class RefusedCommandLineTest : public ::testing::TestWithParam<RefusalCase> {};

// Each refusal is a usage error with the one message a user meets, and nothing to run.
TEST_P(RefusedCommandLineTest, IsAUsageErrorInItsWords) {
    const Parsed parsed = parse(GetParam().words);
    // Stops here if the words were accepted, because std::get<int> below would throw on a Command.
    ASSERT_TRUE(std::holds_alternative<int>(parsed.result));
    EXPECT_EQ(std::get<int>(parsed.result), usageError);
    EXPECT_EQ(parsed.errors, GetParam().message);
}

// The seed row uses 18446744073709551616, which is 2^64 and so one past the largest 64-bit value.
// The "-1" rows expect a complaint about the range, which shows that a negative number is taken as
// the option's value and not as a following option. UnknownBand adds a second --band after the
// valid "far", so the later value is the one refused.
INSTANTIATE_TEST_SUITE_P(
    Options, RefusedCommandLineTest,
    ::testing::Values(
        // CLI11 would take the next option as the value and leave 5 over.
        RefusalCase{"OptionAsValue",
                    {"--radius", "--count", "5", "--band", "far", "--per-sphere", "3"},
                    "--radius needs a value, but is followed by the option --count.\n"},
        RefusalCase{"LastValueMissing", generationWith({"--seed"}), "--seed needs a value.\n"},
        RefusalCase{"SeedBeyondItsRange", generationWith({"--seed", "18446744073709551616"}),
                    "--seed must be a whole number from 0 to 18446744073709551615, not "
                    "\"18446744073709551616\".\n"},
        RefusalCase{
            "NeitherBandNorShape",
            {"--distribution", "belt", "--per-sphere", "20", "--radius", "15", "--count", "4"},
            "--band or --shape is required: a band really-far, far, close or "
            "really-close, or a shape ball, shell, ring or lane.\n"},
        RefusalCase{"RequiredFieldMissing",
                    {"--band", "far", "--per-sphere", "20", "--count", "4"},
                    "--radius is required\nRun with --help for more information.\n"},
        RefusalCase{"UnknownBand", generationWith({"--band", "nowhere"}),
                    "--band: must be close, far, really-close or really-far, not \"nowhere\"\n"
                    "Run with --help for more information.\n"},
        RefusalCase{"ForceWithoutAppend", generationWith({"--force"}),
                    "--force needs --append: it adds the lines even to a file that does not look "
                    "like a resource file.\n"},
        RefusalCase{"ClearOfWithoutGap", generationWith({"--clear-of", "a.res"}),
                    "--clear-of needs --min-gap: how far the new spheres keep from those of the "
                    "file.\n"},
        RefusalCase{"OutputAndAppend", generationWith({"--output", "a", "--append", "b"}),
                    "--output excludes --append\nRun with --help for more information.\n"},
        RefusalCase{"NegativeGap", generationWith({"--min-gap", "-1"}),
                    "--min-gap must be a number of 0 or more, not \"-1\".\n"},
        RefusalCase{"BandAndShape", generationWith({"--shape", "ball", "--outer", "5"}),
                    "--band and --shape both say where the spheres lie; give one of them: "
                    "--shape ball takes the band's place.\n"},
        RefusalCase{"SizeWithoutShape", generationWith({"--outer", "5"}),
                    "--outer needs --shape: it gives a size of a shape.\n"},
        RefusalCase{"StandardInputTwice",
                    {"check", "-", "-"},
                    "check names - more than once; standard input can be read only once.\n"},
        RefusalCase{"NegativeMostOverlaps",
                    {"check", "--max-overlaps", "-1", "a.res"},
                    "--max-overlaps must be a whole number from 0 to 18446744073709551615, not "
                    "\"-1\".\n"},
        RefusalCase{
            "EmptyPictureName", {"map", "a.res", "--svg", ""}, "--svg needs a file name.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GenerationRequestTest, HoldsTheTypedValues) {
    // The seed is the largest one accepted, one below the value refused in the table. It would not
    // survive a detour through a signed 64-bit integer or a double.
    const Parsed parsed =
        parse(generationWith({"--kind", "dustcloud", "--flat", "250", "--center", "80000,-20000,0",
                              "--seed", "18446744073709551615", "--min-gap", "5"}));
    ASSERT_TRUE(std::holds_alternative<Command>(parsed.result)) << parsed.errors;
    // A reference into parsed, which therefore has to be a named local that outlives it.
    const auto& o = std::get<CheckedRequest>(std::get<Command>(parsed.result));
    EXPECT_EQ(o.kind, ResourceKind::DustCloud);
    EXPECT_EQ(o.band, DistanceBand::Far);
    EXPECT_EQ(o.values.radius, 1500);
    EXPECT_EQ(o.values.sphereCount, 40);
    // Nothing names the mode on the command line: --flat selects it and also supplies the height.
    // The typed text is kept beside the number, as flatZText.
    EXPECT_EQ(o.values.mode, PlacementMode::Flat);
    EXPECT_EQ(o.values.zCoordinate, 250);
    EXPECT_EQ(o.flatZText, "250");
    ASSERT_TRUE(o.center);
    EXPECT_EQ(o.center->x, 80000);
    EXPECT_EQ(o.center->y, -20000);
    EXPECT_EQ(o.seed, 18446744073709551615u);
    EXPECT_EQ(o.minGap, 5);
    // An accepted command line leaves standard error empty.
    EXPECT_EQ(parsed.errors, "");
}

// A script may add to a common set of options: the last of each counts, and a kind may still be
// given by its old number.
TEST(GenerationRequestTest, TakesTheLastOfARepeatedOptionAndOldNumbers) {
    const Parsed parsed = parse(generationWith({"--count", "7", "--kind", "1", "--output", "-"}));
    ASSERT_TRUE(std::holds_alternative<Command>(parsed.result)) << parsed.errors;
    const auto& o = std::get<CheckedRequest>(std::get<Command>(parsed.result));
    EXPECT_EQ(o.values.sphereCount, 7);
    EXPECT_EQ(o.kind, ResourceKind::DustCloud);
    // - is standard output, where the lines go without --output anyway.
    EXPECT_FALSE(o.output);
    // Without --flat the mode is three-dimensional.
    EXPECT_EQ(o.values.mode, PlacementMode::ThreeD);
}

TEST(GenerationRequestTest, ReadsAShapeInsteadOfABand) {
    // Written out in full because the shared list contains --band, and a band together with
    // --shape is refused.
    const Parsed parsed =
        parse({"--distribution", "belt", "--per-sphere", "20", "--radius", "15", "--count", "4",
               "--shape", "ring", "--inner", "40000", "--outer", "60000", "--thickness", "2000"});
    ASSERT_TRUE(std::holds_alternative<Command>(parsed.result)) << parsed.errors;
    const auto& o = std::get<CheckedRequest>(std::get<Command>(parsed.result));
    ASSERT_TRUE(o.shape);
    EXPECT_EQ(o.shape->kind, ShapeKind::Ring);
    EXPECT_EQ(o.shape->inner, 40000);
    EXPECT_EQ(o.shape->outer, 60000);
    EXPECT_EQ(o.shape->thickness, 2000);
}

// The map the lines are added to is read once, under the lock they are added under: a
// --clear-of naming it, by any name, is dropped; another map stays.
TEST(GenerationRequestTest, DropsTheAppendedMapFromTheFilesKeptClearOf) {
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / "options_test_clear_of";
    // Clears what a run that stopped at the assertion below left behind; an existing link.res
    // would make create_hard_link throw.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string map = (folder / "map.res").string();
    const std::string other = (folder / "other.res").string();
    // The file has to exist before it can be linked to. The unnamed stream closes at the end of
    // the statement, leaving an empty file.
    std::ofstream(map) << "";
    std::ofstream(other) << "";
    const std::string link = (folder / "link.res").string();
    // A hard link is a second name for the same file, with nothing in the path to show it, so
    // comparing path texts or resolving symbolic links would not reveal that link.res is map.res.
    std::filesystem::create_hard_link(map, link);
    // --min-gap has to be there, since --clear-of without it is refused.
    const Parsed parsed = parse(generationWith(
        {"--min-gap", "5", "--append", map, "--clear-of", link, "--clear-of", other}));
    ASSERT_TRUE(std::holds_alternative<Command>(parsed.result)) << parsed.errors;
    const auto& o = std::get<CheckedRequest>(std::get<Command>(parsed.result));
    EXPECT_EQ(o.clearOf, std::vector<std::string>{other});
    std::filesystem::remove_all(folder);
}

TEST(SubcommandRequestTest, CheckAndMapTakeTheirFiles) {
    // Zero is the lowest limit accepted, next to the -1 refused in the table. The files keep the
    // order they were typed in.
    const Parsed check = parse({"check", "--max-overlaps", "0", "a.res", "b.res"});
    ASSERT_TRUE(std::holds_alternative<Command>(check.result)) << check.errors;
    const auto& c = std::get<CheckOptions>(std::get<Command>(check.result));
    EXPECT_EQ(c.files, (std::vector<std::string>{"a.res", "b.res"}));
    EXPECT_EQ(c.maxOverlaps, 0u);

    // The leading word decides which alternative the Command holds, and none of the generation
    // options is required here.
    const Parsed map = parse({"map", "a.res", "--svg", "m.svg"});
    ASSERT_TRUE(std::holds_alternative<Command>(map.result)) << map.errors;
    const auto& m = std::get<MapOptions>(std::get<Command>(map.result));
    EXPECT_EQ(m.file, "a.res");
    EXPECT_EQ(m.svg, "m.svg");
}

} // namespace
