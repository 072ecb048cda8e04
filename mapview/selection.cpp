/*
 * Paints the marks of the chosen spheres, moved by a shift in pixels, and a dashed band, and gives
 * the painter back with the pen, brush and hints it came with.
 */
#include "talvane/selection.h"

#include "talvane/map_renderer.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace talvane {

namespace {

// Past this many, the chosen spheres are marked as dots: rings for every sphere of a large
// map would take too long to draw on each frame.
constexpr std::size_t ringsAtMost = 50'000;

} // namespace

void drawChosen(QPainter& painter, const MapData* map, SphereGrid::Plane plane,
                const ViewTransform& t, const std::vector<std::size_t>& chosen,
                std::optional<std::size_t> selected, QPointF shift) {
    if (!map || chosen.empty()) {
        return;
    }
    painter.save();
    const bool top = plane == SphereGrid::Plane::XY;
    const QRectF seen = QRectF(QPointF(0, 0), t.size).adjusted(-8, -8, 8, 8);
    QColor fill = mapColours::selection;
    fill.setAlpha(70);
    const bool rings = chosen.size() <= ringsAtMost;
    painter.setRenderHint(QPainter::Antialiasing, rings);
    painter.setPen(rings ? QPen(mapColours::selection, 1.5) : QPen(mapColours::selection, 2.0));
    painter.setBrush(fill);
    for (const std::size_t index : chosen) {
        // Indexes past the map's end are passed over. The selected sphere is left out only while
        // there is no shift; once shifted, it is marked like the rest.
        if (index >= map->spheres.size() || (index == selected && shift.isNull())) {
            continue;
        }
        const MapSphere& s = map->spheres[index];
        const QPointF at = t.toScreen(s.x, top ? s.y : s.z) + shift;
        // A negative radius counts as 0, and no ring is under 3 pixels: radius 10 at scale 0.1
        // gives 1, drawn as 3.
        const double rx = std::max(std::max(0.0, s.radius) * t.scaleA, 3.0);
        const double ry = std::max(std::max(0.0, s.radius) * t.scaleB, 3.0);
        if (!std::isfinite(at.x()) || !std::isfinite(at.y()) ||
            !seen.intersects(QRectF(at.x() - rx, at.y() - ry, 2 * rx, 2 * ry))) {
            continue;
        }
        // Rings of 100,000 pixels or more shrink to a dot at the centre.
        if (rings && rx < 1e5 && ry < 1e5) {
            painter.drawEllipse(at, rx, ry);
        } else {
            painter.drawPoint(at);
        }
    }
    painter.restore();
}

void drawBand(QPainter& painter, const QRectF& band) {
    painter.save();
    QColor fill = mapColours::selection;
    fill.setAlpha(40);
    painter.setPen(QPen(mapColours::selection, 1.0, Qt::DashLine));
    painter.setBrush(fill);
    // A band dragged up or leftwards can have negative sides; normalized() turns them positive.
    painter.drawRect(band.normalized());
    painter.restore();
}

} // namespace talvane
