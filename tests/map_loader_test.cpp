#include "talvane/map_loader.h"
#include "talvane/resource_check.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using talvane::FindingLevel;

struct Said {
    std::uint64_t line;
    std::string level;
    std::string text;
    bool operator==(const Said&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Said& s) {
    return out << s.line << ": " << s.level << ": " << s.text;
}

std::string line(const std::string& kind, double x, double y, double z, double radius) {
    std::ostringstream out;
    out << "Resources     " << kind << ',' << x << ',' << y << ',' << z << ",Sphere,belt.dist,20,"
        << radius << ',' << 2 * radius << ",0,0,0,?\r\n";
    return out.str();
}

// Many spheres at nearly one point: more overlapping pairs than check lists.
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

// The map window lists what check says of a file, finding for finding, in check's order.
TEST_P(MapLoaderTest, FindingsAndCountsAreCheck) {
    const std::string text = GetParam().text;
    const auto path = std::filesystem::temp_directory_path() /
                      (std::string("map_loader_test_") + GetParam().name + ".res");
    std::ofstream(path, std::ios::binary) << text;

    talvane::LoadControl control;
    const talvane::LoadResult result = talvane::loadMap(path.string(), control);
    std::filesystem::remove(path);
    ASSERT_TRUE(result.map) << result.error;
    EXPECT_TRUE(result.map->complete);

    std::istringstream in(text);
    std::ostringstream out;
    const talvane::CheckSummary summary = talvane::checkResourceFile(in, "F", out);
    std::vector<Said> expected;
    const std::regex form("^F:(\\d*):? ?(error|warning|note): (.*)$");
    std::istringstream said(out.str());
    for (std::string l; std::getline(said, l);) {
        std::smatch m;
        if (std::regex_match(l, m, form)) {
            expected.push_back({m[1].str().empty() ? 0 : std::stoull(m[1].str()), m[2], m[3]});
        }
    }
    std::vector<Said> listed;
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
    EXPECT_EQ(got.overlapsCounted, summary.overlapsCounted);
    EXPECT_EQ(got.overlappingSpheres, summary.overlappingSpheres);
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
    EXPECT_FALSE(first->spheres[0].overlaps);
    EXPECT_TRUE(result.map->spheres[0].overlaps);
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

} // namespace
