#pragma once

#include "talvane/map_layout.h"
#include "talvane/map_model.h"
#include "talvane/shape.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talvane {

// Where one view of a picture puts its axes on the page; defined where pictures are drawn.
struct SvgProjection;

// An SVG picture of spheres: a top view (X against Y) and a side view (X against Z), each sphere
// a circle of its radius to scale, the layers in their colours with a legend, the map's centre
// marked and the axes ticked in readable numbers. Up to circleLimit spheres are drawn one by
// one; beyond, only a density grid is kept and drawn, so memory and the picture's size stay
// bounded however many spheres arrive.
class SvgPicture {
public:
    static constexpr std::size_t circleLimit = 20'000;
    static constexpr int cellsAcross = 90;

    explicit SvgPicture(const MapBounds& frame);

    void add(const MapSphere& sphere);
    // The shape the spheres were drawn in, drawn over them as a dashed line.
    void setOutline(ShapeOutline outline) { m_outline = std::move(outline); }
    std::size_t count(MapLayer layer) const { return m_counts[static_cast<std::size_t>(layer)]; }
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
    // The steps of render: each view's layers, as cells or circles, and its outline; true if
    // the view shows the map's centre. Then the legend, which marks the centre if one did.
    bool drawView(std::string& svg, const SvgProjection& p, std::size_t view) const;
    void drawCells(std::string& svg, const SvgProjection& p, std::size_t view,
                   std::size_t layer) const;
    void drawCircles(std::string& svg, const SvgProjection& p, std::size_t view,
                     std::size_t layer) const;
    void drawOutline(std::string& svg, const SvgProjection& p, std::size_t view) const;
    void drawLegend(std::string& svg, bool centreShown) const;

    MapBounds m_frame;
    double m_unit = 1; // game units to the frame's units: 1, or 4 for a frame beyond doubles
    std::array<Axis, 3> m_axes;
    std::array<std::size_t, mapLayerCount> m_counts{};
    std::vector<MapSphere> m_spheres;
    ShapeOutline m_outline;
    bool m_cells = false;
    // Per layer: the top view's grid, then the side view's.
    std::array<std::array<Grid, 2>, mapLayerCount> m_grids{};
};

} // namespace talvane
