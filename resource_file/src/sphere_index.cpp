#include "talvane/sphere_index.h"

#include "cores.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>

namespace talvane {

namespace {

constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t mostPerLevel = none - 1;
constexpr unsigned chunkBits = 16;
constexpr std::uint32_t chunkSize = 1u << chunkBits;
constexpr std::size_t fewestSlots = 64;
// Below this many linked spheres sorting is not worth its pass.
constexpr std::uint32_t fewestToSort = 4096;

// Radius class k holds radii above 2^(k-1) up to 2^k. Smaller radii, zero and negative ones
// have no extent to speak of and join the smallest class in use; the largest class keeps its
// cells finite.
constexpr int smallestClass = -60;
constexpr int largestClass = 1000;
constexpr int pointClass = std::numeric_limits<int>::min();

// Cell coordinates are held within +-2^60, so that far-away centres share the outermost cells
// instead of overflowing; the mapping stays monotonic, so no sphere is missed.
constexpr double cellLimit = 0x1p60;

int radiusClass(double radius) {
    if (!(radius > std::ldexp(1.0, smallestClass))) {
        return pointClass;
    }
    if (std::isinf(radius)) {
        return largestClass;
    }
    int exponent = 0;
    const double mantissa = std::frexp(radius, &exponent);
    return std::min(mantissa == 0.5 ? exponent - 1 : exponent, largestClass);
}

[[gnu::always_inline]] inline std::int64_t cellOf(double value, double inverse) {
    const double cell = std::floor(value * inverse);
    return static_cast<std::int64_t>(std::clamp(cell, -cellLimit, cellLimit));
}

struct Cell {
    std::int64_t x;
    std::int64_t y;
    std::int64_t z;
    bool operator==(const Cell&) const = default;
};

[[gnu::always_inline]] inline Cell cellOf(const Sphere& s, double inverse) {
    return {cellOf(s.x, inverse), cellOf(s.y, inverse), cellOf(s.z, inverse)};
}

// Blocks of 16 x 16 x 16 cells share one hash and lie in a run of slots from it, X fastest, so
// that the cells a search looks in, and those of the spheres next in memory, are mostly a few
// hundred slots apart: a pass over the spheres in their order reads memory that is at hand
// rather than a cache line elsewhere for every cell. Maps lie around the origin, often thin
// across it, so the origin is in the middle of a block, not on its edge. A run begins
// anywhere, not at a multiple of its length, so that spheres in one place of every block still
// spread over every slot.
constexpr unsigned blockBits = 4;
[[gnu::always_inline]] inline std::size_t slotOf(const Cell& c, std::size_t mask) {
    constexpr std::int64_t inBlock = (std::int64_t{1} << blockBits) - 1;
    constexpr std::int64_t half = std::int64_t{1} << (blockBits - 1);
    const Cell m{c.x + half, c.y + half, c.z + half}; // the cells are within +-2^60
    std::uint64_t h = static_cast<std::uint64_t>(m.x >> blockBits) * 0x9E3779B97F4A7C15ull ^
                      static_cast<std::uint64_t>(m.y >> blockBits) * 0xC2B2AE3D27D4EB4Full ^
                      static_cast<std::uint64_t>(m.z >> blockBits) * 0x165667B19E3779F9ull;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    const auto local = static_cast<std::uint64_t>((m.x & inBlock) | (m.y & inBlock) << blockBits |
                                                  (m.z & inBlock) << (2 * blockBits));
    return static_cast<std::size_t>(h + local) & mask;
}

// The smallest power of two of at least half the count: one or two spheres a slot.
std::size_t slotsFor(std::size_t count) {
    return std::max(fewestSlots, std::bit_ceil(std::max<std::size_t>(count / 2, 1)));
}

// The curve through a level's cells: each cell's offset from the level's lowest, 32 bits an
// axis (cells further off share the last offset), its bits interleaved X, Y, Z from the lowest,
// so that every cube of 2^d cells a side whose corner is a multiple of 2^d is one run of it.
__extension__ using CurveKey = unsigned __int128;
constexpr unsigned curveBits = 32;
constexpr std::int64_t curveTop = (std::int64_t{1} << curveBits) - 1;
constexpr std::uint32_t curveStep = 16;

struct CurvePoint {
    std::uint32_t x;
    std::uint32_t y;
    std::uint32_t z;
};

// The low 21 bits of v, each moved to every third bit.
constexpr std::uint64_t spreadThirds(std::uint64_t v) {
    v &= 0x1F'FFFFu;
    v = (v | v << 32) & 0x1F'0000'0000'FFFFull;
    v = (v | v << 16) & 0x1F'0000'FF00'00FFull;
    v = (v | v << 8) & 0x100F'00F0'0F00'F00Full;
    v = (v | v << 4) & 0x10C3'0C30'C30C'30C3ull;
    v = (v | v << 2) & 0x1249'2492'4924'9249ull;
    return v;
}

constexpr CurveKey spreadThirds32(std::uint32_t v) {
    return CurveKey{spreadThirds(v)} | CurveKey{spreadThirds(v >> 21)} << 63;
}

constexpr CurveKey curveKey(const CurvePoint& p) {
    return spreadThirds32(p.x) | spreadThirds32(p.y) << 1 | spreadThirds32(p.z) << 2;
}
static_assert(curveKey({1, 0, 0}) == 1 && curveKey({0, 0, 1}) == 4 &&
              curveKey({0x8000'0000u, 0, 0}) == CurveKey{1} << 93);

// The first of [from, to) of a curve whose key is not below key, the answer being in there:
// between the marks around it (the keys of every curveStep-th), the spheres' own keys.
template <class KeyAt>
std::uint32_t firstOnCurve(const std::vector<std::uint32_t>& curve,
                           const std::vector<CurveKey>& marks, CurveKey key, std::uint32_t from,
                           std::uint32_t to, const KeyAt& keyAt) {
    if (to - from > 4 * curveStep) {
        const auto mark = static_cast<std::uint64_t>(
            std::lower_bound(marks.begin() + from / curveStep,
                             marks.begin() + (std::uint64_t{to} + curveStep - 1) / curveStep, key) -
            marks.begin());
        if (mark > 0) {
            from = static_cast<std::uint32_t>(
                std::max<std::uint64_t>(from, (mark - 1) * curveStep + 1));
        }
        to = static_cast<std::uint32_t>(std::min<std::uint64_t>(to, mark * curveStep));
    }
    const auto below = [&](std::uint32_t place) { return keyAt(place) < key; };
    return static_cast<std::uint32_t>(
        std::partition_point(curve.begin() + from, curve.begin() + to, below) - curve.begin());
}

// Runs job(0) ... job(parts - 1), each on a thread of its own but the first.
template <class Job> void runOnParts(std::size_t parts, const Job& job) {
    std::vector<std::jthread> threads;
    for (std::size_t part = 1; part < parts; ++part) {
        threads.emplace_back([&job, part] { job(part); });
    }
    job(0);
}

bool fitsFloat(double value) {
    return static_cast<double>(static_cast<float>(value)) == value;
}

bool isFinite(const Sphere& s) {
    return std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z);
}

// The cases the double test below leaves open: values too large to square, or a distance too
// close to the sum to be sure of in double.
[[gnu::noinline]] bool closerThanWide(const Sphere& a, const Sphere& b, double gap) {
    using Wide = long double;
    const Wide wideSum = Wide(a.radius) + Wide(b.radius) + Wide(gap);
    if (std::isnan(wideSum) || !(wideSum > 0)) {
        return false;
    }
    if (std::isinf(wideSum)) {
        return true;
    }
    const Wide wx = Wide(a.x) - Wide(b.x);
    const Wide wy = Wide(a.y) - Wide(b.y);
    const Wide wz = Wide(a.z) - Wide(b.z);
    return wx * wx + wy * wy + wz * wz < wideSum * wideSum;
}

// distance(a, b) < a.radius + b.radius + gap, decided on the exact values: in double where
// that leaves no doubt, else in long double, whose wider range and mantissa settle the rest.
inline bool closerThan(const Sphere& a, const Sphere& b, double gap) {
    const double sum = a.radius + b.radius + gap;
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    const double dz = a.z - b.z;
    constexpr double big = 0x1p500;
    if (sum > 0 && sum < big && std::fabs(dx) < big && std::fabs(dy) < big && std::fabs(dz) < big) {
        const double d2 = dx * dx + dy * dy + dz * dz;
        const double s2 = sum * sum;
        if (std::fabs(d2 - s2) > s2 * 0x1p-40) {
            return d2 < s2;
        }
    } else if (!(sum > 0) && !std::isnan(sum)) {
        return false;
    }
    return closerThanWide(a, b, gap);
}

} // namespace

// A float x of NaN marks a sphere kept aside: its index in m_exact is in y's bits.
struct SphereIndex::Stored {
    float x;
    float y;
    float z;
    float radius;
    Id id;
};
static_assert(sizeof(SphereIndex::Id) == 8);

struct SphereIndex::Level {
    explicit Level(int k) : radiusClass(k), inverse(std::ldexp(1.0, -(k + 1))) {}

    int radiusClass;
    double inverse; // 1 / cell size, a power of two: exact
    double maxRadius = -std::numeric_limits<double>::infinity();
    std::vector<std::unique_ptr<Stored[]>> chunks;
    std::uint32_t count = 0;
    // Spheres [0, sorted) lie by slot: slot s holds [offsets[s], offsets[s + 1]).
    std::uint32_t sorted = 0;
    std::vector<std::uint32_t> offsets;
    // Spheres [sorted, count) are linked: heads by slot, next by sphere - sorted.
    std::vector<std::uint32_t> heads;
    std::vector<std::uint32_t> next;

    std::uint32_t points = 0; // spheres of the point class, which join the smallest class
    // At most the lowest id stored (it stays when that sphere goes): a search among the ids
    // below one that is no higher passes the level over, as one from a large sphere among the
    // small ones after it.
    Id lowestId = std::numeric_limits<Id>::max();

    // When laid, the places of the spheres along the curve through their cells, which lie
    // within low and high; the key of every curveStep-th, so that a search finds where a cube
    // begins mostly without reading the spheres.
    std::vector<std::uint32_t> curve;
    std::vector<CurveKey> curveMarks;
    Cell low{};
    Cell high{};

    Stored& at(std::uint32_t i) const { return chunks[i >> chunkBits][i & (chunkSize - 1)]; }
    std::uint32_t append(const Stored& s) {
        if (count >> chunkBits == chunks.size()) {
            chunks.push_back(std::make_unique<Stored[]>(chunkSize));
        }
        at(count) = s;
        lowestId = std::min(lowestId, s.id);
        dropCurve();
        return count++;
    }
    void keepFirst(std::uint32_t kept) {
        count = kept;
        chunks.resize((std::size_t{kept} + chunkSize - 1) / chunkSize);
        dropCurve();
    }
    void dropCurve() {
        if (!curve.empty()) {
            std::vector<std::uint32_t>().swap(curve);
            std::vector<CurveKey>().swap(curveMarks);
        }
    }
    // A cell's place on the curve: its offset from low, the far ones sharing the last place.
    CurvePoint curvePointOf(const Cell& c) const {
        const auto along = [](std::int64_t cell, std::int64_t from) {
            return static_cast<std::uint32_t>(std::clamp<std::int64_t>(cell - from, 0, curveTop));
        };
        return {along(c.x, low.x), along(c.y, low.y), along(c.z, low.z)};
    }
    // The square of the distance from a point to the cube of the curve of side 2^depth cells
    // whose corner is at: the cells far off (those that share the last place, and those a double
    // cannot place exactly) reach without bound, so that no cube is passed over wrongly.
    double distanceSquaredToCube(const Sphere& point, unsigned depth, const CurvePoint& at) const {
        const double cellSize = 1.0 / inverse; // a power of two: exact
        constexpr std::int64_t exactCells = std::int64_t{1} << 52;
        constexpr double far = std::numeric_limits<double>::infinity();
        const auto apart = [&](double centre, std::uint32_t from, std::int64_t lowest,
                               std::int64_t highest) {
            const std::int64_t first = lowest + from;
            const std::int64_t lastFrom = std::int64_t{from} + (std::int64_t{1} << depth) - 1;
            const std::int64_t last = lastFrom >= curveTop ? highest : lowest + lastFrom;
            const double lower = first > -exactCells ? double(first) * cellSize : -far;
            const double upper = last + 1 < exactCells ? double(last + 1) * cellSize : far;
            return centre < lower ? lower - centre : centre > upper ? centre - upper : 0.0;
        };
        const double dx = apart(point.x, at.x, low.x, high.x);
        const double dy = apart(point.y, at.y, low.y, high.y);
        const double dz = apart(point.z, at.z, low.z, high.z);
        return dx * dx + dy * dy + dz * dz;
    }
};

SphereIndex::SphereIndex(Sorting sorting) : m_sorting(sorting) {}
SphereIndex::~SphereIndex() = default;
SphereIndex::SphereIndex(SphereIndex&&) noexcept = default;
SphereIndex& SphereIndex::operator=(SphereIndex&&) noexcept = default;

std::size_t SphereIndex::size() const {
    std::size_t total = 0;
    for (const Level& level : m_levels) {
        total += level.count;
    }
    return total;
}

Sphere SphereIndex::sphereOf(const Stored& s) const {
    if (!std::isnan(s.x)) {
        return {s.x, s.y, s.z, s.radius};
    }
    std::uint32_t index = 0;
    std::memcpy(&index, &s.y, sizeof index);
    return m_exact[index];
}

SphereIndex::Level& SphereIndex::levelFor(double radius) {
    int k = radiusClass(radius);
    if (k == pointClass) {
        k = m_levels.empty() ? 0 : m_levels.front().radiusClass;
    }
    auto found = std::lower_bound(m_levels.begin(), m_levels.end(), k,
                                  [](const Level& level, int c) { return level.radiusClass < c; });
    if (found == m_levels.end() || found->radiusClass != k) {
        found = m_levels.emplace(found, k);
    }
    return *found;
}

bool SphereIndex::insert(const Sphere& sphere, Id id) {
    if (!isFinite(sphere) || std::isnan(sphere.radius)) {
        return false;
    }
    Level& level = levelFor(sphere.radius);
    if (level.count >= mostPerLevel) {
        return false;
    }
    Stored s{};
    if (fitsFloat(sphere.x) && fitsFloat(sphere.y) && fitsFloat(sphere.z) &&
        fitsFloat(sphere.radius)) {
        s = {static_cast<float>(sphere.x), static_cast<float>(sphere.y),
             static_cast<float>(sphere.z), static_cast<float>(sphere.radius), id};
    } else {
        if (m_exact.size() >= none) {
            return false;
        }
        const auto index = static_cast<std::uint32_t>(m_exact.size());
        m_exact.push_back(sphere);
        s.x = std::numeric_limits<float>::quiet_NaN();
        std::memcpy(&s.y, &index, sizeof index);
        s.id = id;
    }
    const std::uint32_t number = level.append(s);
    level.maxRadius = std::max(level.maxRadius, sphere.radius);
    level.points += radiusClass(sphere.radius) == pointClass;

    if (m_sorting == Sorting::OnSettle) {
        return true;
    }
    const std::uint32_t linked = level.count - level.sorted;
    if (linked > std::max(level.sorted, fewestToSort)) {
        sortLevel(level);
        return true;
    }
    if (level.heads.size() < slotsFor(linked)) {
        // Twice the slots, and every linked sphere linked anew.
        std::vector<std::uint32_t> heads(slotsFor(linked), none);
        for (const std::uint32_t first : level.heads) {
            for (std::uint32_t n = first; n != none;) {
                const std::uint32_t after = level.next[n - level.sorted];
                const std::size_t slot =
                    slotOf(cellOf(sphereOf(level.at(n)), level.inverse), heads.size() - 1);
                level.next[n - level.sorted] = heads[slot];
                heads[slot] = n;
                n = after;
            }
        }
        level.heads = std::move(heads);
    }
    const std::size_t slot = slotOf(cellOf(sphere, level.inverse), level.heads.size() - 1);
    level.next.push_back(level.heads[slot]);
    level.heads[slot] = number;
    return true;
}

// How many spheres each slot holds, summed into the slots' offsets: slot s's spheres are to lie
// at [offsets[s], offsets[s + 1]).
std::vector<std::uint32_t> SphereIndex::countSlots(const Level& level, std::size_t slots,
                                                   std::size_t parts) const {
    const std::size_t mask = slots - 1;
    const auto slotAt = [&](std::uint32_t i) {
        return slotOf(cellOf(sphereOf(level.at(i)), level.inverse), mask);
    };
    std::vector<std::uint32_t> offsets(slots + 1, 0);
    if (parts == 1) {
        for (std::uint32_t i = 0; i < level.count; ++i) {
            ++offsets[slotAt(i) + 1];
        }
    } else {
        runOnParts(parts, [&](std::size_t part) {
            const auto bound = [&](std::size_t p) {
                return static_cast<std::uint32_t>(std::uint64_t{level.count} * p / parts);
            };
            // Counted in a small table of this thread's first, so that a crowd in a few slots
            // is not counted by every core on the same few cache lines.
            constexpr std::size_t kept = 4096;
            std::vector<std::pair<std::size_t, std::uint32_t>> counts(kept, {0, 0});
            const auto add = [&](const std::pair<std::size_t, std::uint32_t>& count) {
                if (count.second > 0) {
                    std::atomic_ref<std::uint32_t>(offsets[count.first + 1])
                        .fetch_add(count.second, std::memory_order_relaxed);
                }
            };
            for (std::uint32_t i = bound(part); i < bound(part + 1); ++i) {
                const std::size_t slot = slotAt(i);
                auto& count = counts[slot & (kept - 1)];
                if (count.first != slot) {
                    add(count);
                    count = {slot, 0};
                }
                ++count.second;
            }
            for (const auto& count : counts) {
                add(count);
            }
        });
    }
    for (std::size_t s = 0; s < slots; ++s) {
        offsets[s + 1] += offsets[s];
    }
    return offsets;
}

// Puts each sphere of [first, last) slots' places into its slot >> shift run.
void SphereIndex::placeBySlot(Level& level, const std::vector<std::uint32_t>& offsets,
                              std::size_t first, std::size_t last, unsigned shift) const {
    const std::size_t mask = offsets.size() - 2;
    const auto slotAt = [&](std::uint32_t i) {
        return slotOf(cellOf(sphereOf(level.at(i)), level.inverse), mask);
    };
    const std::size_t runs = (last - first) >> shift;
    std::vector<std::uint32_t> fill(runs);
    for (std::size_t r = 0; r < runs; ++r) {
        fill[r] = offsets[first + (r << shift)];
    }
    for (std::size_t r = 0; r < runs; ++r) {
        const std::uint32_t end = offsets[first + ((r + 1) << shift)];
        while (fill[r] < end) {
            const std::size_t home = (slotAt(fill[r]) - first) >> shift;
            if (home == r) {
                ++fill[r];
            } else {
                std::swap(level.at(fill[r]), level.at(fill[home]++));
            }
        }
    }
}

// Within a slot by id, so that a search among the ids below one stops at the first above.
void SphereIndex::sortSlotsById(Level& level, const std::vector<std::uint32_t>& offsets,
                                std::size_t first, std::size_t last) {
    std::vector<Stored> run;
    for (std::size_t s = first; s < last; ++s) {
        const std::uint32_t begin = offsets[s];
        const std::uint32_t end = offsets[s + 1];
        bool ordered = true;
        for (std::uint32_t i = begin + 1; i < end && ordered; ++i) {
            ordered = level.at(i - 1).id <= level.at(i).id;
        }
        if (ordered) {
            continue;
        }
        run.clear();
        for (std::uint32_t i = begin; i < end; ++i) {
            run.push_back(level.at(i));
        }
        std::sort(run.begin(), run.end(),
                  [](const Stored& a, const Stored& b) { return a.id < b.id; });
        for (std::uint32_t i = begin; i < end; ++i) {
            level.at(i) = run[i - begin];
        }
    }
}

// An in-place bucket sort by slot: each swap puts one sphere where it belongs, so the pass
// needs no second array of spheres. A first pass by runs of slots keeps its swaps among a few
// places at a time (one by slot swaps across the whole array, a cache miss each); the runs are
// then sorted by slot and by id on threads of their own, being apart in memory.
void SphereIndex::sortLevel(Level& level) {
    level.dropCurve();
    std::vector<std::uint32_t>().swap(level.heads);
    std::vector<std::uint32_t>().swap(level.next);
    std::vector<std::uint32_t>().swap(level.offsets);
    const std::size_t slots = slotsFor(level.count);
    const std::size_t parts = level.count < (1u << 16) ? 1 : usableCores();
    std::vector<std::uint32_t> offsets = countSlots(level, slots, parts);
    const auto place = [&](std::size_t first, std::size_t last, unsigned shift) {
        placeBySlot(level, offsets, first, last, shift);
    };
    // With threads to share the rest, the first pass, which is not shared, sorts into a few long
    // runs rather than many short ones: its swaps then write to few places at a time, which
    // stay in the cache. Each run is then sorted on a thread of its own, by runs of a thousand
    // slots first if it is longer.
    constexpr unsigned shortRunBits = 10;
    constexpr std::size_t shortRun = std::size_t{1} << shortRunBits;
    if (slots <= shortRun) {
        place(0, slots, 0);
        sortSlotsById(level, offsets, 0, slots);
    } else {
        // On one core, a pass fewer instead.
        const unsigned runBits =
            parts == 1 ? shortRunBits
                       : std::max<unsigned>(shortRunBits,
                                            static_cast<unsigned>(std::countr_zero(slots)) - 6);
        const std::size_t runSlots = std::size_t{1} << runBits;
        place(0, slots, runBits);
        const std::size_t runs = slots / runSlots;
        std::atomic<std::size_t> nextRun{0};
        runOnParts(parts, [&](std::size_t) {
            for (std::size_t run; (run = nextRun.fetch_add(1)) < runs;) {
                const std::size_t first = run * runSlots;
                if (runSlots > shortRun) {
                    place(first, first + runSlots, shortRunBits);
                }
                for (std::size_t at = first; at < first + runSlots; at += shortRun) {
                    place(at, at + shortRun, 0);
                }
                sortSlotsById(level, offsets, first, first + runSlots);
            }
        });
    }
    level.offsets = std::move(offsets);
    level.sorted = level.count;
    if (m_sorting == Sorting::WhenDoubled) {
        level.next.reserve(std::max(level.sorted, fewestToSort));
    }
}

void SphereIndex::eraseIf(const std::function<bool(Id)>& drop) {
    for (Level& level : m_levels) {
        if (level.sorted < level.count || level.offsets.empty()) {
            sortLevel(level);
        }
        // Each slot's kept spheres move down in their order, so slots stay sorted by id.
        std::uint32_t kept = 0;
        const std::size_t slots = level.offsets.size() - 1;
        for (std::size_t s = 0; s < slots; ++s) {
            const std::uint32_t begin = level.offsets[s];
            const std::uint32_t end = level.offsets[s + 1];
            level.offsets[s] = kept;
            for (std::uint32_t i = begin; i < end; ++i) {
                if (!drop(level.at(i).id)) {
                    level.at(kept++) = level.at(i);
                }
            }
        }
        level.offsets[slots] = kept;
        level.keepFirst(kept);
        level.sorted = kept;
    }
}

// Points join the smallest class in use when they come, which a smaller one may follow: on
// settle() they all move to the smallest, so that one sphere's copies share a cell. The levels
// they leave are sorted afresh, the smallest by settle().
void SphereIndex::gatherPoints() {
    if (m_levels.size() < 2) {
        return;
    }
    Level& smallest = m_levels.front();
    for (auto level = m_levels.begin() + 1; level != m_levels.end(); ++level) {
        if (level->points == 0) {
            continue;
        }
        std::uint32_t kept = 0;
        for (std::uint32_t i = 0; i < level->count; ++i) {
            const Stored s = level->at(i);
            const double radius = sphereOf(s).radius;
            if (radiusClass(radius) == pointClass && smallest.count < mostPerLevel) {
                smallest.append(s);
                smallest.maxRadius = std::max(smallest.maxRadius, radius);
                ++smallest.points;
            } else {
                level->at(kept++) = s;
            }
        }
        level->keepFirst(kept);
        level->points = 0;
        sortLevel(*level);
    }
}

void SphereIndex::settle() {
    gatherPoints();
    for (Level& level : m_levels) {
        if (level.sorted < level.count) {
            sortLevel(level);
        }
    }
}

void SphereIndex::orderForLargerQueries() {
    for (std::size_t k = 0; k + 1 < m_levels.size(); ++k) {
        Level& level = m_levels[k];
        if (level.curve.empty() && level.count > 0 && level.sorted == level.count &&
            level.heads.empty()) {
            orderAlongCurve(level);
        }
    }
}

// The places in the order of their keys, on every core: split into runs at keys drawn from all
// over (a level's places are spread over space by the slots' hash), each place put into its
// run, then each run sorted on its own with its keys, its place below each so that the sort is
// of plain numbers. Only the runs being sorted hold their keys, 16 bytes a sphere: eight times
// more runs than threads keep that to about 2 bytes a sphere of the level.
void SphereIndex::orderAlongCurve(Level& level) {
    const std::uint32_t count = level.count;
    const std::size_t parts = count < (1u << 16) ? 1 : usableCores();
    const auto bound = [&](std::size_t part) {
        return static_cast<std::uint32_t>(std::uint64_t{count} * part / parts);
    };
    findExtent(level, parts);
    const auto keyOf = [&](std::uint32_t place) {
        const CurvePoint at = level.curvePointOf(cellOf(sphereOf(level.at(place)), level.inverse));
        return curveKey(at) << 32 | place;
    };
    const std::size_t runs = 8 * parts; // at most 128: a run's number fits a byte
    constexpr std::size_t drawnPerRun = 64;
    std::vector<CurveKey> drawn;
    for (std::size_t i = 0; i < runs * drawnPerRun; ++i) {
        drawn.push_back(
            keyOf(static_cast<std::uint32_t>(std::uint64_t{count} * i / (runs * drawnPerRun))));
    }
    std::sort(drawn.begin(), drawn.end());
    std::vector<CurveKey> splits;
    for (std::size_t run = 1; run < runs; ++run) {
        splits.push_back(drawn[run * drawnPerRun]);
    }
    const auto runOf = [&](std::uint32_t place) {
        return static_cast<std::uint8_t>(
            std::upper_bound(splits.begin(), splits.end(), keyOf(place)) - splits.begin());
    };
    auto runAt = std::make_unique_for_overwrite<std::uint8_t[]>(count);
    std::vector<std::vector<std::uint32_t>> counts(parts, std::vector<std::uint32_t>(runs));
    runOnParts(parts, [&](std::size_t part) {
        for (std::uint32_t i = bound(part); i < bound(part + 1); ++i) {
            runAt[i] = runOf(i);
            ++counts[part][runAt[i]];
        }
    });
    // Each part's places go after those of the parts before it, run by run.
    std::vector<std::uint32_t> starts(runs + 1, 0);
    for (std::size_t run = 0; run < runs; ++run) {
        starts[run + 1] = starts[run];
        for (auto& part : counts) {
            const std::uint32_t here = part[run];
            part[run] = starts[run + 1];
            starts[run + 1] += here;
        }
    }
    level.curve.resize(count);
    runOnParts(parts, [&](std::size_t part) {
        for (std::uint32_t i = bound(part); i < bound(part + 1); ++i) {
            level.curve[counts[part][runAt[i]]++] = i;
        }
    });
    runAt.reset();
    level.curveMarks.resize((count + curveStep - 1) / curveStep);
    std::atomic<std::size_t> nextRun{0};
    runOnParts(parts, [&](std::size_t) {
        std::vector<CurveKey> keys;
        for (std::size_t run; (run = nextRun.fetch_add(1)) < runs;) {
            keys.clear();
            for (std::uint32_t i = starts[run]; i < starts[run + 1]; ++i) {
                keys.push_back(keyOf(level.curve[i]));
            }
            std::sort(keys.begin(), keys.end());
            for (std::uint32_t i = starts[run]; i < starts[run + 1]; ++i) {
                const CurveKey key = keys[i - starts[run]];
                level.curve[i] = static_cast<std::uint32_t>(key);
                if (i % curveStep == 0) {
                    level.curveMarks[i / curveStep] = key >> 32;
                }
            }
        }
    });
}

// The lowest and highest cell of a level's spheres, on every core.
void SphereIndex::findExtent(Level& level, std::size_t parts) const {
    const auto bound = [&](std::size_t part) {
        return static_cast<std::uint32_t>(std::uint64_t{level.count} * part / parts);
    };
    const auto cellAt = [&](std::uint32_t i) {
        return cellOf(sphereOf(level.at(i)), level.inverse);
    };
    std::vector<std::pair<Cell, Cell>> extents(parts, {cellAt(0), cellAt(0)});
    runOnParts(parts, [&](std::size_t part) {
        auto& [low, high] = extents[part];
        for (std::uint32_t i = bound(part); i < bound(part + 1); ++i) {
            const Cell c = cellAt(i);
            low = {std::min(low.x, c.x), std::min(low.y, c.y), std::min(low.z, c.z)};
            high = {std::max(high.x, c.x), std::max(high.y, c.y), std::max(high.z, c.z)};
        }
    });
    level.low = extents[0].first;
    level.high = extents[0].second;
    for (const auto& [low, high] : extents) {
        level.low = {std::min(level.low.x, low.x), std::min(level.low.y, low.y),
                     std::min(level.low.z, low.z)};
        level.high = {std::max(level.high.x, high.x), std::max(level.high.y, high.y),
                      std::max(level.high.z, high.z)};
    }
}

// As visitLevel, for a level laid along its curve: from the cubes of cells, each a run of the
// curve, that hold the query's reach, into those of their eighths that come within it, down to
// a few spheres or one cell.
template <class Hit>
bool SphereIndex::visitAlongCurve(const Level& level, const Sphere& query, double gap,
                                  const Id* before, Hit& hit) const {
    const double reach = query.radius + level.maxRadius + gap;
    if (!(reach > 0)) {
        return false;
    }
    const auto onCurve = [&](CurveKey key, std::uint32_t from, std::uint32_t to) {
        return firstOnCurve(level.curve, level.curveMarks, key, from, to, [&](std::uint32_t place) {
            return curveKey(level.curvePointOf(cellOf(sphereOf(level.at(place)), level.inverse)));
        });
    };
    // A cube may hold a centre within reach if it is no further: with a margin for the
    // distance's rounding.
    const double reachSquared = reach * reach * (1 + 0x1p-20);
    const auto scan = [&](std::uint32_t from, std::uint32_t to) {
        for (std::uint32_t i = from; i < to; ++i) {
            const Stored& s = level.at(level.curve[i]);
            if (before != nullptr && s.id >= *before) {
                continue;
            }
            const Sphere other = sphereOf(s);
            if (closerThan(query, other, gap) && hit(s.id, other)) {
                return true;
            }
        }
        return false;
    };
    // Below this many spheres a cube is tested sphere by sphere.
    constexpr std::uint32_t fewOnCurve = 16;
    const auto descend = [&](const auto& self, std::uint32_t from, std::uint32_t to, unsigned depth,
                             const CurvePoint& at) -> bool {
        if (from == to || !(level.distanceSquaredToCube(query, depth, at) <= reachSquared)) {
            return false;
        }
        if (depth == 0 || to - from <= fewOnCurve) {
            return scan(from, to);
        }
        // The eighths follow each other on the curve.
        const unsigned bit = depth - 1;
        const auto eighth = [&](unsigned which) {
            return CurvePoint{at.x | (which & 1u) << bit, at.y | (which >> 1 & 1u) << bit,
                              at.z | (which >> 2 & 1u) << bit};
        };
        std::uint32_t begin = from;
        for (unsigned which = 0; which < 8; ++which) {
            const std::uint32_t end =
                which == 7 ? to : onCurve(curveKey(eighth(which + 1)), begin, to);
            if (self(self, begin, end, bit, eighth(which))) {
                return true;
            }
            begin = end;
        }
        return false;
    };
    // From the smallest cube that holds the reach's box on the curve.
    const double inverse = level.inverse;
    const CurvePoint lo =
        level.curvePointOf({cellOf(query.x - reach, inverse), cellOf(query.y - reach, inverse),
                            cellOf(query.z - reach, inverse)});
    const CurvePoint hi =
        level.curvePointOf({cellOf(query.x + reach, inverse), cellOf(query.y + reach, inverse),
                            cellOf(query.z + reach, inverse)});
    const auto depth =
        static_cast<unsigned>(std::bit_width(std::max({lo.x ^ hi.x, lo.y ^ hi.y, lo.z ^ hi.z})));
    if (depth >= curveBits) {
        return descend(descend, 0, level.count, curveBits, CurvePoint{0, 0, 0});
    }
    const CurvePoint at{lo.x >> depth << depth, lo.y >> depth << depth, lo.z >> depth << depth};
    const CurveKey first = curveKey(at);
    const std::uint32_t from = onCurve(first, 0, level.count);
    const std::uint32_t to = onCurve(first + (CurveKey{1} << (3 * depth)), from, level.count);
    return descend(descend, from, to, depth, at);
}

// Calls hit(id, sphere) for each stored sphere closer than gap to the query, once each, until
// it returns true; returns whether one did.
template <class Hit>
bool SphereIndex::visitLevel(const Level& level, const Sphere& query, double gap, const Id* before,
                             Hit& hit) const {
    const double reach = query.radius + level.maxRadius + gap;
    if (!(reach > 0)) {
        return false;
    }
    const auto test = [&](const Stored& s) {
        if (before != nullptr && s.id >= *before) {
            return false;
        }
        const Sphere other = sphereOf(s);
        return closerThan(query, other, gap) && hit(s.id, other);
    };
    const double inverse = level.inverse;
    const Cell lo{cellOf(query.x - reach, inverse), cellOf(query.y - reach, inverse),
                  cellOf(query.z - reach, inverse)};
    const Cell hi{cellOf(query.x + reach, inverse), cellOf(query.y + reach, inverse),
                  cellOf(query.z + reach, inverse)};
    const double cells =
        (double(hi.x - lo.x) + 1) * (double(hi.y - lo.y) + 1) * (double(hi.z - lo.z) + 1);
    // More cells than spheres: every sphere once. Else the cells, and the spheres not yet
    // sorted nor linked one by one.
    const bool everySphere = cells > double(level.count);
    const std::uint32_t unlinked = !everySphere && level.heads.empty() ? level.sorted : level.count;
    for (std::uint32_t i = everySphere ? 0 : unlinked; i < level.count; ++i) {
        if (test(level.at(i))) {
            return true;
        }
    }
    if (everySphere) {
        return false;
    }
    // Two cells of the box may share a slot: a sphere counts only in its own cell.
    const auto testIn = [&](const Stored& s, const Cell& cell) {
        if (before != nullptr && s.id >= *before) {
            return false;
        }
        const Sphere other = sphereOf(s);
        return closerThan(query, other, gap) && cellOf(other, inverse) == cell && hit(s.id, other);
    };
    const std::size_t sortedMask = level.offsets.empty() ? 0 : level.offsets.size() - 2;
    const std::size_t linkedMask = level.heads.empty() ? 0 : level.heads.size() - 1;
    const auto inCell = [&](const Cell& cell) {
        if (level.sorted > 0) {
            const std::size_t slot = slotOf(cell, sortedMask);
            for (std::uint32_t i = level.offsets[slot]; i < level.offsets[slot + 1]; ++i) {
                const Stored& s = level.at(i);
                if (before != nullptr && s.id >= *before) {
                    break; // a slot lies by id: the rest are later still
                }
                if (testIn(s, cell)) {
                    return true;
                }
            }
        }
        if (!level.heads.empty()) {
            for (std::uint32_t n = level.heads[slotOf(cell, linkedMask)]; n != none;
                 n = level.next[n - level.sorted]) {
                if (testIn(level.at(n), cell)) {
                    return true;
                }
            }
        }
        return false;
    };
    // The query's own cell first: in a crowded one, a search that stops at the first sphere
    // found most likely finds it there.
    const Cell home = cellOf(query, inverse);
    if (inCell(home)) {
        return true;
    }
    Cell cell{};
    for (cell.z = lo.z; cell.z <= hi.z; ++cell.z) {
        for (cell.y = lo.y; cell.y <= hi.y; ++cell.y) {
            for (cell.x = lo.x; cell.x <= hi.x; ++cell.x) {
                if (cell != home && inCell(cell)) {
                    return true;
                }
            }
        }
    }
    return false;
}

template <class Hit>
bool SphereIndex::visit(const Sphere& query, double gap, const Id* before, Hit&& hit,
                        Among among) const {
    if (!isFinite(query) || std::isnan(query.radius) || std::isnan(gap)) {
        return false;
    }
    int own = radiusClass(query.radius);
    if (own == pointClass) {
        own = m_levels.empty() ? 0 : m_levels.front().radiusClass;
    }
    for (const Level& level : m_levels) {
        const int k = level.radiusClass;
        if (before != nullptr && level.lowestId >= *before) {
            continue;
        }
        if (among == Among::SmallerClasses) {
            if (k >= own) {
                break;
            }
            if (level.curve.empty() ? visitLevel(level, query, gap, before, hit)
                                    : visitAlongCurve(level, query, gap, before, hit)) {
                return true;
            }
            continue;
        }
        const bool searched = among == Among::All || (among == Among::OwnClass && k == own) ||
                              (among == Among::OwnClassAndLarger && k >= own) ||
                              (among == Among::LargerClasses && k > own);
        if (searched && visitLevel(level, query, gap, before, hit)) {
            return true;
        }
    }
    return false;
}

void SphereIndex::forEachOverlapping(const Sphere& sphere,
                                     const std::function<void(Id, const Sphere&)>& found,
                                     Among among) const {
    visit(
        sphere, 0.0, nullptr,
        [&](Id id, const Sphere& other) {
            found(id, other);
            return false;
        },
        among);
}

void SphereIndex::forEachOverlappingBefore(const Sphere& sphere, Id before,
                                           const std::function<void(Id, const Sphere&)>& found,
                                           Among among) const {
    visit(
        sphere, 0.0, &before,
        [&](Id id, const Sphere& other) {
            found(id, other);
            return false;
        },
        among);
}

bool SphereIndex::findOverlapping(const Sphere& sphere,
                                  const std::function<bool(Id, const Sphere&)>& found,
                                  Among among) const {
    return visit(sphere, 0.0, nullptr, found, among);
}

bool SphereIndex::overlapsAnother(const Sphere& sphere, Id self, Among among) const {
    return visit(
        sphere, 0.0, nullptr, [self](Id id, const Sphere&) { return id != self; }, among);
}

std::uint64_t SphereIndex::countOverlapping(const Sphere& sphere, const Id* before,
                                            std::uint64_t most, Among among) const {
    std::uint64_t found = 0;
    if (most > 0) {
        visit(
            sphere, 0.0, before, [&](Id, const Sphere&) { return ++found == most; }, among);
    }
    return found;
}

bool SphereIndex::anyWithin(double x, double y, double z, double radius, double gap) const {
    return visit(Sphere{x, y, z, radius}, gap, nullptr, [](Id, const Sphere&) { return true; });
}

namespace {

// The first slot of part `part` of `parts` of a sorted level's slots, shared out by how many
// spheres they hold rather than by how many slots: a crowd lies in a few neighbouring cells,
// which the runs of cells put in neighbouring slots.
template <class Level>
std::size_t shareOf(const Level& level, std::size_t part, std::size_t parts) {
    const std::size_t slots = level.offsets.size() - 1;
    if (part >= parts) {
        return slots;
    }
    const auto from = static_cast<std::uint32_t>(std::uint64_t{level.count} * part / parts);
    return static_cast<std::size_t>(
        std::lower_bound(level.offsets.begin(), level.offsets.end() - 1, from) -
        level.offsets.begin());
}

} // namespace

void SphereIndex::forEachCellIn(
    std::size_t part, std::size_t parts,
    const std::function<void(std::vector<std::pair<Id, Sphere>>&)>& found) const {
    std::vector<std::pair<Id, Sphere>> group;
    for (const Level& level : m_levels) {
        if (level.offsets.empty()) {
            continue;
        }
        for (std::size_t slot = shareOf(level, part, parts), last = shareOf(level, part + 1, parts);
             slot < last; ++slot) {
            const std::uint32_t begin = level.offsets[slot];
            const std::uint32_t end = level.offsets[slot + 1];
            if (begin == end) {
                continue;
            }
            group.clear();
            for (std::uint32_t i = begin; i < end; ++i) {
                const Stored& s = level.at(i);
                group.emplace_back(s.id, sphereOf(s));
            }
            found(group);
        }
    }
}

namespace {

// A slot of more spheres than this holds a crowd: its spheres search on their own.
constexpr std::uint32_t fewInSlot = 32;

} // namespace

// Not settled: each sphere searches on its own.
void SphereIndex::forEachOverlappingUnsettled(const Level& level, std::size_t part,
                                              std::size_t parts,
                                              const std::function<void(Id)>& overlapping) const {
    const auto bound = [&](std::size_t p) {
        return static_cast<std::uint32_t>(std::uint64_t{level.count} * p / parts);
    };
    for (std::uint32_t i = bound(part); i < bound(part + 1); ++i) {
        const Id self = level.at(i).id;
        const auto other = [self](Id id, const Sphere&) { return id != self; };
        if (visitLevel(level, sphereOf(level.at(i)), 0.0, nullptr, other)) {
            overlapping(self);
        }
    }
}

// Sphere i, of the few of its slot [begin, end), tests the pairs it is to test: with the later
// spheres of its own cell and the spheres of the later cells within reach, and looks among the
// crowds within reach for its own sake. Any sphere found to overlap is called for, it too.
void SphereIndex::testAmongFew(const Level& level, std::uint32_t i, std::uint32_t begin,
                               std::uint32_t end, const Sphere& a, double reach,
                               const std::function<void(Id)>& overlapping) const {
    const double inverse = level.inverse;
    const std::size_t mask = level.offsets.size() - 2;
    const auto crowded = [&](std::size_t slot) {
        return level.offsets[slot + 1] - level.offsets[slot] > fewInSlot;
    };
    // Cells in the order (z, y, x): a pair of spheres of few is tested from the earlier.
    const auto after = [](const Cell& l, const Cell& r) {
        return l.z != r.z ? l.z > r.z : l.y != r.y ? l.y > r.y : l.x > r.x;
    };
    const Cell home = cellOf(a, inverse);
    bool met = false;
    for (std::uint32_t j = begin; j < end; ++j) {
        const Stored& s = level.at(j);
        const Sphere b = sphereOf(s);
        if (j <= i || cellOf(b, inverse) != home) {
            continue;
        }
        if (closerThan(a, b, 0.0)) {
            overlapping(s.id);
            met = true;
        }
    }
    const Cell lo{cellOf(a.x - reach, inverse), cellOf(a.y - reach, inverse),
                  cellOf(a.z - reach, inverse)};
    const Cell hi{cellOf(a.x + reach, inverse), cellOf(a.y + reach, inverse),
                  cellOf(a.z + reach, inverse)};
    Cell cell{};
    for (cell.z = lo.z; cell.z <= hi.z; ++cell.z) {
        for (cell.y = lo.y; cell.y <= hi.y; ++cell.y) {
            for (cell.x = lo.x; cell.x <= hi.x; ++cell.x) {
                if (cell == home) {
                    continue;
                }
                const std::size_t there = slotOf(cell, mask);
                const bool crowd = crowded(there);
                const bool later = after(cell, home);
                if (!crowd && !later) {
                    continue; // the pairs with that cell's spheres are tested there
                }
                if (crowd && met) {
                    continue; // only this sphere's own mark was to be had there
                }
                for (std::uint32_t j = level.offsets[there]; j < level.offsets[there + 1]; ++j) {
                    const Stored& s = level.at(j);
                    const Sphere b = sphereOf(s);
                    if (cellOf(b, inverse) != cell || !closerThan(a, b, 0.0)) {
                        continue;
                    }
                    overlapping(s.id);
                    met = true;
                    if (crowd) {
                        break;
                    }
                }
            }
        }
    }
    if (met) {
        overlapping(level.at(i).id);
    }
}

void SphereIndex::forEachOverlappingInClassIn(std::size_t part, std::size_t parts,
                                              const std::function<void(Id)>& overlapping) const {
    for (const Level& level : m_levels) {
        if (level.offsets.empty() || level.sorted < level.count || !level.heads.empty()) {
            forEachOverlappingUnsettled(level, part, parts, overlapping);
            continue;
        }
        const double cellSize = 1.0 / level.inverse; // a power of two: exact
        // Whether a sphere searches on its own: in a crowd, or in a class whose spheres reach
        // past the next cells (the largest, whose radii have no bound).
        const bool wide = !(level.maxRadius + level.maxRadius <= cellSize);
        const auto onItsOwn = [wide](bool inCrowd) { return inCrowd || wide; };
        for (std::size_t slot = shareOf(level, part, parts), last = shareOf(level, part + 1, parts);
             slot < last; ++slot) {
            const std::uint32_t begin = level.offsets[slot];
            const std::uint32_t end = level.offsets[slot + 1];
            const bool inCrowd = end - begin > fewInSlot;
            for (std::uint32_t i = begin; i < end; ++i) {
                const Stored& stored = level.at(i);
                const Sphere a = sphereOf(stored);
                const Id self = stored.id;
                const double reach = a.radius + level.maxRadius;
                if (onItsOwn(inCrowd)) {
                    const auto other = [self](Id id, const Sphere&) { return id != self; };
                    if (visitLevel(level, a, 0.0, nullptr, other)) {
                        overlapping(self);
                    }
                    continue;
                }
                if (!(reach > 0)) {
                    continue; // no room between centres for an overlap
                }
                // Of two spheres of few in a cell, the one in the earlier cell, or earlier in one
                // cell, tests the pair; the spheres of a crowd search on their own, and are
                // looked among for this sphere's sake.
                testAmongFew(level, i, begin, end, a, reach, overlapping);
            }
        }
    }
}

void SphereIndex::forEachStored(const std::function<void(Id, const Sphere&)>& found) const {
    forEachStoredIn(0, 1, found);
}

void SphereIndex::forEachStoredIn(std::size_t part, std::size_t parts,
                                  const std::function<void(Id, const Sphere&)>& found) const {
    for (const Level& level : m_levels) {
        const auto bound = [&](std::size_t p) {
            return static_cast<std::uint32_t>(std::uint64_t(level.count) * p / parts);
        };
        for (std::uint32_t i = bound(part); i < bound(part + 1); ++i) {
            const Stored& s = level.at(i);
            found(s.id, sphereOf(s));
        }
    }
}

} // namespace talvane
