#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace talvane {

struct MapSphere;

// The spheres of a map in a grid over one plane, for drawing and pointing: a view asks only
// for the cells it shows. Spheres lie in the cell of their centre, sorted by cell as small
// copies that hold what drawing needs, so that a view reads memory in order; spheres wider than
// a cell are kept aside and always given, so that a few giants do not widen every search.
class SphereGrid {
public:
    enum class Plane { XY, XZ };

    // How a sphere is coloured.
    enum class Look : std::uint8_t { Asteroid, DustCloud, Overlap };

    // A sphere as the plane shows it. Floats are exact enough for pixels; the map's own
    // values are found by index.
    struct Point {
        float a = 0.0f;
        float b = 0.0f;
        float radius = 0.0f;
        std::uint32_t index : 30 = 0;
        std::uint32_t look : 2 = 0;

        Look lookOf() const { return static_cast<Look>(look); }
    };

    void build(const std::vector<MapSphere>& spheres, Plane plane);
    // The same grid of the same spheres, each point's look taken again (their overlaps found
    // since): a copy, without the room and the time of sorting them into cells again.
    SphereGrid withLooksOf(const std::vector<MapSphere>& spheres) const;

    // Calls found with the Point of every sphere that may reach into the rectangle, some that
    // do not among them.
    template <class Found>
    void forEachNear(double a0, double b0, double a1, double b1, Found&& found) const {
        if (m_start.empty()) {
            return;
        }
        for (const Point& point : m_large) {
            found(point);
        }
        const int i0 = cellA(a0 - m_reach);
        const int i1 = cellA(a1 + m_reach);
        const int j0 = cellB(b0 - m_reach);
        const int j1 = cellB(b1 + m_reach);
        for (int j = j0; j <= j1; ++j) {
            const std::size_t row = static_cast<std::size_t>(j) * m_countA;
            const std::uint32_t begin = m_start[row + i0];
            const std::uint32_t end = m_start[row + i1 + 1];
            for (std::uint32_t k = begin; k < end; ++k) {
                found(m_points[k]);
            }
        }
    }

    std::size_t cellCount() const { return m_countA * m_countB; }

private:
    int cellA(double a) const { return clampCell((a - m_minA) / m_cellA, m_countA); }
    int cellB(double b) const { return clampCell((b - m_minB) / m_cellB, m_countB); }
    static int clampCell(double at, std::size_t count) {
        if (!(at > 0.0)) {
            return 0;
        }
        return at >= static_cast<double>(count) ? static_cast<int>(count) - 1
                                                : static_cast<int>(at);
    }

    double m_minA = 0.0;
    double m_minB = 0.0;
    double m_cellA = 1.0;
    double m_cellB = 1.0;
    double m_reach = 0.0; // the largest radius among the spheres in cells
    std::size_t m_countA = 0;
    std::size_t m_countB = 0;
    std::vector<std::uint32_t> m_start; // per cell, row by row, and one past the last
    std::vector<Point> m_points;        // by cell
    std::vector<Point> m_large;
};

} // namespace talvane
