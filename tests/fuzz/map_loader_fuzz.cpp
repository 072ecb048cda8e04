// Any bytes as the file the map window opens. The loader shows what the one pass finds in it,
// finding for finding and count for count (text without a resource line is an empty map with
// check's note; binary data without one is not a map at all); every line that reads is a sphere at
// its line, with its own text, within the bounds and found by both grids; the first look comes
// once, before the rest.
#include "fuzz_support.h"
#include "pass_findings.h"
#include "talvane/map_loader.h"
#include "talvane/resource_pass.h"
#include "talvane/resource_reader.h"
#include "talvane/sphere_index.h"

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace talvane;
using talvane::fuzz::expect;

struct Said {
    std::uint64_t line;
    FindingLevel level;
    std::string text;
    bool operator==(const Said&) const = default;
};

// What the one pass finds, as the window lists them: line, level and check's words.
std::vector<Said> findingsOfPass(const talvane::test::Collected& pass) {
    std::vector<Said> said;
    for (std::size_t i = 0; i < pass.found.size(); ++i) {
        const auto kind = static_cast<std::size_t>(pass.found[i].kind);
        const FindingLevel level = kind <= 5    ? FindingLevel::Error
                                   : kind <= 17 ? FindingLevel::Warning
                                                : FindingLevel::Note;
        said.push_back({pass.found[i].line, level, pass.words[i]});
    }
    return said;
}

struct Expected {
    Sphere sphere;
    std::uint64_t line;
    std::string text;
};

std::vector<Expected> spheresOf(std::string_view data) {
    std::istringstream in{std::string(data)};
    ResourceReader reader(in);
    std::vector<Expected> spheres;
    while (reader.next()) {
        if (const auto& record = reader.reading().record) {
            spheres.push_back(
                {{record->position.x, record->position.y, record->position.z, record->radius},
                 reader.line().number,
                 std::string(reader.line().text)});
        }
    }
    return spheres;
}

void expectGridFindsAll(const SphereGrid& grid, const MapData& map, bool side) {
    const MapBounds& b = map.bounds;
    std::vector<bool> found(map.spheres.size());
    grid.forEachNear(b.minX, side ? b.minZ : b.minY, b.maxX, side ? b.maxZ : b.maxY,
                     [&](const SphereGrid::Point& point) {
                         expect(point.index < found.size());
                         found[point.index] = true;
                     });
    for (const bool f : found) {
        expect(f);
    }
}

void expectMapHolds(const MapData& map, const std::vector<Expected>& spheres) {
    expect(map.spheres.size() == spheres.size());
    for (std::size_t i = 0; i < spheres.size(); ++i) {
        const MapSphere& s = map.spheres[i];
        const Expected& e = spheres[i];
        expect(s.line == e.line && map.textOf(s) == e.text);
        expect(s.x == e.sphere.x && s.y == e.sphere.y && s.z == e.sphere.z &&
               s.radius == e.sphere.radius);
        expect(map.sphereOfLine(s.line) == i);
        const double r = s.radius > 0 ? s.radius : 0.0;
        const MapBounds& b = map.bounds;
        expect(b.minX <= s.x - r && s.x + r <= b.maxX);
        expect(b.minY <= s.y - r && s.y + r <= b.maxY);
        expect(b.minZ <= s.z - r && s.z + r <= b.maxZ);
    }
    expectGridFindsAll(map.top, map, false);
    expectGridFindsAll(map.side, map, true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    const talvane::fuzz::MemoryFile file(data);
    LoadControl control;
    int looks = 0;
    std::size_t firstSpheres = 0;
    const LoadResult result =
        loadMap(file.path(), control, [&](std::shared_ptr<const MapData> first) {
            ++looks;
            expect(first && !first->complete);
            firstSpheres = first->spheres.size();
        });
    expect(!result.cancelled);
    expect(control.fileBytes == size && control.bytesRead == size);

    // The pass as the window asks for it: its pairs listed as far as the window lists them.
    talvane::PassOptions options;
    options.limits = talvane::mapWindowLimits;
    const talvane::test::Collected pass = talvane::test::passOver(std::string(data), options);
    const CheckSummary& summary = pass.summary;
    if (lacksResourceLines(summary) && data.substr(0, 1 << 16).find('\0') != data.npos) {
        // Binary data without one resource line is not a map; text without one is an empty map.
        expect(!result.map && !result.error.empty() && looks == 0);
        return 0;
    }
    expect(result.map && result.error.empty());
    const MapData& map = *result.map;
    expect(map.complete && looks == 1);
    const CheckSummary& got = map.summary;
    expect(got.lines == summary.lines && got.resourceLines == summary.resourceLines &&
           got.asteroids == summary.asteroids && got.dustClouds == summary.dustClouds &&
           got.errors == summary.errors && got.warnings == summary.warnings &&
           got.unlistedOverlaps == summary.unlistedOverlaps && !got.readFailed);

    std::vector<Said> listed;
    for (std::size_t row = 0; row < map.findings.size(); ++row) {
        const MapFinding f = map.findings[row];
        const auto words = map.findingWords(f);
        expect(words.has_value());
        if (words) {
            listed.push_back({f.line, words->first, words->second});
        }
    }
    expect(listed == findingsOfPass(pass));

    const std::vector<Expected> spheres = spheresOf(data);
    expect(firstSpheres == spheres.size());
    expectMapHolds(map, spheres);
    return 0;
}
