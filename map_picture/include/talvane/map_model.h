#pragma once

// What a map is, whoever draws it: its spheres and the box they fill. The command line's
// pictures and the map window both hold their spheres as these.

#include "talvane/resource_format.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace talvane {

// Where a sphere is drawn: with its kind, or, in the preview of an append, grey as the map that
// is already there.
enum class MapLayer : std::uint8_t { Existing, Asteroid, DustCloud };
inline constexpr std::size_t mapLayerCount = 3;

inline MapLayer layerOf(ResourceKind kind) {
    return kind == ResourceKind::Asteroid ? MapLayer::Asteroid : MapLayer::DustCloud;
}

// One resource line that reads as a sphere: what the views draw and its line, whose text is
// read back from the file when it is shown rather than kept. Forty bytes: a sphere costs this,
// its place in the index and in two grids, and no more.
struct MapSphere {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double radius = 0.0;
    MapLayer layer = MapLayer::Asteroid;
    // With at least one other sphere, listed or not. Set while the whole-file checks run, on
    // the spheres the first look shares: read only once the map is complete.
    bool overlaps = false;
    // Sixteen bits of its line's hash, in room the alignment leaves: with its place, size and
    // kind it tells the sphere's line again in a file another program changed.
    std::uint16_t textCheck = 0;
    std::uint32_t line = 0; // spheres past the lines an id can name are not drawn
};
static_assert(sizeof(MapSphere) <= 40,
              "the map window's memory is counted on forty bytes a sphere");

// The extent of the spheres, their radii included, and, where known before the first sphere
// arrives, the lattice the coordinates lie on (every one a whole number of steps from the
// origin), so that each cell of a density grid spans the same number of lattice points.
struct MapBounds {
    double minX = 0.0;
    double maxX = 0.0;
    double minY = 0.0;
    double maxY = 0.0;
    double minZ = 0.0;
    double maxZ = 0.0;
    bool empty = true;
    std::array<double, 3> latticeOrigin{};
    std::array<double, 3> latticeStep{}; // 0: none known

    // Widens the box to hold a sphere; one that is not finite is left out.
    void include(double x, double y, double z, double radius);
};

} // namespace talvane
