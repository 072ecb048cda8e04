#pragma once

// How a map reaches the screen: loadMap (map_loader.h) reads a resource file on a worker thread
// with the reader and check library into one MapData, which is never changed afterwards. The
// window hands it to a ViewState that both MapViews draw from, and to the FindingsModel of the
// findings dock. A reload builds a new MapData and swaps it in whole.

#include "talvane/resource_check.h"
#include "talvane/resource_line.h"
#include "talvane/sphere_grid.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvane {

// One resource line that reads as a sphere.
struct MapSphere {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double radius = 0.0;
    std::uint64_t line = 0;
    std::uint64_t textBegin = 0; // into MapData::texts
    std::uint32_t textLength = 0;
    ResourceKind kind = ResourceKind::Asteroid;
    bool overlaps = false; // with at least one other sphere, listed or not
};

enum class FindingLevel { Error, Warning, Note };

// A finding of check, in check's words.
struct MapFinding {
    std::uint64_t line = 0; // 0 for a note on the whole file
    FindingLevel level = FindingLevel::Error;
    std::string text;
    std::uint64_t otherLine = 0; // the earlier line of a repeat or an overlap
    std::string lineText;        // the line itself when it does not read as a sphere
};

// The extent of the spheres, their radii included.
struct MapBounds {
    double minX = 0.0;
    double maxX = 0.0;
    double minY = 0.0;
    double maxY = 0.0;
    double minZ = 0.0;
    double maxZ = 0.0;
};

struct MapData {
    std::string path;
    std::vector<MapSphere> spheres; // in the order of their lines
    // The spheres' lines, one after another; shared by the first look at a map and the map.
    std::shared_ptr<const std::string> texts = std::make_shared<std::string>();
    std::vector<MapFinding> findings;
    CheckSummary summary;
    // False for the first look, drawn while repeats and overlaps are still being looked for.
    bool complete = false;
    MapBounds bounds;
    SphereGrid top;  // X against Y
    SphereGrid side; // X against Z

    std::string_view textOf(const MapSphere& sphere) const {
        return std::string_view(*texts).substr(sphere.textBegin, sphere.textLength);
    }
    // The sphere of a line, if that line reads as one.
    std::optional<std::size_t> sphereOfLine(std::uint64_t line) const;
};

} // namespace talvane
