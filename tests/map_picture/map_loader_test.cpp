#include "pass_findings.h"
#include "talvane/chosen_spheres.h"
#include "talvane/finding_text.h"
#include "talvane/map_data.h"
#include "talvane/map_loader.h"
#include "talvane/resource_check.h"
#include "talvane/sphere_grid.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

using talvane::FindingLevel;

std::string line(const std::string& kind, double x, double y, double z, double radius) {
    std::ostringstream out;
    out << "Resources     " << kind << ',' << x << ',' << y << ',' << z << ",Sphere,belt.dist,20,"
        << radius << ',' << 2 * radius << ",0,0,0,?\r\n";
    return out.str();
}

// Many spheres at nearly one point: 190 overlapping pairs, more than check lists by default.
std::string crowd() {
    std::string text;
    for (int i = 0; i < 20; ++i) {
        text += line("Asteroid", i, 0, 0, 100);
    }
    return text;
}

struct LoaderCase {
    const char* name;
    std::string text;
};

class MapLoaderTest : public ::testing::TestWithParam<LoaderCase> {};

// A row of the window's list as data: its line, its kind, the earlier line.
talvane::test::Found foundOf(const talvane::MapData& map, std::size_t row,
                             const talvane::test::Collected& pass) {
    using talvane::FindingKind;
    using talvane::test::Kind;
    const talvane::MapFinding f = map.findings[row];
    switch (f.kind) {
    case FindingKind::OfLine:
        // Its kind is only in its words: the pass's finding at that row if they are its words.
        if (row < pass.words.size() && f.line == pass.found[row].line &&
            map.findingWords(f)->second == pass.words[row]) {
            return pass.found[row];
        }
        return {f.line, Kind::OverlongLine, ~std::uint64_t{0}};
    case FindingKind::Repeat:
        return {f.line, Kind::RepeatedLine, f.otherLine};
    case FindingKind::Overlap:
        return {f.line, Kind::SphereOverlap, f.otherLine};
    case FindingKind::UnindexedNote:
        return {f.line, Kind::UnindexedNote, 0};
    case FindingKind::UnlistedNote:
        return {0, Kind::UnlistedNote, 0};
    case FindingKind::NoResourceNote:
        return {0, Kind::NoResourceNote, 0};
    }
    return {};
}

// What `check --max-overlaps 0` asks of the pass: every pair listed.
talvane::PassOptions listingEveryPair() {
    talvane::PassOptions options;
    options.limits.listedOverlaps = std::numeric_limits<std::size_t>::max();
    return options;
}

// The map window lists what the one pass finds in a file for `check --max-overlaps 0`, finding
// for finding, in its order, with check's words for each: every overlapping pair in reach.
TEST_P(MapLoaderTest, ShowsWhatThePassFinds) {
    const std::string text = GetParam().text;
    const auto path = std::filesystem::temp_directory_path() /
                      (std::string("map_loader_test_") + GetParam().name + ".res");
    std::ofstream(path, std::ios::binary) << text;

    talvane::LoadControl control;
    const talvane::LoadResult result = talvane::loadMap(path.string(), control);
    ASSERT_TRUE(result.map) << result.error;
    EXPECT_TRUE(result.map->complete);
    const talvane::test::Collected pass = talvane::test::passOver(text, listingEveryPair());
    // The words are made from the file when shown.
    std::vector<talvane::test::Found> listed;
    const talvane::MapData& map = *result.map;
    for (std::size_t row = 0; row < map.findings.size(); ++row) {
        const auto words = map.findingWords(map.findings[row]);
        ASSERT_TRUE(words) << "row " << row;
        listed.push_back(foundOf(map, row, pass));
        if (row < pass.words.size()) {
            EXPECT_EQ(words->second, pass.words[row]) << "row " << row;
        }
    }
    std::filesystem::remove(path);
    EXPECT_EQ(listed, pass.found);
    const talvane::CheckSummary& got = map.summary;
    const talvane::CheckSummary& summary = pass.summary;
    EXPECT_EQ(got.lines, summary.lines);
    EXPECT_EQ(got.resourceLines, summary.resourceLines);
    EXPECT_EQ(got.asteroids, summary.asteroids);
    EXPECT_EQ(got.dustClouds, summary.dustClouds);
    EXPECT_EQ(got.errors, summary.errors);
    EXPECT_EQ(got.warnings, summary.warnings);
    EXPECT_EQ(got.unlistedOverlaps, summary.unlistedOverlaps);
    EXPECT_EQ(got.overlapsCounted, summary.overlapsCounted);
    EXPECT_EQ(got.overlappingSpheres, summary.overlappingSpheres);
}

INSTANTIATE_TEST_SUITE_P(
    Files, MapLoaderTest,
    ::testing::Values(
        LoaderCase{"Empty", ""},
        // Lines, none of them a resource line: an empty map with check's note.
        LoaderCase{"NoResourceLine", "[Other]\r\nnotes\n"},
        LoaderCase{"Clean", line("Asteroid", 0, 0, 0, 1500) + line("DustCloud", 9000, 0, 0, 800)},
        LoaderCase{"NoFinalLineBreak", "Resources     Asteroid,0,0,0,Sphere,b.dist,1,5,10,0,0,0,?"},
        LoaderCase{"BadLinesAmongGood",
                   line("Asteroid", 0, 0, 0, 10) + "Resources     Asteroid,1,2\r\n[Other]\r\n" +
                       "Resources     Comet,0,0,0,Sphere,b.dist,1,5,10,0,0,0,?\r\n" +
                       "Resources     Asteroid,x,0,0,Sphere,b.dist,1,5,10,0,0,0,?\n"},
        LoaderCase{"RepeatsOfReadAndUnreadLines",
                   line("Asteroid", 0, 0, 0, 10) + "Resources     Asteroid,1,2\r\n" +
                       line("Asteroid", 0, 0, 0, 10) + "Resources     Asteroid,1,2\r\n" +
                       line("Asteroid", 5, 0, 0, 10)},
        LoaderCase{"MoreOverlapsThanListed", crowd()},
        LoaderCase{"CutOffWithinTheHead", line("Asteroid", 0, 0, 0, 10) + "Resou"},
        LoaderCase{"CutOffInTheFields", line("Asteroid", 0, 0, 0, 10) + "Resources     Asteroid,1"},
        LoaderCase{"CoordinatesBeyondWholeUnits", line("Asteroid", 1e18, -0x1p53, 0, 10)},
        // Findings whose words quote the line: made again from the file, they must read as
        // check's.
        LoaderCase{"WordsThatQuoteTheLine",
                   "Resources     Asteroid,1e3x,0,\"0\",Cube,belt,20,15OO,,a,b,7,x\r\n"
                   "Resources  Asteroid,0,0,0,Sphere,b.dist.dist,1,5,11,0,0,2048,?\r\n"
                   "Resources     Asteroid,0,0,0,Sphere,b.dist,1,5,10,0,0,0,9\r\n"
                   "Resources\tAsteroid,\x01\x7f,0,0\r\n" +
                       line("Asteroid", 0, 0, 0, 10)},
        LoaderCase{"OverlongLine", "Resources     Asteroid," + std::string(1 << 21, '7') +
                                       "\r\n" + line("Asteroid", 0, 0, 0, 10) +
                                       "Resources     Asteroid," + std::string(1 << 20, '1')},
        // Far apart, so that lines are found again from the kept line starts.
        LoaderCase{"ManyBadLinesAmongOtherRecords", [] {
                       std::string text;
                       for (int i = 0; i < 3000; ++i) {
                           text += i % 7 == 0   ? std::string("[Other] ") + std::string(i, 'o') + "\n"
                                   : i % 3 == 0 ? line("Asteroid", i * 10000, 0, 0, 10)
                                                : "Resources     Asteroid," + std::to_string(i) +
                                                      (i % 2 ? "\n" : "\r\n");
                       }
                       return text + "Resources";
                   }()}),
    [](const ::testing::TestParamInfo<LoaderCase>& info) { return std::string(info.param.name); });

struct LimitsCase {
    const char* name;
    talvane::CheckLimits limits;
    std::size_t listedPairs;
    bool note;
};

class MapLoaderLimitsTest : public ::testing::TestWithParam<LimitsCase> {};

// The pairs are listed as far as the load's limits go, in check's order and words, and past them
// the note says how many more (at least) are not, and how many are.
TEST_P(MapLoaderLimitsTest, ListsThePairsAsFarAsTheLimits) {
    const LimitsCase& c = GetParam();
    const std::string text = crowd();
    const auto path = std::filesystem::temp_directory_path() /
                      (std::string("map_loader_test_limits_") + c.name + ".res");
    std::ofstream(path, std::ios::binary) << text;
    talvane::LoadControl control;
    control.limits = c.limits;
    const talvane::LoadResult result = talvane::loadMap(path.string(), control);
    std::filesystem::remove(path);
    ASSERT_TRUE(result.map) << result.error;
    const talvane::MapData& map = *result.map;
    talvane::PassOptions options;
    options.limits = c.limits;
    const talvane::test::Collected pass = talvane::test::passOver(text, options);
    std::vector<talvane::test::Found> listed;
    std::vector<std::string> words;
    std::size_t pairs = 0;
    for (std::size_t row = 0; row < map.findings.size(); ++row) {
        listed.push_back(foundOf(map, row, pass));
        words.push_back(map.findingWords(map.findings[row]).value().second);
        pairs += listed.back().kind == talvane::test::Kind::SphereOverlap;
    }
    EXPECT_EQ(listed, pass.found);
    EXPECT_EQ(words, pass.words);
    EXPECT_EQ(pairs, c.listedPairs);
    EXPECT_EQ(!listed.empty() && listed.back().kind == talvane::test::Kind::UnlistedNote, c.note);
    EXPECT_EQ(map.summary.warnings, pass.summary.warnings);
    EXPECT_EQ(map.summary.overlapsCounted, pass.summary.overlapsCounted);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, MapLoaderLimitsTest,
    ::testing::Values(
        // The window's own: every one of the 190 pairs (check lists 100), no note.
        LimitsCase{"TheWindows", talvane::mapWindowLimits, 190, false},
        // The budget spent while listing: 50 listed, "at least" so many more.
        LimitsCase{"BudgetSpent", {50, 0}, 50, true},
        // Counted beyond the listed ones: 50 listed and exactly 140 more.
        LimitsCase{"CountedBeyond", {50, 1000}, 50, true}),
    [](const ::testing::TestParamInfo<LimitsCase>& info) { return std::string(info.param.name); });

// The window lists fewer pairs than check counts, but counts them as far: it says "at least" of
// the same maps.
TEST(MapLoaderLimits, CountAsFarAsCheck) {
    EXPECT_EQ(talvane::pairsToCount(talvane::mapWindowLimits),
              talvane::pairsToCount(talvane::CheckLimits{}));
    EXPECT_GT(talvane::mapWindowLimits.listedOverlaps, talvane::maxListedOverlaps);
}

// Findings the window once passed over: a cut-off last line, coordinates beyond whole units.
TEST(MapLoader, ListsACutOffLastLineAndFarCoordinates) {
    const auto path = std::filesystem::temp_directory_path() / "map_loader_test_cut.res";
    std::ofstream(path, std::ios::binary) << line("Asteroid", 1e18, 0, 0, 10) + "R";
    talvane::LoadControl control;
    const talvane::LoadResult result = talvane::loadMap(path.string(), control);
    ASSERT_TRUE(result.map) << result.error;
    std::vector<std::pair<std::uint64_t, FindingLevel>> listed;
    for (std::size_t row = 0; row < result.map->findings.size(); ++row) {
        const talvane::MapFinding f = result.map->findings[row];
        const auto words = result.map->findingWords(f);
        ASSERT_TRUE(words);
        listed.emplace_back(f.line, words->first);
    }
    std::filesystem::remove(path);
    const std::vector<std::pair<std::uint64_t, FindingLevel>> expected{{1, FindingLevel::Warning},
                                                                       {2, FindingLevel::Error}};
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(result.map->summary.errors, 1u);
}

// The spheres of a file read again after another program changed it are found by their
// lines' bytes, never by their place in the file alone: a sphere moved up or down by lines
// added or removed before it is found, one whose line changed or whose bytes are no longer
// there once is not.
TEST(MapLoader, SpheresAreFoundAgainByTheirLines) {
    // a and b share a place and a size; only their distribution's name tells them apart.
    const std::string a = line("Asteroid", 1, 0, 0, 10);
    std::string b = a;
    b.replace(b.find("belt.dist"), 9, "rock.dist");
    const std::string c = line("Asteroid", 2, 0, 0, 10);
    const std::string d = line("DustCloud", 3, 0, 0, 10);
    const std::string e = line("Asteroid", 4, 0, 0, 10);
    const std::optional<std::size_t> gone;
    const struct {
        const char* name;
        std::string before;
        std::string after;
        std::vector<std::size_t> chosen;
        std::vector<std::optional<std::size_t>> found;
    } cases[] = {
        {"the first removed", a + b + c, b + c, {0, 1, 2}, {gone, 0, 1}},
        {"a line that is no sphere put first", a + b + c, "[Belt]\r\n" + a + b + c, {1}, {1}},
        {"one of the same place rewritten", a + b + c, a + a + c, {1, 2}, {gone, 2}},
        {"twice before, once after", a + c + a, c + a, {0, 2}, {gone, 1}},
        {"reordered, each once", a + c + d + e, e + d + c + a, {1, 2}, {2, 1}},
        {"there twice after", c + d + e, e + d + d, {1}, {gone}},
        {"more after the end", a + c, a + c + d, {0, 1}, {0, 1}},
        {"emptied", a + c, "", {0, 1}, {gone, gone}},
    };
    const auto spheresOf = [](const std::string& text) {
        const auto path = std::filesystem::temp_directory_path() / "map_loader_test_again.res";
        std::ofstream(path, std::ios::binary) << text;
        talvane::LoadControl control;
        talvane::LoadResult result = talvane::loadMap(path.string(), control);
        std::filesystem::remove(path);
        EXPECT_TRUE(result.map) << result.error;
        return result.map ? result.map->spheres : talvane::MapSpheres();
    };
    for (const auto& c : cases) {
        EXPECT_EQ(talvane::findAgain(spheresOf(c.before), spheresOf(c.after), c.chosen), c.found)
            << c.name;
    }
}

TEST(MapLoader, OverlappingSpheresAreMarkedBeyondTheListedPairs) {
    const auto path = std::filesystem::temp_directory_path() / "map_loader_test_marks.res";
    std::ofstream(path, std::ios::binary)
        << crowd() + line("DustCloud", 100000, 0, 0, 10) + line("Asteroid", 0, 0, 0, 100);
    talvane::LoadControl control;
    const talvane::LoadResult result = talvane::loadMap(path.string(), control);
    std::filesystem::remove(path);
    ASSERT_TRUE(result.map) << result.error;
    const auto& spheres = result.map->spheres;
    ASSERT_EQ(spheres.size(), 22u);
    for (std::size_t i = 0; i < 20; ++i) {
        EXPECT_TRUE(spheres[i].overlaps) << "line " << spheres[i].line;
    }
    EXPECT_FALSE(spheres[20].overlaps); // far from the rest
    // A repeat of line 1 is the same sphere, not one more overlapping it.
    EXPECT_FALSE(spheres[21].overlaps);
}

TEST(MapLoader, FirstLookComesBeforeTheOverlaps) {
    const auto path = std::filesystem::temp_directory_path() / "map_loader_test_first.res";
    std::ofstream(path, std::ios::binary) << crowd();
    talvane::LoadControl control;
    std::shared_ptr<const talvane::MapData> first;
    const talvane::LoadResult result =
        talvane::loadMap(path.string(), control, [&](auto map) { first = std::move(map); });
    std::filesystem::remove(path);
    ASSERT_TRUE(first && result.map);
    EXPECT_FALSE(first->complete);
    EXPECT_EQ(first->spheres.size(), result.map->spheres.size());
    EXPECT_TRUE(first->findings.empty());
    // The first look shares its spheres with the map, so it is told by what it draws; the
    // map's grids share the first look's points too, with the overlaps marked on the map's own.
    const auto overlapsDrawn = [](const talvane::SphereGrid& grid) {
        std::size_t drawn = 0;
        grid.forEachNear(-1e9, -1e9, 1e9, 1e9, [&](const talvane::SphereGrid::Point& p) {
            drawn += p.lookOf() == talvane::SphereGrid::Look::Overlap;
        });
        return drawn;
    };
    EXPECT_EQ(overlapsDrawn(first->top), 0u);
    EXPECT_EQ(overlapsDrawn(first->side), 0u);
    EXPECT_EQ(overlapsDrawn(result.map->top), 20u);
    EXPECT_EQ(overlapsDrawn(result.map->side), 20u);
}

TEST(MapLoader, ACancelledLoadGivesNoMap) {
    const auto path = std::filesystem::temp_directory_path() / "map_loader_test_cancel.res";
    std::ofstream(path, std::ios::binary) << crowd();
    talvane::LoadControl control;
    control.cancelled = true;
    const talvane::LoadResult result = talvane::loadMap(path.string(), control);
    std::filesystem::remove(path);
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.map);
}

// A cancel that comes once the lines are read stops the whole-file checks: no half-checked map.
TEST(MapLoader, ACancelDuringTheChecksGivesNoMap) {
    const auto path = std::filesystem::temp_directory_path() / "map_loader_test_cancel_checks.res";
    std::ofstream(path, std::ios::binary) << crowd();
    talvane::LoadControl control;
    const talvane::LoadResult result =
        talvane::loadMap(path.string(), control, [&](auto) { control.cancelled = true; });
    std::filesystem::remove(path);
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.map);
}

// A named pipe in a fresh folder, removed with it.
class Fifo {
public:
    explicit Fifo(const std::string& name)
        : m_folder(std::filesystem::temp_directory_path() /
                   ("map_loader_test_fifo_" + std::to_string(::getpid()))),
          m_path(m_folder / name) {
        std::filesystem::create_directories(m_folder);
        std::filesystem::remove(m_path);
        EXPECT_EQ(::mkfifo(m_path.c_str(), 0600), 0);
    }
    ~Fifo() { std::filesystem::remove_all(m_folder); }
    std::string path() const { return m_path.string(); }
    // True while something still has the pipe open for reading.
    bool hasReader() const {
        const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
        }
        return fd >= 0;
    }

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_path;
};

// Opening a pipe that no program writes into waits for one; the wait can be cancelled.
TEST(MapLoader, APipeWithNoWriterCanBeCancelled) {
    const Fifo fifo("no-writer.res");
    talvane::LoadControl control;
    talvane::LoadResult result;
    std::thread load([&] { result = talvane::loadMap(fifo.path(), control); });
    // The load says when it waits on the pipe; only then is the cancel sent.
    while (!control.waitingForInput) {
        std::this_thread::yield();
    }
    control.cancelled = true;
    load.join();
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.map);
    EXPECT_FALSE(fifo.hasReader());
}

// What is written into a pipe is read once its writer has closed it.
TEST(MapLoader, APipeIsReadToItsEnd) {
    const Fifo fifo("written.res");
    talvane::LoadControl control;
    talvane::LoadResult result;
    std::thread load([&] { result = talvane::loadMap(fifo.path(), control); });
    while (!control.waitingForInput) {
        std::this_thread::yield();
    }
    {
        std::ofstream out(fifo.path(), std::ios::binary);
        out << line("Asteroid", 0, 0, 0, 1500) << line("DustCloud", 9000, 0, 0, 800);
    }
    load.join();
    ASSERT_TRUE(result.map) << result.error;
    EXPECT_EQ(result.map->spheres.size(), 2u);
}

struct EndlessCase {
    const char* name;
    char byte; // what a writer pours into a pipe without end; 0 for none
    const char* device;
    const char* said;
};

class EndlessSourceTest : public ::testing::TestWithParam<EndlessCase> {};

// A source that never ends a line is given up with a message, not read for ever: devices at
// once, a pipe after a line longer than the reader keeps.
TEST_P(EndlessSourceTest, IsAnsweredAndTheReadingEnds) {
    const EndlessCase& c = GetParam();
    std::signal(SIGPIPE, SIG_IGN); // the writer learns of the reader's end by EPIPE
    const Fifo fifo("endless.res");
    std::atomic<bool> writing{false};
    std::thread writer;
    std::string path = c.device;
    if (path.empty()) {
        path = fifo.path();
        writing = true;
        writer = std::thread([&] {
            const int fd = ::open(fifo.path().c_str(), O_WRONLY | O_CLOEXEC);
            const std::string block(1 << 16, c.byte);
            while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
            }
            if (fd >= 0) {
                ::close(fd);
            }
            writing = false;
        });
    }
    talvane::LoadControl control;
    const talvane::LoadResult result = talvane::loadMap(path, control);
    if (writer.joinable()) {
        writer.join();
    }
    EXPECT_FALSE(result.map);
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(result.error, path + c.said);
    EXPECT_FALSE(writing); // the pipe was closed, not left open by a stopped read
}

INSTANTIATE_TEST_SUITE_P(
    Sources, EndlessSourceTest,
    ::testing::Values(
        EndlessCase{"DevZero", 0, "/dev/zero",
                    ": is a device, not a file: the map window reads files and named pipes"},
        EndlessCase{"DevUrandom", 0, "/dev/urandom",
                    ": is a device, not a file: the map window reads files and named pipes"},
        EndlessCase{"PipeOfLetters", 'x', "",
                    ": cannot be read: more than 1 MiB came through it without a line end, "
                    "which no resource file holds, so the reading stopped there"},
        EndlessCase{"PipeOfZeros", '\0', "",
                    ": cannot be read: more than 1 MiB came through it without a line end, "
                    "which no resource file holds, so the reading stopped there"}),
    [](const ::testing::TestParamInfo<EndlessCase>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// The lines of a text, without their line ends, from line 1 at index 0.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') {
            l.pop_back();
        }
        lines.push_back(l);
    }
    return lines;
}

struct ReadBackCase {
    const char* name;
    std::string text;
};

class MapReadBackTest : public ::testing::TestWithParam<ReadBackCase> {};

// A sphere's line and the line of a finding are read back from the file when shown: the line
// that was read, whatever the line ends and however far from the kept line starts.
TEST_P(MapReadBackTest, TheLineShownIsTheLineRead) {
    const std::string text = GetParam().text;
    const auto path = std::filesystem::temp_directory_path() /
                      (std::string("map_read_back_test_") + GetParam().name + ".res");
    std::ofstream(path, std::ios::binary) << text;
    talvane::LoadControl control;
    const talvane::LoadResult result = talvane::loadMap(path.string(), control);
    ASSERT_TRUE(result.map) << result.error;
    const std::vector<std::string> lines = linesOf(text);
    const talvane::MapData& map = *result.map;
    ASSERT_FALSE(map.spheres.empty());
    for (const talvane::MapSphere& s : map.spheres) {
        EXPECT_EQ(map.textOf(s), lines[s.line - 1]) << "line " << s.line;
    }
    ASSERT_FALSE(map.findings.empty());
    for (std::size_t row = 0; row < map.findings.size(); ++row) {
        const talvane::MapFinding f = map.findings[row];
        if (f.line > 0) {
            EXPECT_EQ(map.lineTextOf(f), lines[f.line - 1].substr(0, 4096)) << "line " << f.line;
        }
    }
    std::filesystem::remove(path);
}

std::string mixedLines(int count, const std::string& end) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += i % 5 == 0   ? "[Other] " + std::string(i % 700, '.') + end
                : i % 4 == 0 ? "Resources     Asteroid,bad " + std::to_string(i) + end
                             : "Resources     Asteroid," + std::to_string(i * 5000) +
                                   ",0,0,Sphere,b.dist,1,10,20,0,0,0,?" + end;
    }
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Files, MapReadBackTest,
    ::testing::Values(ReadBackCase{"CrLf", mixedLines(5000, "\r\n")},
                      ReadBackCase{"Lf", mixedLines(5000, "\n")},
                      ReadBackCase{"LastLineWithoutEnd",
                                   mixedLines(9, "\r\n") +
                                       "Resources     Asteroid,0,9,0,Sphere,b.dist,1,10,20,0,0,"
                                       "0,?"},
                      ReadBackCase{"LongLinesBetween",
                                   [] {
                                       std::string text;
                                       for (int i = 0; i < 40; ++i) {
                                           text += "[Other] " + std::string(300000, 'x') + "\r\n" +
                                                   mixedLines(7, i % 2 ? "\n" : "\r\n");
                                       }
                                       return text;
                                   }()}),
    [](const ::testing::TestParamInfo<ReadBackCase>& info) {
        return std::string(info.param.name);
    });

struct ChangeCase {
    const char* name;
    // Changes the file at the path after it was read.
    std::function<void(const std::filesystem::path&)> change;
};

class MapChangedFileTest : public ::testing::TestWithParam<ChangeCase> {};

const std::string changedFileText = line("Asteroid", 0, 0, 0, 10) +
                                    "Resources     Asteroid,1,2\r\n" +
                                    line("DustCloud", 500, 0, 0, 10);

// A file changed since it was read gives no line, never a wrong one: the window reads it again.
TEST_P(MapChangedFileTest, GivesNoLine) {
    const auto path = std::filesystem::temp_directory_path() /
                      (std::string("map_changed_test_") + GetParam().name + ".res");
    std::ofstream(path, std::ios::binary) << changedFileText;
    talvane::LoadControl control;
    const talvane::LoadResult result = talvane::loadMap(path.string(), control);
    ASSERT_TRUE(result.map) << result.error;
    const talvane::MapData& map = *result.map;
    ASSERT_EQ(map.spheres.size(), 2u);
    ASSERT_TRUE(map.textOf(map.spheres[1]));
    GetParam().change(path);
    // The first line may stay as it was; if it is shown, it is the line that was read.
    const auto first = map.textOf(map.spheres[0]);
    EXPECT_TRUE(!first || *first == linesOf(changedFileText)[0]);
    EXPECT_FALSE(map.textOf(map.spheres[1]));
    ASSERT_FALSE(map.findings.empty());
    EXPECT_EQ(map.findings[0].line, 2u);
    EXPECT_FALSE(map.findingWords(map.findings[0]));
    EXPECT_FALSE(map.lineTextOf(map.findings[0]));
    std::filesystem::remove(path);
}

// The same size and time as before, other bytes: the lines themselves tell.
void rewriteKeepingTime(const std::filesystem::path& path, const std::string& text) {
    const auto time = std::filesystem::last_write_time(path);
    std::fstream(path, std::ios::binary | std::ios::in | std::ios::out) << text;
    std::filesystem::last_write_time(path, time);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, MapChangedFileTest,
    ::testing::Values(ChangeCase{"Appended",
                                 [](const auto& path) {
                                     std::ofstream(path, std::ios::binary | std::ios::app)
                                         << line("Asteroid", 9, 9, 9, 9);
                                 }},
                      ChangeCase{"ReplacedByRenaming",
                                 [](const auto& path) {
                                     const auto other = path.string() + ".new";
                                     std::string text = changedFileText;
                                     text[0] = '#';
                                     std::ofstream(other, std::ios::binary) << text;
                                     std::filesystem::rename(other, path);
                                 }},
                      ChangeCase{"RewrittenInPlace",
                                 [](const auto& path) {
                                     std::string text = changedFileText;
                                     text[0] = '#'; // the same size
                                     std::ofstream(path, std::ios::binary) << text;
                                 }},
                      ChangeCase{"RewrittenKeepingSizeAndTime",
                                 [](const auto& path) {
                                     // Each sphere moves and the bad line reads another way.
                                     rewriteKeepingTime(path, linesOf(changedFileText)[0] + "\r\n" +
                                                                  "Resources     Asteroid,1,3\r\n" +
                                                                  line("DustCloud", 600, 0, 0, 10));
                                 }},
                      ChangeCase{"Deleted",
                                 [](const auto& path) { std::filesystem::remove(path); }}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// A named pipe cannot be read twice: its bytes are kept, and its lines are shown from them.
TEST(MapReadBack, ThePipesLinesAreShownFromWhatWasRead) {
    const auto path = std::filesystem::temp_directory_path() / "map_read_back_test_pipe";
    std::filesystem::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const std::string text = mixedLines(600, "\r\n");
    std::thread writer([&] { std::ofstream(path, std::ios::binary) << text; });
    talvane::LoadControl control;
    const talvane::LoadResult result = talvane::loadMap(path.string(), control);
    writer.join();
    std::filesystem::remove(path);
    ASSERT_TRUE(result.map) << result.error;
    const talvane::MapData& map = *result.map;
    const std::vector<std::string> lines = linesOf(text);
    ASSERT_FALSE(map.spheres.empty());
    for (const talvane::MapSphere& s : map.spheres) {
        EXPECT_EQ(map.textOf(s), lines[s.line - 1]) << "line " << s.line;
    }
    ASSERT_FALSE(map.findings.empty());
    const talvane::MapFinding last = map.findings[map.findings.size() - 1];
    EXPECT_EQ(map.lineTextOf(last), lines[last.line - 1]);
    EXPECT_TRUE(map.findingWords(last));
}

} // namespace

namespace {

// Rows are found from the counts on their lines, past lines without findings and across blocks
// of lines, also for a line with more findings than half a byte holds.
TEST(MapFindingRows, FollowTheCountsOfTheirLines) {
    auto of = std::make_shared<talvane::MapFindings::OfLines>();
    of->add(2, 3, 0);
    of->add(5000, 20, 7); // past a block of lines without findings
    of->add(5001, 1, 0);
    talvane::MapFindings findings;
    findings.ofLines = of;
    findings.later = {{6000, 2}};
    ASSERT_EQ(findings.size(), 25u);
    EXPECT_EQ(findings[0].line, 2u);
    EXPECT_EQ(findings[2].place, 2u);
    EXPECT_EQ(findings[3].line, 5000u);
    EXPECT_EQ(findings[22].line, 5000u);
    EXPECT_EQ(findings[22].place, 19u);
    EXPECT_EQ(findings[23].line, 5001u);
    EXPECT_EQ(findings[24].kind, talvane::FindingKind::Repeat);
    EXPECT_EQ(findings[24].otherLine, 2u);
    EXPECT_EQ(findings.firstRowOf(5000), 3u);
    EXPECT_EQ(findings.rowsOf(5001), std::vector<std::size_t>{23});
    EXPECT_EQ(findings.firstRowOf(6000), 24u);
    EXPECT_FALSE(findings.firstRowOf(3));
}

} // namespace

// A search shared among parts gives every sphere the whole search gives, once, each from the
// part whose band of centres holds it: on a map of giants (every sphere wider than a cell), a
// sparse one, and one with a few giants, whole and zoomed in, split in up to more parts than
// there are rows.
TEST(SphereGrid, ASharedSearchGivesEverySphereOnceFromItsBand) {
    struct Case {
        const char* name;
        double giantRadius;
        std::size_t giantEvery;
        double lo, hi; // the searched square
    };
    const Case cases[] = {
        {"giants, whole", 1500, 1, -1e9, 1e9},  {"giants, zoomed in", 1500, 1, -800, 300},
        {"sparse, whole", 0, 0, -1e9, 1e9},     {"sparse, zoomed in", 0, 0, 1000, 2000},
        {"a few giants", 900, 97, -2000, 4000}, {"a few giants, a corner", 900, 97, 4000, 5000},
    };
    for (const Case& c : cases) {
        std::vector<talvane::MapSphere> spheres;
        std::uint64_t state = 7;
        const auto next = [&] {
            state = state * 6364136223846793005u + 1442695040888963407u;
            return static_cast<double>(state >> 11) / 9007199254740992.0;
        };
        for (std::size_t i = 0; i < 20'000; ++i) {
            talvane::MapSphere s;
            s.x = std::round(next() * 10'000 - 5'000);
            s.y = std::round(next() * 10'000 - 5'000);
            s.radius = c.giantEvery && i % c.giantEvery == 0 ? c.giantRadius : 3;
            spheres.push_back(s);
        }
        talvane::SphereGrid grid;
        grid.build(spheres, talvane::SphereGrid::Plane::XY);
        std::vector<int> whole(spheres.size(), 0);
        grid.forEachNear(c.lo, c.lo, c.hi, c.hi,
                         [&](const talvane::SphereGrid::Point& p) { ++whole[p.index]; });
        for (const std::size_t parts : {1u, 2u, 3u, 4u, 7u, 5000u}) {
            SCOPED_TRACE(std::string(c.name) + ", parts: " + std::to_string(parts));
            std::vector<int> shared(spheres.size(), 0);
            for (std::size_t part = 0; part < parts; ++part) {
                const auto [lowest, highest] = grid.centresOf(c.lo, c.hi, part, parts);
                std::size_t outside = 0;
                grid.forEachNear(c.lo, c.lo, c.hi, c.hi, part, parts,
                                 [&](const talvane::SphereGrid::Point& p) {
                                     ++shared[p.index];
                                     const double b = spheres[p.index].y;
                                     outside += b < lowest - 1e-6 || b > highest + 1e-6;
                                 });
                EXPECT_EQ(outside, 0u) << "part " << part;
            }
            EXPECT_EQ(shared, whole);
        }
        EXPECT_GT(std::count(whole.begin(), whole.end(), 1), 0);
        EXPECT_EQ(std::count_if(whole.begin(), whole.end(), [](int n) { return n > 1; }), 0);
    }
}

// A compact grid (the first look's, while the whole-file checks run) gives the very points a grid
// of points gives, in the same order, before and after the overlaps are marked: on both planes,
// with giants and without, whole and zoomed in, shared among parts; the points the map then
// keeps are those a grid of points built afresh would hold.
TEST(SphereGrid, ACompactGridGivesThePointsOfAGridOfPoints) {
    struct Case {
        const char* name;
        double giantRadius;
        std::size_t giantEvery;
        double lo, hi; // the searched square
    };
    const Case cases[] = {
        {"sparse, whole", 0, 0, -1e9, 1e9},
        {"sparse, zoomed in", 0, 0, 1000, 2000},
        {"a few giants", 900, 97, -2000, 4000},
        {"giants, zoomed in", 1500, 1, -800, 300},
    };
    using Grid = talvane::SphereGrid;
    for (const Case& c : cases) {
        std::vector<talvane::MapSphere> spheres;
        std::uint64_t state = 11;
        const auto next = [&] {
            state = state * 6364136223846793005u + 1442695040888963407u;
            return static_cast<double>(state >> 11) / 9007199254740992.0;
        };
        for (std::size_t i = 0; i < 20'000; ++i) {
            talvane::MapSphere s;
            s.x = next() * 10'000 - 5'000;
            s.y = std::round(next() * 10'000 - 5'000);
            s.z = next() * 8'000 - 3'000;
            s.radius = c.giantEvery && i % c.giantEvery == 0 ? c.giantRadius : 2.5;
            s.layer = i % 3 ? talvane::MapLayer::Asteroid : talvane::MapLayer::DustCloud;
            spheres.push_back(s);
        }
        const auto given = [&](const Grid& grid, std::size_t parts) {
            std::vector<std::tuple<float, float, float, std::uint32_t, std::uint32_t>> all;
            for (std::size_t part = 0; part < parts; ++part) {
                grid.forEachNear(c.lo, c.lo, c.hi, c.hi, part, parts, [&](const Grid::Point& p) {
                    all.emplace_back(p.a, p.b, p.radius, p.index, p.look);
                });
            }
            return all;
        };
        for (const Grid::Plane plane : {Grid::Plane::XY, Grid::Plane::XZ}) {
            SCOPED_TRACE(std::string(c.name) + (plane == Grid::Plane::XY ? ", top" : ", side"));
            std::vector<talvane::MapSphere> now = spheres;
            Grid points, compact;
            points.build(now, plane);
            compact.build(now, plane, Grid::Keeping::Compact);
            for (const std::size_t parts : {1u, 3u}) {
                EXPECT_EQ(given(compact, parts), given(points, parts)) << parts << " parts";
            }
            ASSERT_FALSE(given(points, 1).empty());
            for (std::size_t i = 0; i < now.size(); i += 7) {
                now[i].overlaps = true;
            }
            const Grid fresh = [&] {
                Grid grid;
                grid.build(now, plane);
                return grid;
            }();
            const Grid markedPoints = points.withLooksOf(now);
            const Grid markedCompact = compact.withLooksOf(now);
            for (const std::size_t parts : {1u, 3u}) {
                EXPECT_EQ(given(markedCompact, parts), given(markedPoints, parts)) << parts;
                EXPECT_EQ(given(markedCompact, parts), given(fresh, parts)) << parts;
            }
            // What was drawn before the marks stays as it was.
            EXPECT_EQ(given(compact, 1), given(points, 1));
        }
    }
}
