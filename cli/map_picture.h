#pragma once

#include "talvane/map_layout.h"
#include "talvane/shape.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talvane::cli {

enum class Layer { Existing, Asteroid, DustCloud };
inline constexpr std::size_t layerCount = 3;

struct MapSphere {
    double x = 0;
    double y = 0;
    double z = 0;
    double radius = 0;
    Layer layer = Layer::Asteroid;
};

// The box a picture shows, known before its first sphere arrives, and, where known, the lattice
// the coordinates lie on (every one a whole number of steps from the origin), so that each cell
// of a density grid spans the same number of lattice points.
struct MapFrame {
    double minX = 0, maxX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;
    bool empty = true;
    std::array<double, 3> latticeOrigin{};
    std::array<double, 3> latticeStep{}; // 0: none known

    void include(double x, double y, double z, double radius);
};

// An SVG picture of spheres: a top view (X against Y) and a side view (X against Z), each sphere
// a circle of its radius to scale, the layers in their colours with a legend, the map's centre
// marked and the axes ticked in readable numbers. Up to circleLimit spheres are drawn one by
// one; beyond, only a density grid is kept and drawn, so memory and the picture's size stay
// bounded however many spheres arrive.
class MapPicture {
public:
    static constexpr std::size_t circleLimit = 20'000;
    static constexpr int cellsAcross = 90;

    explicit MapPicture(const MapFrame& frame);

    void add(const MapSphere& sphere);
    // The shape the spheres were drawn in, drawn over them as a dashed line.
    void setOutline(ShapeOutline outline) { m_outline = std::move(outline); }
    std::size_t count(Layer layer) const { return m_counts[static_cast<std::size_t>(layer)]; }
    std::size_t total() const;
    std::string render(std::string_view title) const;

private:
    struct Axis {
        double min = 0;
        double max = 0;
        double cell = 1;   // a cell's size in game units
        double origin = 0; // where cell 0 starts
        int first = 0;     // the first cell index in the frame
        int cells = 1;

        int cellOf(double v) const;
    };
    struct Grid {
        const Axis* across;
        const Axis* up;
        std::vector<std::uint32_t> counts;
    };

    void switchToCells();
    void addToCells(const MapSphere& sphere);

    MapFrame m_frame;
    double m_unit = 1; // game units to the frame's units: 1, or 4 for a frame beyond doubles
    std::array<Axis, 3> m_axes;
    std::array<std::size_t, layerCount> m_counts{};
    std::vector<MapSphere> m_spheres;
    ShapeOutline m_outline;
    bool m_cells = false;
    // Per layer: the top view's grid, then the side view's.
    std::array<std::array<Grid, 2>, layerCount> m_grids{};
};

using talvane::readableNumber;

} // namespace talvane::cli
