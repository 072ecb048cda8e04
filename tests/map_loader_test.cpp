/*
 * Holds loadMap against checkResourceFile on the same text, then tries the ways in which a load
 * can end without a map. Plain texts go to a temporary file, which is loaded and removed before
 * the result is judged; pipes come from Fifo, which removes its folder at the end of the test.
 * LoadControl is the state shared with a running load: the test sets cancelled, the load sets
 * waitingForInput. Where a load or a writer runs in a thread of its own, that thread is joined
 * before its results are read.
 */
#include "talvane/map_loader.h"
#include "talvane/resource_check.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using talvane::FindingLevel;

struct Said {
    std::uint64_t line;
    std::string level;
    std::string text;
    bool operator==(const Said&) const = default;
};

// Found by GoogleTest when a comparison fails, so that the lists print as readable findings and
// not as raw bytes.
std::ostream& operator<<(std::ostream& out, const Said& s) {
    return out << s.line << ": " << s.level << ": " << s.text;
}

// The number after 20 is the radius that the tests reckon with; the one after it is written as
// twice that. Streams print six significant digits by default, so 100000 stays as it is, while
// 1000000 would come out as 1e+06.
std::string line(const std::string& kind, double x, double y, double z, double radius) {
    std::ostringstream out;
    out << "Resources     " << kind << ',' << x << ',' << y << ',' << z << ",Sphere,belt.dist,20,"
        << radius << ',' << 2 * radius << ",0,0,0,?\r\n";
    return out.str();
}

// Many spheres at nearly one point: more overlapping pairs than check lists.
std::string crowd() {
    std::string text;
    // The centres run from x = 0 to 19 and two radii make 200, so every pair overlaps: 20 * 19 / 2
    // = 190 pairs.
    for (int i = 0; i < 20; ++i) {
        text += line("Asteroid", i, 0, 0, 100);
    }
    return text;
}

// The name becomes part of both the test's name and its temporary file's name, so it must be
// unique and hold only letters, digits and underscores.
struct LoaderCase {
    const char* name;
    std::string text;
};

class MapLoaderTest : public ::testing::TestWithParam<LoaderCase> {};

// The map window lists what check says of a file, finding for finding, in check's order.
TEST_P(MapLoaderTest, FindingsAndCountsAreCheck) {
    const std::string text = GetParam().text;
    const auto path = std::filesystem::temp_directory_path() /
                      (std::string("map_loader_test_") + GetParam().name + ".res");
    // The stream is a temporary that closes at the end of this statement, so the whole text is in
    // the file before loadMap opens it. Binary mode keeps each \r\n as written.
    std::ofstream(path, std::ios::binary) << text;

    talvane::LoadControl control;
    const talvane::LoadResult result = talvane::loadMap(path.string(), control);
    std::filesystem::remove(path);
    ASSERT_TRUE(result.map) << result.error;
    EXPECT_TRUE(result.map->complete);

    std::istringstream in(text);
    std::ostringstream out;
    // Reads the same text from memory under the short name F, which the pattern below looks for at
    // the start of a finding.
    const talvane::CheckSummary summary = talvane::checkResourceFile(in, "F", out);
    std::vector<Said> expected;
    // The line number may be missing: "F:12: error: text" gives 12, error and text, while "F:
    // note: text" gives an empty number. Output lines of another form, such as totals, do not
    // match and are passed over.
    const std::regex form("^F:(\\d*):? ?(error|warning|note): (.*)$");
    std::istringstream said(out.str());
    for (std::string l; std::getline(said, l);) {
        std::smatch m;
        if (std::regex_match(l, m, form)) {
            // An empty number must be caught here, since stoull throws when it finds no digits.
            expected.push_back({m[1].str().empty() ? 0 : std::stoull(m[1].str()), m[2], m[3]});
        }
    }
    std::vector<Said> listed;
    // Copied in the order of the map's list without sorting, so a finding in the wrong place fails
    // the comparison just as a missing one does.
    for (const talvane::MapFinding& f : result.map->findings) {
        listed.push_back({f.line,
                          f.level == FindingLevel::Error     ? "error"
                          : f.level == FindingLevel::Warning ? "warning"
                                                             : "note",
                          f.text});
    }
    EXPECT_EQ(listed, expected);
    const talvane::CheckSummary& got = result.map->summary;
    EXPECT_EQ(got.lines, summary.lines);
    EXPECT_EQ(got.resourceLines, summary.resourceLines);
    EXPECT_EQ(got.asteroids, summary.asteroids);
    EXPECT_EQ(got.dustClouds, summary.dustClouds);
    EXPECT_EQ(got.errors, summary.errors);
    EXPECT_EQ(got.warnings, summary.warnings);
    EXPECT_EQ(got.unlistedOverlaps, summary.unlistedOverlaps);
}

INSTANTIATE_TEST_SUITE_P(
    Files, MapLoaderTest,
    ::testing::Values(
        LoaderCase{"Empty", ""},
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
        LoaderCase{"MoreOverlapsThanListed", crowd()}),
    [](const ::testing::TestParamInfo<LoaderCase>& info) { return std::string(info.param.name); });

TEST(MapLoader, OverlappingSpheresAreMarkedBeyondTheListedPairs) {
    const auto path = std::filesystem::temp_directory_path() / "map_loader_test_marks.res";
    std::ofstream(path, std::ios::binary)
        << crowd() + line("DustCloud", 100000, 0, 0, 10) + line("Asteroid", 0, 0, 0, 100);
    talvane::LoadControl control;
    const talvane::LoadResult result = talvane::loadMap(path.string(), control);
    std::filesystem::remove(path);
    ASSERT_TRUE(result.map) << result.error;
    const auto& spheres = result.map->spheres;
    // Twenty from the crowd, the far dust cloud and the repeat: a repeated line still has its own
    // entry among the spheres, so indexes keep step with the lines here.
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
    // The callback keeps the first map alive past the load. It is looked at only after loadMap has
    // returned, which shows that the later checks filled another map and left this one as it was
    // handed out.
    const talvane::LoadResult result =
        talvane::loadMap(path.string(), control, [&](auto map) { first = std::move(map); });
    std::filesystem::remove(path);
    ASSERT_TRUE(first && result.map);
    EXPECT_FALSE(first->complete);
    EXPECT_EQ(first->spheres.size(), result.map->spheres.size());
    EXPECT_TRUE(first->findings.empty());
    EXPECT_FALSE(first->spheres[0].overlaps);
    EXPECT_TRUE(result.map->spheres[0].overlaps);
}

TEST(MapLoader, ACancelledLoadGivesNoMap) {
    const auto path = std::filesystem::temp_directory_path() / "map_loader_test_cancel.res";
    std::ofstream(path, std::ios::binary) << crowd();
    talvane::LoadControl control;
    // Set before the load starts, so the load has to look at the flag itself and not rely on a
    // change while it runs.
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
    // By the time the flag is set the caller has already been given a first look, so a caller can
    // hold an incomplete map although the result has none.
    const talvane::LoadResult result =
        talvane::loadMap(path.string(), control, [&](auto) { control.cancelled = true; });
    std::filesystem::remove(path);
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.map);
}

// A named pipe in a fresh folder, removed with it.
class Fifo {
public:
    // The folder is named by process id alone, so keep to one Fifo at a time in a process: the
    // first to be destroyed takes the folder with it.
    explicit Fifo(const std::string& name)
        : m_folder(std::filesystem::temp_directory_path() /
                   ("map_loader_test_fifo_" + std::to_string(::getpid()))),
          m_path(m_folder / name) {
        std::filesystem::create_directories(m_folder);
        // mkfifo fails if the name is taken, so a pipe left by an earlier run that had the same
        // process id has to go first.
        std::filesystem::remove(m_path);
        EXPECT_EQ(::mkfifo(m_path.c_str(), 0600), 0);
    }
    ~Fifo() { std::filesystem::remove_all(m_folder); }
    std::string path() const { return m_path.string(); }
    // True while something still has the pipe open for reading.
    bool hasReader() const {
        // With O_NONBLOCK, opening a pipe for writing fails at once when nobody reads it; without
        // the flag this call would wait for a reader.
        const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
        }
        return fd >= 0;
    }

private:
    // Must stay declared before m_path, whose initializer uses it: members are set up in order of
    // declaration.
    std::filesystem::path m_folder;
    std::filesystem::path m_path;
};

// Opening a pipe that no program writes into waits for one; the wait can be cancelled.
TEST(MapLoader, APipeWithNoWriterCanBeCancelled) {
    const Fifo fifo("no-writer.res");
    talvane::LoadControl control;
    talvane::LoadResult result;
    // The thread writes result, so nothing may read it before the join. No ASSERT may stand in
    // between either: it would return from the test with the thread still joinable, which ends the
    // program.
    std::thread load([&] { result = talvane::loadMap(fifo.path(), control); });
    // The load says when it waits on the pipe; only then is the cancel sent.
    while (!control.waitingForInput) {
        std::this_thread::yield();
    }
    // Has to come before the join, as no writer will ever open this pipe and the load would wait
    // on.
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
    // Writing starts only once the load says that it waits, so the writer is sure to come later
    // than the reader.
    while (!control.waitingForInput) {
        std::this_thread::yield();
    }
    {
        // The inner block closes the stream before the join. A pipe's reader meets the end only
        // when its last writer has closed, so with the stream still open the join would never
        // return.
        std::ofstream out(fifo.path(), std::ios::binary);
        out << line("Asteroid", 0, 0, 0, 1500) << line("DustCloud", 9000, 0, 0, 800);
    }
    load.join();
    ASSERT_TRUE(result.map) << result.error;
    EXPECT_EQ(result.map->spheres.size(), 2u);
}

// An empty device, not a zero byte, is what asks for a pipe and a writer: PipeOfZeros has byte 0
// and still pours.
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
    // Without this the first write after the reader has closed would kill the whole test program.
    // The setting is for the process and is not put back.
    std::signal(SIGPIPE, SIG_IGN); // the writer learns of the reader's end by EPIPE
    const Fifo fifo("endless.res");
    std::atomic<bool> writing{false};
    std::thread writer;
    std::string path = c.device;
    if (path.empty()) {
        path = fifo.path();
        // Set before the thread starts; set afterwards, it could overwrite the writer's own false.
        writing = true;
        writer = std::thread([&] {
            const int fd = ::open(fifo.path().c_str(), O_WRONLY | O_CLOEXEC);
            // Sixteen blocks of 65536 bytes make exactly 1 MiB, so the reader must take part of a
            // seventeenth before more than 1 MiB has come through.
            const std::string block(1 << 16, c.byte);
            // Ends when write returns -1 because the reader has closed. While the pipe is open but
            // unread, write waits once the pipe is full.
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
    // Returns only if the load closed its end of the pipe; device cases start no writer and skip
    // it.
    if (writer.joinable()) {
        writer.join();
    }
    EXPECT_FALSE(result.map);
    EXPECT_FALSE(result.cancelled);
    // The whole message is compared, with the path in front, so a change of wording in the loader
    // has to be made in the cases below too.
    EXPECT_EQ(result.error, path + c.said);
    EXPECT_FALSE(writing); // the pipe was closed, not left open by a stopped read
}

INSTANTIATE_TEST_SUITE_P(
    Sources, EndlessSourceTest,
    ::testing::Values(
        EndlessCase{"DevZero", 0, "/dev/zero",
                    " is a device, not a file: the map window reads files and named pipes"},
        EndlessCase{"DevUrandom", 0, "/dev/urandom",
                    " is a device, not a file: the map window reads files and named pipes"},
        EndlessCase{"PipeOfLetters", 'x', "",
                    " cannot be read: more than 1 MiB came through it without a line end, "
                    "which no resource file holds, so the reading stopped there"},
        EndlessCase{"PipeOfZeros", '\0', "",
                    " cannot be read: more than 1 MiB came through it without a line end, "
                    "which no resource file holds, so the reading stopped there"}),
    [](const ::testing::TestParamInfo<EndlessCase>& info) { return std::string(info.param.name); });

} // namespace
