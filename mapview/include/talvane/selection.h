#pragma once

// How the spheres chosen for an edit (chosen_spheres.h) are drawn over a view.

#include "talvane/map_data.h"
#include "talvane/sphere_grid.h"
#include "talvane/view_state.h"

#include <QPointF>
#include <QRectF>
#include <cstddef>
#include <optional>
#include <vector>

class QPainter;

namespace talvane {

// Marks the chosen spheres, moved on screen by `shift` pixels while they are dragged. The
// selected one has its ring already: it is marked only while it moves.
void drawChosen(QPainter& painter, const MapData* map, SphereGrid::Plane plane,
                const ViewTransform& t, const std::vector<std::size_t>& chosen,
                std::optional<std::size_t> selected, QPointF shift);

// The band being dragged, in pixels.
void drawBand(QPainter& painter, const QRectF& band);

} // namespace talvane
