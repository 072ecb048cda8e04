/*
 * Sorts a map's spheres into a grid of cells over one plane, so that those near a place can be
 * found together. To build, layCells fixes the cells' number and size and the largest radius they
 * may hold, countCells turns counts per cell into start offsets, and placeByCell writes the copies
 * there; each step needs the one before. Wider spheres are kept in a list of their own. The
 * copies, either full points or compact entries, lie in a shared block, which withLooksOf reuses
 * or replaces when overlaps become known.
 */
#include "talvane/sphere_grid.h"

#include "talvane/map_data.h"

#include <algorithm>
#include <future>
#include <limits>

namespace talvane {

namespace {

// The average aimed at: layCells divides the number of spheres by this to get the number of cells.
constexpr std::size_t spheresPerCell = 4;
// Bounds the grid at 4096 x 4096, or 2^24 cells, so a cell's index fits in 32 bits and leaves the
// top bit free for the giant mark.
constexpr std::size_t maxCellsPerAxis = 4096;

// A sphere's look as a point keeps it: its kind's bit and its overlap's.
std::uint32_t lookOf(const MapSphere& s) {
    return (s.layer == MapLayer::Asteroid ? 0 : SphereGrid::dustCloudBit) |
           (s.overlaps ? SphereGrid::overlapBit : 0);
}

} // namespace

// Gives a grid with the same cells and the overlaps that `spheres` now holds, leaving this one as
// it was for whoever still draws it. The spheres must be in the order they had at build, since
// points name them by index.
SphereGrid SphereGrid::withLooksOf(const std::vector<MapSphere>& spheres) const {
    SphereGrid grid = *this;
    if (m_shared->compact) {
        // Points in the same places, read in the order of the cells on threads of their own.
        auto shared = std::make_shared<Points>();
        const auto expand = [&](const std::vector<Entry>& from, std::vector<Point>& to) {
            to.resize(from.size());
            // Below 65536 entries one part does it all on the calling thread; otherwise three
            // threads take a part each and the caller the last. The parts do not meet, 100000
            // entries splitting at 25000, 50000 and 75000, so the writes need no lock.
            const std::size_t parts = from.size() < (1u << 16) ? 1 : 4;
            std::vector<std::future<void>> done;
            for (std::size_t part = 0; part < parts; ++part) {
                const auto job = [&, part] {
                    const std::size_t first = from.size() * part / parts;
                    const std::size_t last = from.size() * (part + 1) / parts;
                    for (std::size_t k = first; k < last; ++k) {
                        to[k] = pointOf(from[k]);
                        // The look is taken from the spheres passed in, as the entry's own dates
                        // from the build.
                        to[k].look = lookOf(spheres[from[k].index]);
                    }
                };
                if (part + 1 < parts) {
                    done.push_back(std::async(std::launch::async, job));
                } else {
                    job();
                }
            }
            // All parts must be done before expand returns, as the jobs use its arguments by
            // reference; get also passes on an exception from a thread.
            for (std::future<void>& d : done) {
                d.get();
            }
        };
        expand(m_shared->compactCells, shared->cells);
        expand(m_shared->compactLarge, shared->large);
        grid.m_shared = std::move(shared);
        // The new points carry their overlaps themselves, so no separate marks are needed.
        grid.m_overlaps.clear();
        return grid;
    }
    const std::size_t cells = m_shared->cells.size();
    // One bit a point, rounded up to whole words: 70 points take 2. The shared points stay
    // unchanged, and only this grid holds the new marks.
    grid.m_overlaps.assign((cells + m_shared->large.size() + 63) / 64, 0);
    bool any = false;
    const auto mark = [&](const Point& point, std::size_t place) {
        if (!point.overlaps() && spheres[point.index].overlaps) {
            // The word is the place divided by 64 and the bit is the remainder: place 70 is bit 6
            // of word 1. Large spheres are numbered on from the last cell point, hence `cells + k`
            // below.
            grid.m_overlaps[place >> 6] |= std::uint64_t{1} << (place & 63);
            any = true;
        }
    };
    for (std::size_t k = 0; k < cells; ++k) {
        mark(m_shared->cells[k], k);
    }
    for (std::size_t k = 0; k < m_shared->large.size(); ++k) {
        mark(m_shared->large[k], cells + k);
    }
    // With nothing newly overlapping, the marks are dropped rather than kept as all zeros.
    if (!any) {
        grid.m_overlaps.clear();
    }
    return grid;
}

namespace {

// The grid's second axis, Y or Z by plane; the first is X in both.
double bOf(const MapSphere& s, SphereGrid::Plane plane) {
    return plane == SphereGrid::Plane::XY ? s.y : s.z;
}

// In the cell of a sphere: it is kept aside, as a giant.
constexpr std::uint32_t giant = 1u << 31;

// Each sphere's copy put in its place: the giants by cell from largeStart (used up), the others
// by cell from the cells' starts, each in the order of their lines.
template <class Kept, class KeptAt>
void placeByCell(std::size_t count, const std::vector<std::uint32_t>& cellOf,
                 std::vector<std::uint32_t>& largeStart, const std::vector<std::uint32_t>& start,
                 std::vector<Kept>& giants, std::vector<Kept>& points, const KeptAt& keptAt) {
    // The last start is the total, so it gives the size of the list.
    giants.resize(largeStart.back());
    for (std::size_t i = 0; i < count; ++i) {
        if (cellOf[i] & giant) {
            giants[largeStart[cellOf[i] & ~giant]++] = keptAt(i);
        }
    }
    points.resize(start.back());
    // A copy is advanced here, because the cells' starts themselves stay in the grid after the
    // build.
    std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < count; ++i) {
        if (!(cellOf[i] & giant)) {
            points[next[cellOf[i]]++] = keptAt(i);
        }
    }
}

} // namespace

// Sets the grid's origin, cell counts and cell sizes, and returns the largest radius a sphere may
// have and still be kept in the cells.
double SphereGrid::layCells(const std::vector<MapSphere>& spheres, Plane plane) {
    double maxA = -std::numeric_limits<double>::infinity();
    double maxB = maxA;
    m_minA = std::numeric_limits<double>::infinity();
    m_minB = m_minA;
    for (const MapSphere& s : spheres) {
        m_minA = std::min(m_minA, s.x);
        maxA = std::max(maxA, s.x);
        m_minB = std::min(m_minB, bOf(s, plane));
        maxB = std::max(maxB, bOf(s, plane));
    }
    if (spheres.empty()) {
        m_minA = m_minB = 0.0;
        maxA = maxB = 0.0;
    }
    const double extentA = maxA - m_minA;
    const double extentB = maxB - m_minB;
    const double cells =
        std::max<double>(1.0, static_cast<double>(spheres.size() / spheresPerCell));
    const auto axis = [](double count) {
        return static_cast<std::size_t>(
            std::clamp(std::round(count), 1.0, static_cast<double>(maxCellsPerAxis)));
    };
    if (extentA > 0.0 && extentB > 0.0) {
        // Shares the cells out by the shape of the map, to keep them nearly square: 4000 spheres
        // over 200 by 50 aim at 1000 cells, giving 63 across and 16 up, each about 3.17 by 3.13.
        m_countA = axis(std::sqrt(cells * extentA / extentB));
        m_countB = axis(cells / static_cast<double>(m_countA));
    } else {
        // An axis on which all centres agree gets one cell, and below a size of 1, so that nothing
        // is divided by a zero extent.
        m_countA = extentA > 0.0 ? axis(cells) : 1;
        m_countB = extentB > 0.0 ? axis(cells) : 1;
    }
    m_cellA = extentA > 0.0 ? extentA / static_cast<double>(m_countA) : 1.0;
    m_cellB = extentB > 0.0 ? extentB / static_cast<double>(m_countB) : 1.0;
    // A sphere wider than the cells it reaches across would make every search look further.
    double large = std::numeric_limits<double>::infinity();
    // An axis with a single cell has no neighbours to reach into and sets no limit; with one cell
    // in all, the limit stays infinite.
    if (m_countA > 1) {
        large = std::min(large, m_cellA);
    }
    if (m_countB > 1) {
        large = std::min(large, m_cellB);
    }
    return large;
}

std::vector<std::uint32_t> SphereGrid::countCells(const std::vector<MapSphere>& spheres,
                                                  Plane plane, double large,
                                                  std::vector<std::uint32_t>& cellOf) {
    // One slot more than there are cells: each count goes in the slot after its cell, so that the
    // running sum turns counts 2, 0, 3 into starts 0, 2, 2, 5, and cell c ends where c + 1 starts.
    m_start.assign(m_countA * m_countB + 1, 0);
    std::vector<std::uint32_t> largeStart(m_start.size(), 0);
    for (std::size_t i = 0; i < spheres.size(); ++i) {
        const MapSphere& s = spheres[i];
        // Cells are numbered row by row along the first axis, so a row's cells lie together.
        const std::size_t cell = static_cast<std::size_t>(cellB(bOf(s, plane))) * m_countA +
                                 static_cast<std::size_t>(cellA(s.x));
        cellOf[i] = static_cast<std::uint32_t>(cell);
        // Written as a negation so that a NaN radius is set aside as well.
        if (!(s.radius <= large)) {
            largeStart[cell + 1] += 1;
            cellOf[i] |= giant;
            continue;
        }
        // The widest radius among the spheres in cells; giants are left out, so one huge sphere
        // does not widen it.
        m_reach = std::max(m_reach, s.radius);
        ++m_start[cell + 1];
    }
    // Giants too by cell, and so by row, that a search shared by rows can share them.
    for (std::size_t c = 1; c < largeStart.size(); ++c) {
        largeStart[c] += largeStart[c - 1];
    }
    // Only the row starts are kept, with the total as the last. They are taken here because
    // placeByCell later moves the starts per cell forward.
    m_largeStart.resize(m_countB + 1);
    for (std::size_t j = 0; j <= m_countB; ++j) {
        m_largeStart[j] = largeStart[j * m_countA];
    }
    for (std::size_t c = 1; c < m_start.size(); ++c) {
        m_start[c] += m_start[c - 1];
    }
    return largeStart;
}

void SphereGrid::build(const std::vector<MapSphere>& spheres, Plane plane, Keeping keeping) {
    *this = SphereGrid();
    const double large = layCells(spheres, plane);
    // A bare pointer into the caller's vector, which the grid does not own: the vector must not be
    // freed or reallocated while the pointer is in use.
    m_spheres = spheres.data();
    m_plane = plane;
    const auto pointAt = [&](std::size_t i) {
        const MapSphere& s = spheres[i];
        Point point;
        point.a = static_cast<float>(s.x);
        point.b = static_cast<float>(bOf(s, plane));
        // A negative radius is kept as 0, a mere point.
        point.radius = static_cast<float>(std::max(0.0, s.radius));
        point.index = static_cast<std::uint32_t>(i);
        point.look = lookOf(s);
        return point;
    };
    // The compact form leaves out position and radius, which have to come from the sphere at this
    // index.
    const auto entryAt = [&](std::size_t i) {
        Entry entry;
        entry.index = static_cast<std::uint32_t>(i);
        entry.look = lookOf(spheres[i]);
        return entry;
    };
    std::vector<std::uint32_t> cellOf(spheres.size());
    std::vector<std::uint32_t> largeStart = countCells(spheres, plane, large, cellOf);
    auto shared = std::make_shared<Points>();
    shared->compact = keeping == Keeping::Compact;
    if (shared->compact) {
        placeByCell(spheres.size(), cellOf, largeStart, m_start, shared->compactLarge,
                    shared->compactCells, entryAt);
    } else {
        placeByCell(spheres.size(), cellOf, largeStart, m_start, shared->large, shared->cells,
                    pointAt);
    }
    m_shared = std::move(shared);
}

} // namespace talvane
