#pragma once

#include "talvane/map_model.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace talvane {

// The spheres of a map in a grid over one plane, for drawing and pointing: a view asks only
// for the cells it shows. Spheres lie in the cell of their centre, sorted by cell as small
// copies that hold what drawing needs, so that a view reads memory in order (or, compact, as
// their index alone); spheres wider than a cell are kept aside and always given, so that a few
// giants do not widen every search. The spheres a grid is built of must stay where they are as
// long as the grid and its copies are used.
class SphereGrid {
public:
    enum class Plane { XY, XZ };

    // How a sphere is coloured.
    enum class Look : std::uint8_t { Asteroid, DustCloud, Overlap };
    // A look as a point keeps it, in two bits: its kind, and whether it overlaps another, so
    // that an overlapping sphere is still drawn as its kind.
    static constexpr std::uint32_t dustCloudBit = 1;
    static constexpr std::uint32_t overlapBit = 2;

    // A sphere as the plane shows it, made when given. Floats are exact enough for pixels; the
    // map's own values are found by index.
    struct Point {
        float a = 0.0f;
        float b = 0.0f;
        float radius = 0.0f;
        std::uint32_t index : 30 = 0;
        std::uint32_t look : 2 = 0;

        Look lookOf() const {
            return (look & overlapBit) != 0 ? Look::Overlap : static_cast<Look>(look);
        }
        bool overlaps() const { return (look & overlapBit) != 0; }
        bool dustCloud() const { return (look & dustCloudBit) != 0; }
    };

    // How a grid keeps its spheres: as points that hold what drawing needs, read in order; or
    // compact, as their index and look alone (four bytes, not sixteen), the values read from
    // the spheres when given, which makes a search of many of them slower.
    enum class Keeping { Points, Compact };

    void build(const std::vector<MapSphere>& spheres, Plane plane,
               Keeping keeping = Keeping::Points);
    // The same grid of the same spheres, each point's look taken again (their overlaps found
    // since; a look only ever gains its overlap). Of a grid of points, the points are shared
    // with this grid, and only a bit a sphere says which overlap, so that the map window holds
    // one copy of its points; a compact grid gives a grid of points in the same cells.
    SphereGrid withLooksOf(const std::vector<MapSphere>& spheres) const;

    // Calls found with the Point of every sphere that may reach into the rectangle, some that
    // do not among them.
    template <class Found>
    void forEachNear(double a0, double b0, double a1, double b1, Found&& found) const {
        forEachNear(a0, b0, a1, b1, 0, 1, found);
    }

    // The same search shared among `parts` callers that may run at once: part `part` of them,
    // whole rows of cells holding about as many spheres each. The giants of a row go with the
    // row's part; those of rows beyond the search with the first or the last part.
    template <class Found>
    void forEachNear(double a0, double b0, double a1, double b1, std::size_t part,
                     std::size_t parts, Found&& found) const {
        if (m_start.empty()) {
            return;
        }
        if (m_shared->compact) {
            search(m_shared->compactCells, m_shared->compactLarge, a0, b0, a1, b1, part, parts,
                   found);
        } else {
            search(m_shared->cells, m_shared->large, a0, b0, a1, b1, part, parts, found);
        }
    }

    // The least and greatest b the centre of a sphere that part `part` of `parts` gives may
    // have, to within the rounding of floats; infinite where it is not bounded.
    std::pair<double, double> centresOf(double b0, double b1, std::size_t part,
                                        std::size_t parts) const {
        if (m_start.empty()) {
            return {-HUGE_VAL, HUGE_VAL};
        }
        const Rows rows = rowsOf(b0, b1, part, parts);
        return {rows.from > 0 ? m_minB + rows.from * m_cellB : -HUGE_VAL,
                rows.to < static_cast<int>(m_countB) ? m_minB + rows.to * m_cellB : HUGE_VAL};
    }

    std::size_t cellCount() const { return m_countA * m_countB; }

private:
    // A sphere as a compact grid keeps it: its place among the spheres and its look when built.
    struct Entry {
        std::uint32_t index : 30 = 0;
        std::uint32_t look : 2 = 0;
    };
    static constexpr std::uint32_t prefetchDistance = 32;
    // Both ends of a sphere's values: they may lie across two cache lines.
    void prefetch(const Entry& entry) const {
        const MapSphere& s = m_spheres[entry.index];
        __builtin_prefetch(&s.x);
        __builtin_prefetch(&s.radius);
    }
    Point pointOf(const Point& point) const { return point; }
    Point pointOf(const Entry& entry) const {
        const MapSphere& s = m_spheres[entry.index];
        Point point;
        point.a = static_cast<float>(s.x);
        point.b = static_cast<float>(m_plane == Plane::XY ? s.y : s.z);
        point.radius = static_cast<float>(std::max(0.0, s.radius));
        point.index = entry.index;
        point.look = entry.look;
        return point;
    }

    template <class Kept, class Found>
    void search(const std::vector<Kept>& cells, const std::vector<Kept>& large, double a0,
                double b0, double a1, double b1, std::size_t part, std::size_t parts,
                Found& found) const {
        const Rows rows = rowsOf(b0, b1, part, parts);
        // A point's own look unless its bit says it overlaps.
        const auto give = [&](const Kept& kept, std::size_t place) {
            if (m_overlaps.empty() || (m_overlaps[place >> 6] >> (place & 63) & 1) == 0) {
                found(pointOf(kept));
            } else {
                Point seen = pointOf(kept);
                seen.look |= overlapBit;
                found(seen);
            }
        };
        const std::size_t largeFrom = cells.size();
        for (std::uint32_t k = m_largeStart[rows.from]; k < m_largeStart[rows.to]; ++k) {
            give(large[k], largeFrom + k);
        }
        const int i0 = cellA(a0 - m_reach);
        const int i1 = cellA(a1 + m_reach);
        for (int j = std::max(rows.from, rows.first); j < std::min(rows.to, rows.last + 1); ++j) {
            const std::size_t row = static_cast<std::size_t>(j) * m_countA;
            const std::uint32_t begin = m_start[row + i0];
            const std::uint32_t end = m_start[row + i1 + 1];
            if constexpr (std::is_same_v<Kept, Entry>) {
                // The spheres lie in the order of their lines, not of cells: each is asked for
                // well before it is read, so that the misses overlap.
                for (std::uint32_t k = begin; k < std::min(end, begin + prefetchDistance); ++k) {
                    prefetch(cells[k]);
                }
                for (std::uint32_t k = begin; k < end; ++k) {
                    if (k + prefetchDistance < end) {
                        prefetch(cells[k + prefetchDistance]);
                    }
                    give(cells[k], k);
                }
            } else {
                for (std::uint32_t k = begin; k < end; ++k) {
                    give(cells[k], k);
                }
            }
        }
    }

    // A part of a search: the rows [from, to) whose giants it gives, and of those the rows in
    // [first, last], which a search of spheres in cells looks in.
    struct Rows {
        int from, to, first, last;
    };
    // Split so that the parts give about as many spheres each.
    Rows rowsOf(double b0, double b1, std::size_t part, std::size_t parts) const {
        const int first = cellB(b0 - m_reach);
        const int last = cellB(b1 + m_reach);
        const int rows = static_cast<int>(m_countB);
        if (parts <= 1) {
            return {0, rows, first, last};
        }
        const auto rowStart = [&](int j) {
            return m_start[static_cast<std::size_t>(j) * m_countA];
        };
        // What the rows before row j give.
        const auto before = [&](int j) {
            return static_cast<std::uint64_t>(m_largeStart[j]) +
                   (rowStart(std::clamp(j, first, last + 1)) - rowStart(first));
        };
        const std::uint64_t total = before(rows);
        const auto rowAt = [&](std::size_t p) {
            const std::uint64_t at = total * p / parts;
            int lo = 0, hi = rows; // the first row j with before(j) >= at
            while (lo < hi) {
                const int mid = lo + (hi - lo) / 2;
                if (before(mid) < at) {
                    lo = mid + 1;
                } else {
                    hi = mid;
                }
            }
            return lo;
        };
        const int from = part == 0 ? 0 : rowAt(part);
        const int to = part + 1 >= parts ? rows : std::max(from, rowAt(part + 1));
        return {from, to, first, last};
    }
    // The steps of build: the cells laid over the spheres' extent, a few spheres each and
    // as square as the extent allows, giving the radius past which a sphere is kept aside; then
    // each sphere's cell (giants marked) and the cells' starts, and the giants' by cell (given)
    // and by row.
    double layCells(const std::vector<MapSphere>& spheres, Plane plane);
    std::vector<std::uint32_t> countCells(const std::vector<MapSphere>& spheres, Plane plane,
                                          double large, std::vector<std::uint32_t>& cellOf);
    int cellA(double a) const { return clampCell((a - m_minA) / m_cellA, m_countA); }
    int cellB(double b) const { return clampCell((b - m_minB) / m_cellB, m_countB); }
    static int clampCell(double at, std::size_t count) {
        if (!(at > 0.0)) {
            return 0;
        }
        return at >= static_cast<double>(count) ? static_cast<int>(count) - 1
                                                : static_cast<int>(at);
    }

    const MapSphere* m_spheres = nullptr; // those the grid was built of
    Plane m_plane = Plane::XY;
    double m_minA = 0.0;
    double m_minB = 0.0;
    double m_cellA = 1.0;
    double m_cellB = 1.0;
    double m_reach = 0.0; // the largest radius among the spheres in cells
    std::size_t m_countA = 0;
    std::size_t m_countB = 0;
    std::vector<std::uint32_t> m_start; // per cell, row by row, and one past the last
    struct Points {
        bool compact = false;
        std::vector<Point> cells;        // by cell
        std::vector<Point> large;        // by cell
        std::vector<Entry> compactCells; // the same, of a compact grid
        std::vector<Entry> compactLarge;
    };
    // Shared by the grids withLooksOf makes of this one.
    std::shared_ptr<const Points> m_shared = std::make_shared<Points>();
    // A bit by place (the cells' points, then the large ones) for each point that overlaps
    // though its own look says not; empty when none does.
    std::vector<std::uint64_t> m_overlaps;
    std::vector<std::uint32_t> m_largeStart; // per row, and one past the last
};

} // namespace talvane
