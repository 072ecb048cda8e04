/*
 * Puts small generated texts through the pass that reads a resource file line by line and then
 * checks it as a whole, and compares findings, counts and printed words with lists worked out by
 * hand. sphere() and fourInOne() build the texts, and a sink collects the findings. A line's own
 * findings come first, in line order; repeats and overlaps need all the lines, so they follow once
 * linesRead has agreed. Later tests cover a pass that is stopped or whose source throws, one core
 * against all, the opening of files and the words check prints.
 */
#include "pass_findings.h"
#include "talvane/resource_check.h"
#include "talvane/resource_pass.h"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iomanip>
#include <sched.h>
#include <sstream>
#include <streambuf>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using talvane::test::Found;
using talvane::test::Kind;

// Builds one sound line of 13 fields, the ninth being twice the radius as the format wants. Y and
// Z are 0, so two such spheres overlap when their x differ by less than their radii together.
// Fifteen digits keep 1234500 from being written as 1.2345e+06. An empty `end` makes a last line
// without its line break.
std::string sphere(double x, double radius, const char* end = "\r\n") {
    std::ostringstream out;
    out << std::setprecision(15) << "Resources     Asteroid," << x << ",0,0,Sphere,belt.dist,20,"
        << radius << ',' << 2 * radius << ",0,0,0,?" << end;
    return out.str();
}

// Four spheres at nearly one point: six overlapping pairs.
std::string fourInOne() {
    // The centres differ by 1 so that the lines differ as text; equal lines would be repeats,
    // which get no overlaps of their own.
    return sphere(0, 100) + sphere(1, 100) + sphere(2, 100) + sphere(3, 100);
}

struct PassCase {
    const char* name;
    std::string text;
    // How many overlaps are listed one by one; those past it are summed up in one UnlistedNote.
    std::size_t listedOverlaps;
    std::vector<Found> found; // in the order check gives them
};

class ResourcePassTest : public ::testing::TestWithParam<PassCase> {};

// Each small file through the one pass: its findings as data, with their lines, kinds and the
// earlier lines of repeats and overlaps, in check's order.
TEST_P(ResourcePassTest, FindsWhatTheFileHolds) {
    const PassCase& c = GetParam();
    talvane::PassOptions options;
    options.limits.listedOverlaps = c.listedOverlaps;
    const talvane::test::Collected pass = talvane::test::passOver(c.text, options);
    EXPECT_EQ(pass.found, c.found);
    // Both calls are expected even for an empty text and for one without a resource line.
    EXPECT_TRUE(pass.finishedCalled);
    EXPECT_EQ(pass.linesReadCalls, 1u);
}

// Three fields where 13 are needed, so it gives no record. Its CR LF is right, which leaves the
// field count as the only fault of the line itself.
const std::string unread = "Resources     Asteroid,1,2\r\n";

INSTANTIATE_TEST_SUITE_P(
    Files, ResourcePassTest,
    ::testing::Values(
        PassCase{"Empty", "", 100, {}}, PassCase{"Sound", sphere(0, 10) + sphere(100, 10), 100, {}},
        // An empty map is still a map; lines without a resource line are noted.
        PassCase{"NoResourceLine", "[Other]\r\nname=belt\r\n", 100, {{0, Kind::NoResourceNote}}},
        PassCase{"OtherRecordsAreNotJudged", "[Other]\r\n" + sphere(0, 10), 100, {}},
        PassCase{"TooFewFields", unread, 100, {{1, Kind::WrongFieldCount}}},
        PassCase{"LineEnds",
                 sphere(0, 10, "\n") + sphere(100, 10, ""),
                 100,
                 {{1, Kind::LfLineEnd}, {2, Kind::NoFinalLineBreak}}},
        PassCase{"CutOffWithinTheHead", sphere(0, 10) + "Resou", 100, {{2, Kind::CutOffLine}}},
        // A repeat is named after the first line like it, of lines that read and of lines that
        // do not; it has no overlaps of its own, and the overlaps come by line among them.
        PassCase{"RepeatsAndOverlaps",
                 sphere(0, 10) + unread + sphere(0, 10) + unread + sphere(5, 10) + unread,
                 100,
                 {{2, Kind::WrongFieldCount},
                  {4, Kind::WrongFieldCount},
                  {6, Kind::WrongFieldCount},
                  {3, Kind::RepeatedLine, 1},
                  {4, Kind::RepeatedLine, 2},
                  {5, Kind::SphereOverlap, 1},
                  {6, Kind::RepeatedLine, 2}}},
        // Each pair once, at its later line, the earlier lines in order.
        PassCase{"EveryPairOnce",
                 fourInOne(),
                 100,
                 {{2, Kind::SphereOverlap, 1},
                  {3, Kind::SphereOverlap, 1},
                  {3, Kind::SphereOverlap, 2},
                  {4, Kind::SphereOverlap, 1},
                  {4, Kind::SphereOverlap, 2},
                  {4, Kind::SphereOverlap, 3}}},
        PassCase{
            "MoreOverlapsThanListed",
            fourInOne(),
            2,
            {{2, Kind::SphereOverlap, 1}, {3, Kind::SphereOverlap, 1}, {0, Kind::UnlistedNote}}},
        PassCase{"NoOverlapsListed", fourInOne(), 0, {{0, Kind::UnlistedNote}}}),
    [](const ::testing::TestParamInfo<PassCase>& info) { return std::string(info.param.name); });

TEST(ResourcePass, CountsAsCheckSums) {
    // The unread line still counts as a resource line and as an asteroid, since its head is sound;
    // [Other] counts as a line only.
    const talvane::test::Collected pass =
        talvane::test::passOver(fourInOne() + unread + "[Other]\r\n" + sphere(0, 100));
    const talvane::CheckSummary& s = pass.summary;
    EXPECT_EQ(s.lines, 7u);
    EXPECT_EQ(s.resourceLines, 6u);
    EXPECT_EQ(s.asteroids, 6u);
    EXPECT_EQ(s.errors, 1u);
    EXPECT_EQ(s.warnings, 7u); // six overlaps and a repeat
    EXPECT_EQ(s.overlappingSpheres, 4u);
    std::vector<std::uint64_t> marked = pass.overlappingLines;
    // Sorted because the test does not fix the order in which the lines are marked.
    std::sort(marked.begin(), marked.end());
    EXPECT_EQ(marked, (std::vector<std::uint64_t>{1, 2, 3, 4}));
}

// The sink decides whether the whole-file checks run; `map` needs only the lines.
class StoppingSink final : public talvane::ResourceSink {
public:
    explicit StoppingSink(bool goOn) : m_goOn(goOn) {}
    void line(const talvane::FileLine&, const talvane::ResourceLineReading&,
              const talvane::LineMarks& marks) override {
        // The hash is expected to be 0 when the whole-file checks are switched off, so it shows
        // whether the line was prepared for them.
        hashes.push_back(marks.textHash);
    }
    // False ends the pass here: neither wholeFile nor finished is then called.
    bool linesRead(const talvane::CheckSummary&) override { return m_goOn; }
    void wholeFile(talvane::WholeFileFindings&&) override { wholeFileSeen = true; }
    void finished(const talvane::CheckSummary&) override { finishedSeen = true; }

    std::vector<std::uint64_t> hashes;
    bool wholeFileSeen = false;
    bool finishedSeen = false;

private:
    bool m_goOn;
};

TEST(ResourcePass, StopsWhereItIsTold) {
    const std::string text = fourInOne() + sphere(0, 100);
    struct Case {
        const char* name;
        bool sinkGoesOn;
        bool wholeFileChecks;
        bool cancelled;
        bool checked;
    };
    // Each case after the first changes one condition, and each change alone must keep the
    // whole-file checks from running. The five lines are still handed over in all four cases.
    for (const Case& c :
         {Case{"all", true, true, false, true}, Case{"the sink stops", false, true, false, false},
          Case{"the lines only", true, false, false, false},
          Case{"cancelled", true, true, true, false}}) {
        SCOPED_TRACE(c.name);
        std::istringstream in(text);
        StoppingSink sink(c.sinkGoesOn);
        // Set before the pass starts, and still the five lines are read; what it prevents here is
        // the whole-file part.
        const std::atomic<bool> cancel{c.cancelled};
        talvane::PassOptions options;
        options.wholeFileChecks = c.wholeFileChecks;
        options.cancel = &cancel;
        const talvane::CheckSummary summary = talvane::runResourcePass(in, sink, options);
        EXPECT_EQ(summary.lines, 5u);
        EXPECT_EQ(sink.hashes.size(), 5u);
        EXPECT_EQ(sink.hashes.front() != 0, c.wholeFileChecks);
        EXPECT_EQ(sink.wholeFileSeen, c.checked);
        EXPECT_EQ(sink.finishedSeen, c.checked);
        // Six pairs among the first four lines and one repeat make 7. The lines have no faults of
        // their own, so 0 is left without the whole-file checks.
        EXPECT_EQ(summary.warnings, c.checked ? 7u : 0u);
    }
}

// A source that fails after its first block.
class FailingBuffer final : public std::streambuf {
protected:
    // Gives both lines as one block at the first call and throws at the next, so that sound data
    // comes before the failure. The character returned is not consumed, as std::streambuf asks of
    // underflow.
    int_type underflow() override {
        if (m_given) {
            throw std::ios_base::failure("read error");
        }
        m_given = true;
        m_text = sphere(0, 10) + sphere(0, 10);
        setg(m_text.data(), m_text.data(), m_text.data() + m_text.size());
        return traits_type::to_int_type(m_text[0]);
    }

private:
    bool m_given = false;
    // setg keeps pointers into this string, so it must live as long as the buffer; a local string
    // would leave them dangling.
    std::string m_text;
};

// A file of many batches' worth of lines, read on every core and on one: each line's findings
// still come in the order of the lines, with the lines' own text, then the whole-file findings.
class ResourcePassCores : public ::testing::TestWithParam<bool> {};

TEST_P(ResourcePassCores, GivesLongFilesInLineOrder) {
    const bool oneCore = GetParam();
    // The calling thread's processors, kept to be put back after the pass. On Linux, threads it
    // starts inherit its mask.
    cpu_set_t all;
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    if (oneCore) {
        cpu_set_t one;
        CPU_ZERO(&one);
        // Takes the first processor that is allowed; a fixed number 0 might lie outside the
        // allowed set.
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &all)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    }
    constexpr std::uint64_t lines = 30000;
    constexpr std::uint64_t overlong = 15001; // past a megabyte: a batch of its own bytes
    const std::string unreadText = "Resources     Asteroid,1,2";
    std::string text;
    std::vector<Found> expected;
    std::vector<Found> repeats;
    std::uint64_t firstUnread = 0;
    for (std::uint64_t i = 1; i <= lines; ++i) {
        // The last line, 30000, is divisible by none of 13, 11 and 17, so it is a sound sphere
        // that lacks only its line break.
        const char* end = i == lines ? "" : i % 7 == 0 ? "\n" : "\r\n";
        // 15001 is 7 * 2143, so this line ends with LF alone, yet OverlongLine is the one finding
        // expected of it. It begins with Resources and stays in the count of resource lines.
        if (i == overlong) {
            text += "Resources" + std::string((std::size_t{3} << 19), 'x') + end;
            expected.push_back({i, Kind::OverlongLine});
            continue;
        }
        if (i % 13 == 0) {
            text += std::string("[Other]") + end;
            continue;
        }
        if (i % 11 == 0) {
            text += unreadText + end;
            expected.push_back({i, Kind::WrongFieldCount});
            if (firstUnread == 0) {
                firstUnread = i;
            } else {
                repeats.push_back({i, Kind::RepeatedLine, firstUnread});
            }
        } else if (i % 17 == 0) {
            // The number makes each of these lines unlike the others, so none is a repeat.
            text += "Resources     Comet" + std::to_string(i) +
                    ",0,0,0,Sphere,belt.dist,20,10,20,0,0,0,?" + end;
            expected.push_back({i, Kind::WrongHead});
        } else {
            // Centres at least 100 apart with radii of 10 cannot overlap, so repeats are the only
            // whole-file findings.
            text += sphere(static_cast<double>(i) * 100, 10, end);
        }
        if (i == lines) {
            expected.push_back({i, Kind::NoFinalLineBreak});
        } else if (i % 7 == 0) {
            expected.push_back({i, Kind::LfLineEnd});
        }
    }
    expected.insert(expected.end(), repeats.begin(), repeats.end());
    const talvane::test::Collected pass = talvane::test::passOver(text, {});
    // Put back before the checks below, since a failed ASSERT returns from the test and would
    // leave later tests on one processor.
    if (oneCore) {
        ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
    }
    EXPECT_EQ(pass.found, expected);
    EXPECT_EQ(pass.summary.lines, lines);
    // 30000 / 13 rounds down to 2307 lines of [Other], which leaves 27693.
    EXPECT_EQ(pass.summary.resourceLines, lines - lines / 13);
    // The words quote the line's own text, read while its batch is at hand.
    ASSERT_EQ(pass.words.size(), pass.found.size());
    for (std::size_t f = 0; f < pass.found.size(); ++f) {
        if (pass.found[f].kind == Kind::WrongHead) {
            // The closing quote keeps Comet17 from matching within Comet170.
            const std::string head = "Comet" + std::to_string(pass.found[f].line) + "\"";
            EXPECT_NE(pass.words[f].find(head), std::string::npos) << pass.words[f];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cores, ResourcePassCores, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "OneCore" : "EveryCore");
                         });

TEST(ResourcePass, AFailedReadingIsNotCheckedAsAWholeFile) {
    FailingBuffer buffer;
    std::istream in(&buffer);
    talvane::test::CollectingResourceSink sink(talvane::maxListedOverlaps);
    const talvane::CheckSummary summary = talvane::runResourcePass(in, sink);
    EXPECT_TRUE(summary.readFailed);
    // How many of the two lines are handed on before the failure is left open, so only an upper
    // bound is checked.
    EXPECT_LE(summary.lines, 2u);
    EXPECT_EQ(sink.linesReadCalls, 0u);
    EXPECT_FALSE(sink.finishedCalled);
    EXPECT_TRUE(sink.found.empty()); // the repeat needs the whole file

    // Check then prints no summary: its caller says why the file could not be read.
    FailingBuffer again;
    // A new buffer is needed: the first has given its block and would throw at once.
    std::istream failing(&again);
    std::ostringstream out;
    EXPECT_TRUE(talvane::checkResourceFile(failing, "F", out).readFailed);
    EXPECT_EQ(out.str().find("lines read"), std::string::npos);
}

// Every front end says what cannot be read in one wording, naming the file once.
TEST(ResourceFileOpener, SaysWhatCannotBeReadInOneWording) {
    // The process number keeps test runs at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("resource_pass_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "map.res").string();
    // The unnamed stream is closed at the end of this statement, so the bytes are in the file
    // before it is opened below.
    std::ofstream(file) << sphere(0, 10);
    talvane::OpenOptions refusing;
    refusing.deviceRefusal = "is a device, not a file";
    struct Case {
        const char* name;
        std::string path;
        talvane::OpenOptions options;
        std::string said; // after the name; empty when it opens
    };
    const std::vector<Case> cases{
        {"a file", file, {}, ""},
        {"a file, not blocking", file, {true, {}}, ""},
        {"missing",
         (dir / "missing.res").string(),
         {},
         ": cannot be read (No such file or directory)"},
        {"a folder", dir.string(), {}, ": cannot be read (Is a directory)"},
        {"a device, read by the command line", "/dev/null", {}, ""},
        {"a device, refused by the window", "/dev/null", refusing, ": is a device, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const talvane::OpenedFile opened = talvane::openResourceFile(c.path, "NAME", c.options);
        // An empty `said` means that the file opens and leaves no error text. Otherwise the
        // message begins with NAME, the name handed in for it, and not with the path.
        EXPECT_EQ(opened.isOpen(), c.said.empty());
        EXPECT_EQ(opened.error(), c.said.empty() ? "" : "NAME" + c.said);
        if (c.path == file && opened.isOpen()) {
            EXPECT_EQ(opened.size(), sphere(0, 10).size());
            EXPECT_FALSE(opened.pipe());
            char byte = 0;
            EXPECT_EQ(::read(opened.fd(), &byte, 1), 1); // blocking or not, a file reads
        }
    }
    std::filesystem::remove_all(dir);
    // The line number adds how far the reading came; error number 0 leaves out the reason in
    // brackets.
    EXPECT_EQ(talvane::cannotBeRead("F", EIO, 12),
              "F: cannot be read past line 12 (Input/output error)");
    EXPECT_EQ(talvane::cannotBeRead("F", 0), "F: cannot be read");
}

// The printing of check, once, against its words: a line's own findings as read, the repeats
// and overlaps by line, the notes and the summary.
TEST(CheckPrinting, SaysTheFindingsInCheckWords) {
    std::istringstream in(fourInOne() + unread + sphere(0, 100, "\n"));
    std::ostringstream out;
    talvane::CheckLimits limits;
    limits.listedOverlaps = 2;
    const talvane::CheckSummary summary = talvane::checkResourceFile(in, "F", out, limits);
    EXPECT_EQ(out.str(),
              "F:5: error: the line has 3 fields where the game reads 13: a field, or the comma "
              "before it, is missing\n"
              "F:6: warning: the line ends with LF alone; the game's files end every line with "
              "CR LF\n"
              "F:2: warning: this sphere overlaps the sphere of line 1: their centres are 1 "
              "apart, less than their radii together, 200\n"
              "F:3: warning: this sphere overlaps the sphere of line 1: their centres are 2 "
              "apart, less than their radii together, 200\n"
              "F:6: warning: this line repeats line 1 exactly\n"
              "F: note: 4 more pairs of overlapping spheres are not listed; the first 2 are; 4 "
              "spheres overlap at least one other\n"
              "F: 6 lines read, 6 resource lines (6 asteroids, 0 dust clouds), 1 error, 8 "
              "warnings\n");
    EXPECT_EQ(summary.errors, 1u);

    std::istringstream other("[Other]\r\n");
    out.str("");
    talvane::checkResourceFile(other, "F", out);
    EXPECT_EQ(out.str(), "F: note: no line begins with \"Resources\"; is this a resource file?\n"
                         "F: 1 line read, 0 resource lines (0 asteroids, 0 dust clouds), 0 "
                         "errors, 0 warnings\n");
}

} // namespace
