#include "talvane/gap_keeper.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

namespace talvane {

// Tells, for most drawn positions, that no kept sphere is near enough to matter, at the cost of a
// few words of memory rather than a search of the index: a grid of cells twice the reach
// across, with a bit for each cell set where a kept sphere's centre lies. A sphere within reach
// of a position has its centre in the box of the reach around it, which covers at most two
// cells a side. Bits are shared by cells that hash alike: a shared bit only sends the position
// on to the index, which decides.
class NearbyCells {
public:
    NearbyCells(double reach, std::size_t spheres)
        : m_reach(reach), m_inverse(1 / (2 * reach)),
          m_words(
              std::max<std::size_t>(std::bit_ceil(std::max<std::size_t>(spheres, 1)) / 2, 1024)) {}

    void mark(double x, double y, double z) {
        const std::int64_t cx = cellOf(x);
        m_words[wordOf(cx, cellOf(y), cellOf(z))] |= bitOf(cx);
    }

    // Marks the centres of every stored sphere, on a few threads: each mark a cache miss, and
    // bits set in any order come out as set one by one.
    void markAll(const SphereIndex& index) {
        const std::size_t parts =
            index.size() < (std::size_t{1} << 16)
                ? 1
                : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
        const auto job = [&](std::size_t part) {
            index.forEachStoredIn(part, parts, [&](SphereIndex::Id, const Sphere& s) {
                const std::int64_t cx = cellOf(s.x);
                std::atomic_ref<std::uint64_t>(m_words[wordOf(cx, cellOf(s.y), cellOf(s.z))])
                    .fetch_or(bitOf(cx), std::memory_order_relaxed);
            });
        };
        std::vector<std::jthread> threads;
        for (std::size_t part = 1; part < parts; ++part) {
            threads.emplace_back(job, part);
        }
        job(0);
    }

    // False when no marked centre lies in the box of the reach around the position.
    bool anyNear(double x, double y, double z) const {
        const std::int64_t x0 = cellOf(x - m_reach), x1 = cellOf(x + m_reach);
        const std::int64_t y0 = cellOf(y - m_reach), y1 = cellOf(y + m_reach);
        const std::int64_t z0 = cellOf(z - m_reach), z1 = cellOf(z + m_reach);
        if (x1 - x0 > 1 || y1 - y0 > 1 || z1 - z0 > 1) {
            return true; // rounding at the edge of the grid's range: the index decides
        }
        for (std::int64_t cz = z0; cz <= z1; ++cz) {
            for (std::int64_t cy = y0; cy <= y1; ++cy) {
                for (std::int64_t cx = x0; cx <= x1; ++cx) {
                    if ((m_words[wordOf(cx, cy, cz)] & bitOf(cx)) != 0) {
                        return true;
                    }
                }
            }
        }
        return false;
    }

private:
    // Held within +-2^60, as the index does: far centres share the outermost cells, and the
    // mapping stays monotonic, so no centre is missed.
    std::int64_t cellOf(double v) const {
        constexpr double limit = 0x1p60;
        return static_cast<std::int64_t>(std::clamp(std::floor(v * m_inverse), -limit, limit));
    }
    // Sixty-four cells in a row along X share a word.
    std::size_t wordOf(std::int64_t cx, std::int64_t cy, std::int64_t cz) const {
        std::uint64_t h = static_cast<std::uint64_t>(cx >> 6) * 0x9E3779B97F4A7C15ULL ^
                          static_cast<std::uint64_t>(cy) * 0xC2B2AE3D27D4EB4FULL ^
                          static_cast<std::uint64_t>(cz) * 0x165667B19E3779F9ULL;
        h ^= h >> 31;
        h *= 0xBF58476D1CE4E5B9ULL;
        h ^= h >> 29;
        return static_cast<std::size_t>(h) & (m_words.size() - 1);
    }
    static std::uint64_t bitOf(std::int64_t cx) {
        return std::uint64_t{1} << static_cast<unsigned>(cx & 63);
    }

    double m_reach;
    double m_inverse;
    std::vector<std::uint64_t> m_words;
};

GapKeeper::GapKeeper(double gap, double expected) : m_gap(gap), m_expected(expected) {}
GapKeeper::~GapKeeper() = default;
GapKeeper::GapKeeper(GapKeeper&&) noexcept = default;
GapKeeper& GapKeeper::operator=(GapKeeper&&) noexcept = default;

bool GapKeeper::accept(const SpherePosition& at, double radius) {
    if (anyWithin(at, radius)) {
        return false;
    }
    m_new.insert({at.x, at.y, at.z, radius}, m_next++);
    if (m_nearbyNew) {
        m_nearbyNew->mark(at.x, at.y, at.z);
    }
    return true;
}

// Asked first of all once every kept sphere is in: the kept spheres are sorted then, and their
// cells marked.
bool GapKeeper::anyWithin(const SpherePosition& at, double radius) {
    if (!m_nearbyTried) {
        m_nearbyTried = true;
        m_kept.settle();
        const double largest = std::max(radius, m_largestKept);
        // Any sphere within the gap of a new one has its centre within this of the new centre.
        const double reach = radius + largest + m_gap;
        if (reach > 0 && std::isfinite(2 * reach)) {
            const double wanted = std::clamp(m_expected, 1.0, maxSettledSphereCount);
            m_nearby = std::make_unique<NearbyCells>(reach, m_kept.size() +
                                                                static_cast<std::size_t>(wanted));
            m_nearby->markAll(m_kept);
            m_nearbyNew = std::make_unique<NearbyCells>(reach, static_cast<std::size_t>(wanted));
        }
    }
    const bool nearKept = !m_nearby || m_nearby->anyNear(at.x, at.y, at.z);
    const bool nearNew = !m_nearbyNew || m_nearbyNew->anyNear(at.x, at.y, at.z);
    return (nearKept && m_kept.anyWithin(at.x, at.y, at.z, radius, m_gap)) ||
           (nearNew && m_new.anyWithin(at.x, at.y, at.z, radius, m_gap));
}

} // namespace talvane
