#pragma once

// Choosing spheres for an edit: those inside a band dragged over a view, the later sphere of
// every overlapping pair, and the chosen ones found again in the same file read again.

#include "talvane/map_data.h"
#include "talvane/sphere_grid.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace talvane {

// The spheres whose centres lie in the box [a0, a1] x [b0, b1] of the plane, in either order.
std::vector<std::size_t> spheresInBand(const MapData& map, SphereGrid::Plane plane, double a0,
                                       double b0, double a1, double b1);

// Of every pair that overlaps or repeats, the later sphere: the one check names the line of.
std::vector<std::size_t> laterOfOverlaps(const MapData& map);

// The spheres of `before` (by index) found again in `after`, the same file read again after
// another program changed it: by their lines' bytes (place, size, kind and a check of the
// text), those before and after the changed part in their order, those within it only where
// their bytes are there once on both sides; none for one not found so, never another sphere.
std::vector<std::optional<std::size_t>> findAgain(const MapSpheres& before, const MapSpheres& after,
                                                  const std::vector<std::size_t>& spheres);

} // namespace talvane
