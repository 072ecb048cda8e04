/*
 * Checks that a request turned into words by commandWords is read back unchanged by two readers: a
 * CLI11 app set up with addRequestOptions, and readCommand, which reads a pasted command. Further
 * tests hold the app to its refusals and run readCommand through a table of pastes, comparing the
 * request it builds and its lists of given, unknown and wrongly chosen words. The last test asks
 * missingValue about options that belong to a subcommand.
 */
#include "case_name.h"
#include "talvane/request_command.h"

#include <CLI/CLI.hpp>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace talvane;
using Words = std::vector<std::string>;

// Every option given a value of its own.
Request everything() {
    Request r;
    r.kind = ResourceKind::DustCloud;
    r.shape = ShapeKind::Lane;
    r.inner = "1";
    r.outer = "2";
    r.thickness = "3";
    r.to = "4,5,6";
    r.width = "7";
    r.center = "-8,9,10";
    r.count = "11";
    r.perSphere = "12";
    r.radius = "13";
    r.distribution = "my belt";
    // Empty but given, which is not the same as unset: the round trip must bring back an empty
    // value.
    r.rate = "";
    r.flat = "-14";
    r.minGap = "15";
    r.seed = "16";
    r.clearOf = {"a.res", "b.res"};
    r.preview = "p.svg";
    r.append = "m.res";
    r.force = true;
    return r;
}

// The command line's options, as its CLI11 app reads them.
Request readByTheCommandLine(const Words& words) {
    CLI::App app;
    // Must come before addRequestOptions, because CLI11 copies these defaults into an option when
    // it is added. With TakeLast a repeated option keeps its last value instead of being an error.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    Request request;
    addRequestOptions(app, request);
    // CLI11's parse on a vector takes the words last first and uses the vector up, so it gets a
    // reversed copy.
    Words backwards(words.rbegin(), words.rend());
    app.parse(backwards);
    return request;
}

// A request's words read back, by the command line and by a paste, give the same request.
TEST(CommandWordsTest, ReadBackAsTheSameRequest) {
    Request banded = everything();
    // The second request covers band and output, which everything() leaves unset. Append has to
    // go, since the command line refuses it together with --output.
    banded.shape.reset();
    banded.band = DistanceBand::Close;
    banded.append.reset();
    banded.force = false;
    banded.output = "o.res";
    for (const Request& r : {everything(), banded}) {
        const Words words = commandWords(r);
        EXPECT_EQ(readByTheCommandLine(words), r);
        const CommandReading pasted = readCommand(words);
        EXPECT_EQ(pasted.failure, "");
        EXPECT_EQ(pasted.request, r);
        EXPECT_TRUE(pasted.unknown.empty());
        EXPECT_TRUE(pasted.notChoices.empty());
    }
}

// The command line refuses a word that is no choice as CLI11 refuses a value, naming the
// choices in the order of their words.
TEST(CommandLineOptionsTest, RefuseAWordThatIsNoChoice) {
    // Caught by hand rather than with EXPECT_THROW, so that the wording can be compared as well as
    // the type.
    try {
        readByTheCommandLine({"--shape", "cube"});
        FAIL() << "cube taken";
    } catch (const CLI::ValidationError& e) {
        EXPECT_STREQ(e.what(), "--shape: must be ball, lane, ring or shell, not \"cube\"");
    }
    EXPECT_THROW(readByTheCommandLine({"--output", "a", "--append", "b"}), CLI::ExcludesError);
}

// One paste and all that readCommand must report about it. The members with defaults are left out
// of a row that expects nothing in them.
struct PasteCase {
    const char* name;
    Words words;
    Request request;
    // The names of the options found, each once however often it was given, and also when its word
    // was no choice.
    Words given = {};
    // Words that belong to no known option, in the order of the paste. The value after an unknown
    // option lands here too, so --frobnicate 5 gives two entries.
    Words unknown = {};
    Words notChoices = {}; // each option and its word, in the table's order
    // Set when an option lacks its value. The paste is then dropped as a whole: in ValueMissing
    // even the good --band far leaves no trace in the request.
    std::string failure = {};
};

// Builds a row's request from a default one, so that the row shows just the fields its paste sets.
// A lambda converts to this function pointer only if it captures nothing.
Request with(void (*change)(Request&)) {
    Request r;
    change(r);
    return r;
}

class PastedCommandTest : public ::testing::TestWithParam<PasteCase> {};

// A paste takes what the command line would, and says what it would not.
TEST_P(PastedCommandTest, TakesWhatTheCommandLineTakes) {
    const PasteCase& c = GetParam();
    const CommandReading reading = readCommand(c.words);
    EXPECT_EQ(reading.failure, c.failure);
    EXPECT_EQ(reading.request, c.request);
    Words given;
    for (const OptionRow* option : reading.given) {
        given.emplace_back(option->name);
    }
    EXPECT_EQ(given, c.given);
    EXPECT_EQ(reading.unknown, c.unknown);
    Words notChoices;
    // Each pair is flattened into two words, so kind with rock and shape with cube compare as
    // --kind rock --shape cube.
    for (const auto& [option, word] : reading.notChoices) {
        notChoices.emplace_back(option->name);
        notChoices.push_back(word);
    }
    EXPECT_EQ(notChoices, c.notChoices);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, PastedCommandTest,
    ::testing::Values(PasteCase{"Joined",
                                {"--band=far", "--count=5", "--distribution=a=b"},
                                with([](Request& r) {
                                    r.band = DistanceBand::Far;
                                    r.count = "5";
                                    // The word is split at its first equals sign, and the second
                                    // stays in the value.
                                    r.distribution = "a=b";
                                }),
                                {"--band", "--count", "--distribution"}},
                      PasteCase{
                          "TheLastCounts",
                          {"--count", "5", "--band", "far", "--count", "6", "--band", "close"},
                          with([](Request& r) {
                              // Far and 5 came first and are overwritten, as TakeLast does on the
                              // command line.
                              r.band = DistanceBand::Close;
                              r.count = "6";
                          }),
                          {"--count", "--band"}},
                      PasteCase{"OldNumbersOfChoices",
                                {"--kind", "1", "--band", "3"},
                                with([](Request& r) {
                                    // A choice may also be given by its number, counted from 0:
                                    // --band 3 is the last of really-far, far, close and
                                    // really-close.
                                    r.kind = ResourceKind::DustCloud;
                                    r.band = DistanceBand::ReallyClose;
                                }),
                                {"--kind", "--band"}},
                      PasteCase{"NoChoice",
                                {"--shape", "cube", "--kind", "rock", "--band", "far"},
                                with([](Request& r) { r.band = DistanceBand::Far; }),
                                {"--shape", "--kind", "--band"},
                                {},
                                {"--kind", "rock", "--shape", "cube"}},
                      PasteCase{"UnknownWords",
                                {"--frobnicate", "5", "--band", "far", "check", "-x", "--help"},
                                with([](Request& r) { r.band = DistanceBand::Far; }),
                                {"--band"},
                                {"--frobnicate", "5", "check", "-x", "--help"}},
                      PasteCase{"NumbersBelowZero",
                                {"--center", "-5,0,0", "--flat", "-250"},
                                with([](Request& r) {
                                    // One leading dash does not make a word an option here, so
                                    // numbers below zero pass as values. Two dashes do, as
                                    // OptionForAValue shows.
                                    r.center = "-5,0,0";
                                    r.flat = "-250";
                                }),
                                {"--center", "--flat"}},
                      PasteCase{"BothOutputs",
                                {"--output", "a", "--append", "b", "--force"},
                                with([](Request& r) {
                                    // Both are kept without a failure, although the command line
                                    // throws ExcludesError for the same pair.
                                    r.output = "a";
                                    r.append = "b";
                                    r.force = true;
                                }),
                                {"--output", "--append", "--force"}},
                      // Read as the command line reads such words: not at all.
                      PasteCase{"ValueMissing",
                                {"--band", "far", "--radius"},
                                {},
                                {},
                                {},
                                {},
                                "--radius needs a value."},
                      PasteCase{"OptionForAValue",
                                {"--radius", "--count", "5"},
                                {},
                                {},
                                {},
                                {},
                                "--radius needs a value, but is followed by the option --count."}),
    talvane::test::caseName<PasteCase>);

// The words after an option's name as its value, or its missing value named.
TEST(MissingValueTest, ReadsPastACommandsName) {
    CLI::App app;
    Request request;
    addRequestOptions(app, request);
    std::optional<std::string> most;
    CLI::App* check = app.add_subcommand("check");
    check->add_option("--max-overlaps", most);
    const CLI::App* const commands[] = {check};
    // The word check leads to the subcommand, whose own options are then known, so the missing
    // value is noticed.
    EXPECT_EQ(missingValue(app, commands, Words{"check", "--max-overlaps"}),
              "--max-overlaps needs a value.");
    // Without the subcommand in the list --max-overlaps is unknown, and nothing can be said about
    // a value for it.
    EXPECT_EQ(missingValue(app, {}, Words{"check", "--max-overlaps"}), std::nullopt);
    // Three words that look like trouble and are not: --force takes no value, --count has its
    // value after the equals sign even though that begins with dashes, and --seed comes after the
    // bare -- that ends the options.
    EXPECT_EQ(missingValue(app, commands, Words{"--force", "--count=--5", "--", "--seed"}),
              std::nullopt);
}

} // namespace
