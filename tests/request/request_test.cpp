/*
 * Checks how a Request, whose options are mostly still text, is refused, read, and written out
 * again. readRequest turns it into a CheckedRequest or a refusal, calling an optional file check
 * on the way, and planOf can still refuse what was read. Each refusal is worded for a front end,
 * the command line or the panel, with names that come from one table of options. The tests after
 * that hold commandWords to its order and the table to its own rules, such as one row for a slot.
 */
#include "case_name.h"
#include "talvane/request.h"
#include "talvane/request_lines.h"
#include "talvane/request_options.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <variant>
#include <vector>

namespace {

using namespace talvane;

// A belt far out, every field the panel gives always.
Request belt() {
    // Seed, flat, minGap and the other optional settings stay unset here, so a test that needs one
    // adds it through beltWith.
    Request r;
    r.kind = ResourceKind::Asteroid;
    r.band = DistanceBand::Far;
    r.count = "40";
    r.perSphere = "20";
    r.radius = "1500";
    r.distribution = "belt";
    return r;
}

// Changes a fresh belt and returns it, so no case sees another's changes. As a template it takes
// any callable, also a lambda with captures.
template <class Change> Request beltWith(Change change) {
    Request r = belt();
    change(r);
    return r;
}

// One request with the text expected from each front end. Mostly the names alone differ, but in
// NamesLikeOptions the whole sentence does.
struct RefusalCase {
    const char* name;
    Request request;
    const char* commandLine;
    const char* panel;
};

class RefusedRequestTest : public ::testing::TestWithParam<RefusalCase> {};

// The first problem, named as each front end's user sees it: the command line by its options,
// the panel by its fields' labels.
TEST_P(RefusedRequestTest, IsSaidInEachFrontEndsWords) {
    // The same request is read twice, once for each front end, so a row fails separately for each
    // wording.
    for (const auto& [words, expected] : {std::pair{FrontEnd::CommandLine, GetParam().commandLine},
                                          std::pair{FrontEnd::Panel, GetParam().panel}}) {
        auto read = readRequest(GetParam().request, words);
        std::string said;
        // A refusal can come from either stage. planOf runs only when readRequest gave a
        // CheckedRequest, and if neither refuses, said stays empty and the comparison fails, since
        // each row expects a text.
        if (const auto* refusal = std::get_if<std::string>(&read)) {
            said = *refusal;
        } else if (auto planned = planOf(std::get<CheckedRequest>(read), words);
                   std::holds_alternative<std::string>(planned)) {
            said = std::get<std::string>(planned);
        }
        EXPECT_EQ(said, expected);
    }
}

// Each row spoils belt() in one respect. Where two fields are wrong at once, as in NotNumbers and
// LineBreaks, one sentence names both, in the table's order and not in that of the assignments.
INSTANTIATE_TEST_SUITE_P(
    Requests, RefusedRequestTest,
    ::testing::Values(
        RefusalCase{"SeedNotWhole", beltWith([](Request& r) { r.seed = "-1"; }),
                    "--seed must be a whole number from 0 to 18446744073709551615, not \"-1\".",
                    "Seed must be a whole number from 0 to 18446744073709551615, not \"-1\"."},
        RefusalCase{"CentreTooLarge", beltWith([](Request& r) { r.center = "1e999,0,0"; }),
                    "--center holds a number too large: X, Y and Z each take at most "
                    "1.7976931348623157e+308 either side of 0, not \"1e999,0,0\".",
                    "Centre (X,Y,Z) holds a number too large: X, Y and Z each take at most "
                    "1.7976931348623157e+308 either side of 0, not \"1e999,0,0\"."},
        RefusalCase{"GapTooLarge", beltWith([](Request& r) { r.minGap = "1e999"; }),
                    "--min-gap is too large: the largest number it takes is "
                    "1.7976931348623157e+308.",
                    "Min gap is too large: the largest number it takes is "
                    "1.7976931348623157e+308."},
        RefusalCase{"NamesLikeOptions", beltWith([](Request& r) { r.rate = "--3"; }),
                    "--rate needs a value, but is followed by the option --3.",
                    "Regeneration rate cannot begin with --: the command line would take it for "
                    "an option."},
        RefusalCase{"NotNumbers", beltWith([](Request& r) { r.radius = r.count = "x"; }),
                    "\"--radius\" and \"--count\" do not hold numbers. Please type a number, "
                    "such as 20 or 1500.5, into each.",
                    "\"Radius\" and \"Count\" do not hold numbers. Please type a number, such as "
                    "20 or 1500.5, into each."},
        RefusalCase{"FlatZNotANumber", beltWith([](Request& r) { r.flat = "z"; }),
                    "\"--flat\" does not hold a number. Please type a number, such as 20 or "
                    "1500.5.",
                    "\"Flat at Z\" does not hold a number. Please type a number, such as 20 or "
                    "1500.5."},
        RefusalCase{"LineBreaks", beltWith([](Request& r) { r.distribution = r.rate = "a\nb"; }),
                    "\"--distribution\" and \"--rate\" hold line breaks, which would split "
                    "every line in two. Please remove them.",
                    "\"Distribution\" and \"Regeneration rate\" hold line breaks, which would "
                    "split every line in two. Please remove them."},
        RefusalCase{"SizeTheShapeDoesNotTake", beltWith([](Request& r) {
                        // A row that sets a shape first takes away the band that belt() gave.
                        r.band.reset();
                        r.shape = ShapeKind::Ring;
                        r.inner = "1";
                        r.outer = "9";
                        // A ring takes no width. Its thickness is not given either, yet the
                        // message is about the size that does not belong.
                        r.width = "3";
                    }),
                    "--width is not an option of --shape ring, which takes --inner, --outer "
                    "and --thickness.",
                    "Lane width is not an option of Ring, which takes Inner radius, Outer "
                    "radius and Thickness."},
        RefusalCase{"SizeOutOfRange", beltWith([](Request& r) {
                        r.band.reset();
                        r.shape = ShapeKind::Lane;
                        r.to = "9,9,9";
                        // Half a unit is a number, but below the least size of 1, so the message
                        // gives the range and not the "does not hold a number" text.
                        r.width = "0.5";
                    }),
                    "--width must be a number from 1 to 1e12, not \"0.5\": a shape must be at "
                    "least a unit across.",
                    "Lane width must be a number from 1 to 1e12, not \"0.5\": a shape must be at "
                    "least a unit across."},
        RefusalCase{"LaneEndNotAPoint", beltWith([](Request& r) {
                        r.band.reset();
                        r.shape = ShapeKind::Lane;
                        // Two numbers where a point needs three.
                        r.to = "9,9";
                        r.width = "5";
                    }),
                    "--to must be three numbers X,Y,Z such as 90000,0,0, not \"9,9\".",
                    "Lane to (X,Y,Z) must be three numbers X,Y,Z such as 90000,0,0, not "
                    "\"9,9\"."},
        RefusalCase{"TooManyToKeepApart", beltWith([](Request& r) {
                        // Read as 20,000,000, twice the 10,000,000 named in the message.
                        r.count = "2e7";
                        // Setting a gap is what brings in the last sentence of the message, on
                        // placing every sphere before the first line is written.
                        r.minGap = "1";
                    }),
                    "\"--count\" asks for more than 10,000,000 spheres, the most one request can "
                    "make. Please type a smaller number. With --min-gap every sphere is placed "
                    "before the first line is written; add more with further --append runs.",
                    "\"Count\" asks for more than 10,000,000 spheres, the most one request can "
                    "make. Please type a smaller number. With Min gap every sphere is placed "
                    "before the first line is written; add more with further additions."}),
    talvane::test::caseName<RefusalCase>);

// The command line's files, the panel's fields: what the panel never gives is still named.
TEST(RefusedRequestTest, NamesOptionsWithoutAFieldByTheirOptions) {
    const Request forced = beltWith([](Request& r) { r.force = true; });
    // If the request were accepted, std::get would throw std::bad_variant_access, and the test
    // would fail there.
    EXPECT_EQ(std::get<std::string>(readRequest(forced, FrontEnd::Panel)),
              "--force needs --append: it adds the lines even to a file that does not look like a "
              "resource file.");
}

// The file check comes after the numbers and the options that go in pairs, before the shape, and
// what it drops is dropped from the request read.
TEST(ReadRequestTest, ChecksTheFilesInTheirTurn) {
    Request r = beltWith([](Request& r) {
        r.band.reset();
        r.shape = ShapeKind::Ball; // without its outer radius
        r.minGap = "1";
        r.clearOf = {"a.res", "b.res"};
    });
    std::vector<std::string> seen;
    // Stands in for the check of the files: it notes the list it was shown, drops the first file
    // and returns nullopt, meaning no objection. It works on the CheckedRequest itself, so the
    // change lasts.
    const FileCheck dropFirst = [&seen](CheckedRequest& o) -> std::optional<std::string> {
        seen = o.clearOf;
        o.clearOf.erase(o.clearOf.begin());
        return std::nullopt;
    };
    // The ball still lacks its outer radius, so this read is refused, but only after the check has
    // run.
    EXPECT_EQ(std::get<std::string>(readRequest(r, FrontEnd::CommandLine, dropFirst)),
              "--shape ball needs --outer.");
    // The check saw both files, and r itself still holds both: the drop touched only the request
    // read from it.
    EXPECT_EQ(seen, r.clearOf);
    // With the outer radius the same request passes, and the dropped file can be seen to be
    // missing from the result.
    r.outer = "50";
    const auto read = readRequest(r, FrontEnd::CommandLine, dropFirst);
    ASSERT_TRUE(std::holds_alternative<CheckedRequest>(read));
    EXPECT_EQ(std::get<CheckedRequest>(read).clearOf, std::vector<std::string>{"b.res"});
    r.seed = "x";
    // Filled by the runs before, so it is emptied first. It then stays empty only if the check is
    // not called.
    seen.clear();
    EXPECT_TRUE(std::get<std::string>(readRequest(r, FrontEnd::CommandLine, dropFirst))
                    .starts_with("--seed must be"));
    EXPECT_TRUE(seen.empty()); // a bad number is said before any file is looked at
}

// A number is read for the calculations while the text is kept as typed: 1.5e3 gives a radius of
// 1500 and a radiusText of "1.5e3".
TEST(ReadRequestTest, ReadsTheNumbersAndKeepsTheTexts) {
    const Request r = beltWith([](Request& r) {
        r.kind = ResourceKind::DustCloud;
        r.radius = "1.5e3";
        r.flat = "250";
        r.center = "80000,-20000,0";
        // The largest 64-bit unsigned number, 2 to the 64th less 1. Reading it through a double or
        // a signed type would not give it back.
        r.seed = "18446744073709551615";
        r.output = "-";
    });
    const auto read = readRequest(r, FrontEnd::Panel);
    // The streamed std::get runs only when the assertion fails, and read then holds the refusal,
    // so it prints the reason and does not throw.
    ASSERT_TRUE(std::holds_alternative<CheckedRequest>(read)) << std::get<std::string>(read);
    const CheckedRequest& o = std::get<CheckedRequest>(read);
    EXPECT_EQ(o.kind, ResourceKind::DustCloud);
    EXPECT_EQ(o.band, DistanceBand::Far);
    EXPECT_EQ(o.values.radius, 1500);
    EXPECT_EQ(o.radiusText, "1.5e3");
    // No mode is set in the request; giving flat is what selects this one.
    EXPECT_EQ(o.values.mode, PlacementMode::Flat);
    EXPECT_EQ(o.flatZText, "250");
    EXPECT_EQ(o.seed, 18446744073709551615u);
    ASSERT_TRUE(o.center);
    EXPECT_EQ(o.center->y, -20000);
    EXPECT_FALSE(o.output); // standard output, where the lines go anyway
}

// Every option given, in the panel's order top to bottom, then the files.
TEST(CommandWordsTest, AreInThePanelsOrder) {
    // The request need not make sense: it has a width with a ring, which readRequest refuses, and
    // both output and append. commandWords writes whatever is set without judging it.
    Request r;
    r.preview = "p.svg";
    r.force = true;
    r.output = "o.res";
    // Stays a single word despite its space, without quotes; quoting belongs to shellQuoted.
    r.append = "/maps/a b.res";
    // Each file gets a --clear-of of its own in the words.
    r.clearOf = {"x.res", "y.res"};
    r.seed = "7";
    // Given but empty, so the option is written with an empty word after it. Leaving it out would
    // lose the difference from an unset one.
    r.minGap = "";
    r.flat = "0";
    r.rate = "3";
    r.distribution = "belt";
    r.radius = "10";
    r.perSphere = "2";
    r.count = "5";
    r.center = "1,2,3";
    r.width = "5";
    r.to = "9,0,0";
    r.thickness = "1";
    r.outer = "9";
    r.inner = "1";
    r.shape = ShapeKind::Ring;
    r.band = DistanceBand::ReallyClose;
    r.kind = ResourceKind::DustCloud;
    // Options and values alternate except at --force, which is a flag, so --preview follows it
    // directly.
    EXPECT_EQ(commandWords(r), (std::vector<std::string>{
                                   "--kind",         "dustcloud", "--band",      "really-close",
                                   "--shape",        "ring",      "--inner",     "1",
                                   "--outer",        "9",         "--thickness", "1",
                                   "--to",           "9,0,0",     "--width",     "5",
                                   "--center",       "1,2,3",     "--count",     "5",
                                   "--per-sphere",   "2",         "--radius",    "10",
                                   "--distribution", "belt",      "--rate",      "3",
                                   "--flat",         "0",         "--min-gap",   "",
                                   "--seed",         "7",         "--append",    "/maps/a b.res",
                                   "--clear-of",     "x.res",     "--clear-of",  "y.res",
                                   "--output",       "o.res",     "--force",     "--preview",
                                   "p.svg"}));
    // With nothing set there are no words at all, so no default is ever written out.
    EXPECT_EQ(commandWords(Request{}), std::vector<std::string>{});
}

// Each option is named once, in the table: the shapes' refusals take the command line's names
// from there, and the panel's from its fields' labels.
TEST(OptionNamesTest, ComeFromTheTable) {
    const ShapeNames& commandLine = shapeNamesOf(FrontEnd::CommandLine);
    // A ShapeNames made without arguments carries names of its own. They must match the table's,
    // or the same refusal would name an option differently depending on which names were passed.
    const ShapeNames options;
    EXPECT_EQ(commandLine.sizes, options.sizes);
    EXPECT_EQ(commandLine.kinds, options.kinds);
    EXPECT_EQ(commandLine.center, options.center);
    EXPECT_EQ(commandLine.flat, options.flat);
    const ShapeNames& panel = shapeNamesOf(FrontEnd::Panel);
    // The arrays are indexed by the enums' values, so the order of an enum and of its names must
    // change together.
    EXPECT_EQ(panel.sizes[static_cast<std::size_t>(ShapeSize::To)], "Lane to (X,Y,Z)");
    EXPECT_EQ(panel.kinds[static_cast<std::size_t>(ShapeKind::Shell)], "Shell");
    EXPECT_EQ(fieldNamesOf(FrontEnd::Panel).zCoordinate, "Flat at Z");
    EXPECT_EQ(fieldNamesOf(FrontEnd::CommandLine).regenerationRate, "--rate");
    EXPECT_EQ(nameOf(&Request::count, FrontEnd::Panel), "Count");
    // The panel has no field for the output file, so its name falls back to the option.
    EXPECT_EQ(nameOf(&Request::output, FrontEnd::Panel), "--output");
    // A choice is named together with its option on the command line, ready to be quoted in a
    // sentence.
    EXPECT_EQ(choiceNameOf(&Request::band, static_cast<int>(DistanceBand::ReallyClose),
                           FrontEnd::CommandLine),
              "--band really-close");
    EXPECT_EQ(bandName(DistanceBand::ReallyFar), "really-far");
    EXPECT_EQ(shapeName(ShapeKind::Lane), "lane");
}

// A table of the options: every slot once, every choice option with its choices, every size
// of a shape a number or a point, and every place in a written command its own.
TEST(OptionTableTest, HoldsEachOptionOnce) {
    std::vector<int> places;
    for (const OptionRow& option : requestOptions()) {
        // Compares addresses, not contents: if two rows shared a slot, the lookup would return one
        // of them and the other would fail here.
        EXPECT_EQ(&optionOf(option.slot), &option) << option.name;
        // Holds both ways: a choice without choices fails, and so does a number or a flag that has
        // some.
        EXPECT_EQ(option.value == ValueKind::Choice, !option.choices.empty()) << option.name;
        EXPECT_TRUE(option.name.starts_with("--")) << option.name;
        // A row may fill field or noField or leave both empty, but not fill both.
        EXPECT_TRUE(option.field.empty() || option.noField.empty()) << option.name;
        if (option.size) {
            EXPECT_TRUE(option.value == ValueKind::Number || option.value == ValueKind::Point);
        }
        places.push_back(option.place);
    }
    // adjacent_find compares neighbours only, so equal places must be brought together first: 3,
    // 1, 3 becomes 1, 3, 3.
    std::ranges::sort(places);
    EXPECT_EQ(std::ranges::adjacent_find(places), places.end());
    // The value's name follows from its kind: a choice lists its words with bars between, a point
    // shows its form, and a flag has none.
    EXPECT_EQ(valueName(optionOf(&Request::band)), "really-far|far|close|really-close");
    EXPECT_EQ(valueName(optionOf(&Request::center)), "X,Y,Z");
    EXPECT_EQ(valueName(optionOf(&Request::force)), "");
}

// The bands' reach as --help tables it, from the generator's own.
TEST(OptionTableTest, TablesTheBandsReach) {
    // The padding is part of what is compared: names are filled on the right and numbers on the
    // left, so that the digits line up.
    EXPECT_EQ(bandTable(), "  really-far     500 to 4,750,500     100 to 10,100\n"
                           "  far             50 to   475,050      10 to  9,510\n"
                           "  close           10 to     9,510      10 to  9,510\n"
                           "  really-close    10 to     1,010      10 to  1,010\n");
}

} // namespace
