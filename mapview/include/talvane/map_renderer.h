#pragma once

#include "talvane/map_layout.h"
#include "talvane/sphere_grid.h"
#include "talvane/view_state.h"

#include <QColor>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class QPainter;

namespace talvane {

struct MapData;

// A colour of the map's palette as the painter takes it, opaque unless told.
inline QColor qColour(Colour c, int alpha = 255) {
    return {c.red, c.green, c.blue, alpha};
}

namespace mapColours {
inline const QColor background = qColour(mapPalette::background);
inline const QColor gridLine{0x1c, 0x2a, 0x48};
inline const QColor axis{0x4a, 0x6a, 0xa0};
inline const QColor label{0xb4, 0xc2, 0xde};
inline const QColor asteroid = qColour(mapPalette::asteroid);
inline const QColor dustCloud = qColour(mapPalette::dustCloud);
inline const QColor overlap = qColour(mapPalette::overlap);
inline const QColor centre{0xff, 0xff, 0xff};
inline const QColor selection{0x5d, 0xff, 0x9c};
// The side view's slab, as the top view marks it.
inline const QColor slab{0xd0, 0x9c, 0xff};
// Under the axis labels, the map's own ground, and under the caption, legend and hints, a
// shade: both let a little of the map show through.
inline const QColor labelGround = qColour(mapPalette::background, 190);
inline const QColor textShade{0, 0, 0, 170};
} // namespace mapColours

// A coordinate as an axis label a step from its neighbours: whole numbers grouped, decimals as
// many as the step needs and the doubles there hold, and beyond the 64-bit range scientific form
// with the digits that tell it from its neighbours.
QString axisText(double value, double step);

// Draws one plane of the map into the rectangle (0, 0) to t.size: the background, a grid with
// its coordinates, every sphere to scale (at least two pixels across) and the map's centre.
// Spheres too small to show as circles are counted as dots, so that a million of them cost one
// pass and dense parts show brighter; those that overlap another are outlined in red, and tint
// the dots red by their share. Only the spheres `drawn` holds are drawn (every one if empty).
void drawMap(QPainter& painter, const MapData* map, SphereGrid::Plane plane, const ViewTransform& t,
             const std::vector<std::uint64_t>& drawn = {});

// What is drawn over the map and changes without it: in the top view the side view's slab of Y,
// rings around the selected sphere and its partner, the caption, and the legend of the colours,
// which is always shown.
void drawOverlay(QPainter& painter, const MapData* map, SphereGrid::Plane plane,
                 const ViewTransform& t, std::optional<std::size_t> selected,
                 std::optional<std::size_t> partner, const QString& caption,
                 const std::optional<YSlab>& slab = std::nullopt);

} // namespace talvane
