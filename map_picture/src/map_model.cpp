/*
 * Grows a map's box sphere by sphere.
 */
#include "talvane/map_model.h"

#include <algorithm>
#include <cmath>

namespace talvane {

void MapBounds::include(double x, double y, double z, double radius) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !std::isfinite(radius)) {
        return;
    }
    const double r = std::fabs(radius);
    // The first sphere replaces the zeros of an empty box: at X 100 with radius 10 the box runs
    // from 90 to 110, not from 0.
    if (empty) {
        minX = maxX = x;
        minY = maxY = y;
        minZ = maxZ = z;
        empty = false;
    }
    minX = std::min(minX, x - r);
    maxX = std::max(maxX, x + r);
    minY = std::min(minY, y - r);
    maxY = std::max(maxY, y + r);
    minZ = std::min(minZ, z - r);
    maxZ = std::max(maxZ, z + r);
}

} // namespace talvane
