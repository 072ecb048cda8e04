#include "talvane/sphere_pairs.h"

#include "cores.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <thread>
#include <tuple>

namespace talvane {

std::uint64_t lineTextHash(std::string_view text) {
    constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = 0x243F6A8885A308D3ull ^ (text.size() * multiplier);
    const char* p = text.data();
    std::size_t left = text.size();
    for (; left >= 8; p += 8, left -= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, 8);
        h = (h ^ word) * multiplier;
        h ^= h >> 29;
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, p, left);
    h = (h ^ tail) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    h *= multiplier;
    return h ^ (h >> 29);
}

namespace {

using Id = SphereIndex::Id;

// Below this many spheres a thread costs more than it saves.
constexpr std::size_t fewestForThreads = 100'000;

std::size_t cores() {
    return usableCores();
}

std::size_t partsFor(std::size_t spheres) {
    return spheres < fewestForThreads ? 1 : cores();
}

// Runs job(0) ... job(parts - 1), each on a thread of its own but the first.
template <class Job> void onParts(std::size_t parts, const Job& job) {
    std::vector<std::jthread> threads;
    for (std::size_t part = 1; part < parts; ++part) {
        threads.emplace_back([&job, part] { job(part); });
    }
    job(0);
}

using Member = std::pair<Id, Sphere>;

// Two spheres are one line when the centre, radius and text hash agree.
bool sameLine(const Member& a, const Member& b) {
    return a.second.x == b.second.x && a.second.y == b.second.y && a.second.z == b.second.z &&
           a.second.radius == b.second.radius &&
           (a.first & 0xFFFF'FFFFu) == (b.first & 0xFFFF'FFFFu);
}

// An order in which one line's spheres follow each other, earliest first.
bool lineBefore(const Member& a, const Member& b) {
    const auto key = [](const Member& m) {
        return std::tuple(m.second.x, m.second.y, m.second.z, m.second.radius,
                          m.first & 0xFFFF'FFFFu, m.first);
    };
    return key(a) < key(b);
}

} // namespace

std::vector<RepeatedSphere> takeRepeatedSpheres(SphereIndex& index) {
    // One line's spheres share a cell, so each cell is sorted by line on its own: on every
    // core, and never a search around each sphere.
    const std::size_t parts = partsFor(index.size());
    std::vector<std::vector<RepeatedSphere>> found(parts);
    onParts(parts, [&](std::size_t part) {
        index.forEachCellIn(part, parts, [&](std::vector<Member>& cell) {
            if (cell.size() < 2) {
                return;
            }
            // Many copies of one line, and nothing else, cost one pass.
            const bool oneLine = std::all_of(cell.begin() + 1, cell.end(),
                                             [&](const Member& m) { return sameLine(m, cell[0]); });
            if (!oneLine) {
                std::sort(cell.begin(), cell.end(), lineBefore);
            }
            for (std::size_t first = 0, i = 1; i < cell.size(); ++i) {
                if (sameLine(cell[i], cell[first])) {
                    found[part].push_back({cell[i].first, cell[first].first});
                } else {
                    first = i;
                }
            }
        });
    });
    std::vector<RepeatedSphere> repeats;
    for (const auto& part : found) {
        repeats.insert(repeats.end(), part.begin(), part.end());
    }
    if (!std::is_sorted(repeats.begin(), repeats.end())) {
        std::sort(repeats.begin(), repeats.end());
    }
    if (!repeats.empty()) {
        std::vector<bool> repeated(placeOf(repeats.back().id) + 1);
        for (const RepeatedSphere& repeat : repeats) {
            repeated[placeOf(repeat.id)] = true;
        }
        index.eraseIf(
            [&](Id id) { return placeOf(id) < repeated.size() && repeated[placeOf(id)]; });
    }
    return repeats;
}

namespace {

// A sphere that overlaps another, and how many pairs it is counted in once counted.
struct Overlapping {
    Id id;
    Sphere sphere;
    std::uint64_t pairs;
};
constexpr std::uint64_t notCounted = std::numeric_limits<std::uint64_t>::max();

// The spheres are counted and listed a window at a time: runs of a fixed size, a few at once.
constexpr std::size_t run = 1024;
constexpr std::size_t runsAtOnce = 16;
constexpr std::size_t window = run * runsAtOnce;

// The spheres of ids (sorted), found in one pass over the index on every core: only the ids of
// the spheres that overlap another are kept meanwhile, a few bytes each.
std::vector<Overlapping> fetch(const SphereIndex& index, std::span<const Id> ids) {
    std::vector<Overlapping> spheres(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        spheres[i] = {ids[i], {}, notCounted};
    }
    // A bit by place among them, so that most spheres are passed over without a search.
    const std::uint64_t firstPlace = placeOf(ids.front());
    std::vector<std::uint64_t> asked(((placeOf(ids.back()) - firstPlace) >> 6) + 1);
    for (const Id id : ids) {
        asked[(placeOf(id) - firstPlace) >> 6] |= std::uint64_t{1}
                                                  << ((placeOf(id) - firstPlace) & 63);
    }
    const std::size_t parts = partsFor(index.size());
    onParts(parts, [&](std::size_t part) {
        index.forEachStoredIn(part, parts, [&](Id id, const Sphere& sphere) {
            if (id < ids.front() || id > ids.back()) {
                return;
            }
            const std::uint64_t place = placeOf(id) - firstPlace;
            if ((asked[place >> 6] >> (place & 63) & 1) == 0) {
                return;
            }
            const auto at = std::lower_bound(ids.begin(), ids.end(), id);
            if (at != ids.end() && *at == id) {
                spheres[static_cast<std::size_t>(at - ids.begin())].sphere = sphere;
            }
        });
    });
    return spheres;
}

using Among = SphereIndex::Among;

// How many pairs a sphere is counted in: with the earlier spheres of its own class, and with
// every sphere of a larger class (a pair of two classes is counted from its smaller sphere,
// whose search among the larger costs a few of their cells), up to most.
std::uint64_t pairsOf(const SphereIndex& index, const Overlapping& s, std::uint64_t most) {
    const std::uint64_t own = index.countOverlapping(s.sphere, &s.id, most, Among::OwnClass);
    return own + index.countOverlapping(s.sphere, nullptr, most - own, Among::LargerClasses);
}

// Counts the pairs of each sphere of a window, its runs on every core, and adds them to total;
// false when a run stopped short, past the budget. Each run counts as far as the whole budget
// left, so that where the count stops depends only on the spheres: the same map gives the
// same count on any machine.
bool countPairs(const SphereIndex& index, std::span<Overlapping> spheres, std::uint64_t budget,
                std::uint64_t& total) {
    // A search here does not stop at the first sphere found: threads pay off sooner.
    const std::size_t parts = spheres.size() <= run ? 1 : std::min(cores(), runsAtOnce);
    const std::uint64_t left = budget - total;
    const std::uint64_t most = left == std::numeric_limits<std::uint64_t>::max() ? left : left + 1;
    std::array<std::uint64_t, runsAtOnce> counts{};
    std::atomic<std::size_t> next{0};
    onParts(parts, [&](std::size_t) {
        for (std::size_t r; (r = next.fetch_add(1)) < runsAtOnce;) {
            const std::size_t begin = std::min(spheres.size(), r * run);
            const std::size_t end = std::min(spheres.size(), begin + run);
            for (std::size_t i = begin; i < end && counts[r] < most; ++i) {
                Overlapping& s = spheres[i];
                const std::uint64_t n = pairsOf(index, s, most - counts[r]);
                counts[r] += n;
                s.pairs = counts[r] < most ? n : notCounted;
            }
        }
    });
    bool whole = true;
    for (const std::uint64_t count : counts) {
        total += count;
        whole = whole && count < most;
    }
    return whole;
}

// The pairs in the order of their later and then their earlier id, each handed on as soon as
// it is known, until the number asked for: a sphere's pairs with the spheres before it are
// found when it comes, within its class and among the larger ones cell by cell, among the
// smaller ones along their curve. So only a sphere's own earlier partners are held at a time:
// memory bound by the crowd around a sphere, whatever order the sizes come in.
class PairLister {
public:
    PairLister(std::size_t listed, const std::function<void(const OverlappingPair&)>& take)
        : m_left(listed), m_take(take) {}

    bool done() const { return m_left == 0; }

    void search(const SphereIndex& index, std::span<const Overlapping> spheres) {
        for (const Overlapping& s : spheres) {
            if (done()) {
                return;
            }
            m_here.clear();
            const auto take = [&](Id other, const Sphere& sphere) {
                m_here.emplace_back(other, sphere);
            };
            // Its pairs within its class and with larger spheres are among those counted.
            if (s.pairs != 0) {
                index.forEachOverlappingBefore(s.sphere, s.id, take, Among::OwnClass);
                index.forEachOverlappingBefore(s.sphere, s.id, take, Among::LargerClasses);
            }
            index.forEachOverlappingBefore(s.sphere, s.id, take, Among::SmallerClasses);
            std::sort(m_here.begin(), m_here.end(),
                      [](const Member& a, const Member& b) { return a.first < b.first; });
            for (auto here = m_here.begin(); here != m_here.end() && !done(); ++here) {
                m_take(pairOf(s.id, s.sphere, here->first, here->second));
                ++m_handed;
                --m_left;
            }
        }
    }

    std::uint64_t handed() const { return m_handed; }

private:
    static OverlappingPair pairOf(Id later, const Sphere& a, Id earlier, const Sphere& b) {
        return {later, earlier, std::hypot(a.x - b.x, a.y - b.y, a.z - b.z), a.radius + b.radius};
    }

    std::size_t m_left;
    const std::function<void(const OverlappingPair&)>& m_take;
    std::uint64_t m_handed = 0;
    std::vector<Member> m_here;
};

// A bit for each stored sphere, by its place: which overlap another. Marked from any thread.
class OverlapMarks {
public:
    // The largest place of the spheres of the index.
    explicit OverlapMarks(std::uint64_t largest) : m_words((largest >> 6) + 1) {}

    void mark(Id id) {
        std::atomic_ref<std::uint64_t> word(m_words[placeOf(id) >> 6]);
        if ((word.load(std::memory_order_relaxed) & bitOf(id)) == 0) {
            word.fetch_or(bitOf(id), std::memory_order_relaxed);
        }
    }
    // While other threads may mark.
    bool markedNow(Id id) {
        return (std::atomic_ref<std::uint64_t>(m_words[placeOf(id) >> 6])
                    .load(std::memory_order_relaxed) &
                bitOf(id)) != 0;
    }
    // Once no thread marks.
    bool marked(Id id) const { return (m_words[placeOf(id) >> 6] & bitOf(id)) != 0; }

private:
    static std::uint64_t bitOf(Id id) { return std::uint64_t{1} << (placeOf(id) & 63); }

    std::vector<std::uint64_t> m_words;
};

std::uint64_t largestPlace(const SphereIndex& index, std::size_t parts) {
    std::vector<std::uint64_t> largest(parts, 0);
    onParts(parts, [&](std::size_t part) {
        index.forEachStoredIn(part, parts, [&](Id id, const Sphere&) {
            largest[part] = std::max(largest[part], placeOf(id));
        });
    });
    return *std::max_element(largest.begin(), largest.end());
}

// Across two classes each sphere looks among the larger ones and marks those it meets, both ends
// of each pair, until it has met a few: marking every one would cost every pair of two sizes,
// which in a crowd is most of them. True if a search stopped short.
bool markAmongLarger(const SphereIndex& index, std::size_t parts, OverlapMarks& marks) {
    constexpr std::size_t fewLarger = 32;
    std::atomic<bool> stoppedShort{false};
    onParts(parts, [&](std::size_t part) {
        index.forEachStoredIn(part, parts, [&](Id id, const Sphere& sphere) {
            std::size_t met = 0;
            const bool stopped = index.findOverlapping(
                sphere,
                [&](Id other, const Sphere&) {
                    marks.mark(other);
                    return ++met == fewLarger;
                },
                Among::LargerClasses);
            if (met > 0) {
                marks.mark(id);
            }
            if (stopped) {
                stoppedShort.store(true, std::memory_order_relaxed);
            }
        });
    });
    return stoppedShort;
}

// Only a sphere that overlaps another can be in a pair: those are marked first, by place, and
// given in the order of their ids, each handed to overlapping too. Within a class, pairs in
// cells of few are tested once each and crowds searched until the first met
// (forEachOverlappingInClassIn); then across classes (markAmongLarger). If a search stopped
// short, the spheres still unmarked look along the curves of the smaller classes, each until
// the first it meets.
std::vector<Id> markOverlapping(SphereIndex& index, std::size_t listed,
                                const std::function<void(Id)>& overlapping) {
    const std::size_t parts = partsFor(index.size());
    OverlapMarks marks(largestPlace(index, parts));
    const auto mark = [&](Id id) { marks.mark(id); };
    onParts(parts, [&](std::size_t part) { index.forEachOverlappingInClassIn(part, parts, mark); });
    const bool stoppedShort = markAmongLarger(index, parts, marks);
    // The pairs with earlier, smaller spheres are listed from the larger sphere, along the curves.
    if (listed > 0 || stoppedShort) {
        index.orderForLargerQueries();
    }
    if (stoppedShort) {
        onParts(parts, [&](std::size_t part) {
            index.forEachStoredIn(part, parts, [&](Id id, const Sphere& sphere) {
                if (!marks.markedNow(id) &&
                    index.overlapsAnother(sphere, id, Among::SmallerClasses)) {
                    marks.mark(id);
                }
            });
        });
    }
    std::vector<std::vector<Id>> found(parts);
    onParts(parts, [&](std::size_t part) {
        index.forEachStoredIn(part, parts, [&](Id id, const Sphere&) {
            if (marks.marked(id)) {
                found[part].push_back(id);
                if (overlapping) {
                    overlapping(id);
                }
            }
        });
    });
    marks = OverlapMarks(0); // its memory back before the ids are gathered
    std::vector<Id> ids;
    std::size_t flagged = 0;
    for (const auto& part : found) {
        flagged += part.size();
    }
    ids.reserve(flagged);
    for (auto& part : found) {
        ids.insert(ids.end(), part.begin(), part.end());
        std::vector<Id>().swap(part);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

OverlapSearch findOverlappingPairs(SphereIndex& index, std::size_t listed,
                                   std::uint64_t countBudget,
                                   const std::function<void(Id)>& overlapping,
                                   const std::function<void(const OverlappingPair&)>& listPair) {
    const std::vector<Id> ids = markOverlapping(index, listed, overlapping);
    OverlapSearch search;
    search.overlapping = ids.size();
    // Then, a window at a time in the order of the ids, their pairs counted until the budget is
    // spent (a count that ran to the end is whole all the same) and listed until the first are
    // known.
    std::uint64_t total = 0;
    bool counting = true;
    OverlapSearch* const into = &search;
    const std::function<void(const OverlappingPair&)> keep =
        listPair ? listPair
                 : std::function<void(const OverlappingPair&)>(
                       [into](const OverlappingPair& pair) { into->first.push_back(pair); });
    PairLister first(listed, keep);
    const auto wanted = [&] { return counting || (listed > 0 && !first.done()); };
    // A few windows' spheres are fetched at once: each fetch is a pass over the whole index.
    constexpr std::size_t windowsAtOnce = 4;
    for (std::size_t from = 0; from < ids.size() && wanted(); from += window * windowsAtOnce) {
        const std::size_t size = std::min(window * windowsAtOnce, ids.size() - from);
        std::vector<Overlapping> fetched = fetch(index, std::span(ids).subspan(from, size));
        for (std::size_t at = 0; at < size && wanted(); at += window) {
            const auto spheres = std::span(fetched).subspan(at, std::min(window, size - at));
            if (counting) {
                const bool whole = countPairs(index, spheres, countBudget, total);
                counting = whole && total <= countBudget;
                search.counted = whole && (counting || from + at + spheres.size() == ids.size());
            }
            if (listed > 0 && !first.done()) {
                first.search(index, spheres);
            }
        }
    }
    search.pairs = std::max<std::uint64_t>(total, first.handed());
    return search;
}

} // namespace talvane
