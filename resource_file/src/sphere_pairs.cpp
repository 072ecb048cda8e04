#include "talvane/sphere_pairs.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <unordered_map>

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

std::size_t partsFor(std::size_t spheres) {
    return spheres < fewestForThreads ? 1
                                      : std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
}

// Runs job(0) ... job(parts - 1), each on a thread of its own but the first.
template <class Job> void onParts(std::size_t parts, const Job& job) {
    std::vector<std::jthread> threads;
    for (std::size_t part = 1; part < parts; ++part) {
        threads.emplace_back([&job, part] { job(part); });
    }
    job(0);
}

std::uint64_t mix(std::uint64_t h, std::uint64_t value) {
    h = (h ^ value) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}

std::uint64_t bitsOf(double value) {
    return std::bit_cast<std::uint64_t>(value + 0.0); // -0 and +0 are one value
}

// A sphere with its id: two are one line when the centre, radius and text hash agree.
struct Keyed {
    Sphere sphere;
    Id id;

    bool sameLine(const Keyed& other) const {
        return sphere.x == other.sphere.x && sphere.y == other.sphere.y &&
               sphere.z == other.sphere.z && sphere.radius == other.sphere.radius &&
               (id & 0xFFFF'FFFFu) == (other.id & 0xFFFF'FFFFu);
    }
    std::uint64_t hash() const {
        std::uint64_t h = mix(0x243F6A8885A308D3ull, id & 0xFFFF'FFFFu);
        for (const double value : {sphere.x, sphere.y, sphere.z, sphere.radius}) {
            h = mix(h, bitsOf(value));
        }
        return h * 0xBF58476D1CE4E5B9ull;
    }
};

struct LineOf {
    std::size_t operator()(const Keyed& k) const { return static_cast<std::size_t>(k.hash()); }
};
struct SameLine {
    bool operator()(const Keyed& a, const Keyed& b) const { return a.sameLine(b); }
};

} // namespace

std::vector<RepeatedSphere> takeRepeatedSpheres(SphereIndex& index) {
    // Each part hashes its slice of the spheres into one bucket for each part; each part then
    // finds the earliest of every line among its bucket's spheres.
    const std::size_t parts = partsFor(index.size());
    std::vector<std::vector<std::vector<Keyed>>> buckets(parts,
                                                         std::vector<std::vector<Keyed>>(parts));
    onParts(parts, [&](std::size_t part) {
        index.forEachStoredIn(part, parts, [&](Id id, const Sphere& sphere) {
            const Keyed keyed{sphere, id};
            buckets[part][(keyed.hash() >> 32) * parts >> 32].push_back(keyed);
        });
    });
    std::vector<std::vector<RepeatedSphere>> found(parts);
    onParts(parts, [&](std::size_t bucket) {
        std::unordered_map<Keyed, Id, LineOf, SameLine> earliest;
        for (const auto& from : buckets) {
            for (const Keyed& keyed : from[bucket]) {
                const auto [at, fresh] = earliest.try_emplace(keyed, keyed.id);
                if (!fresh) {
                    at->second = std::min(at->second, keyed.id);
                }
            }
        }
        for (auto& from : buckets) {
            for (const Keyed& keyed : from[bucket]) {
                const Id first = earliest.find(keyed)->second;
                if (first != keyed.id) {
                    found[bucket].push_back({keyed.id, first});
                }
            }
            std::vector<Keyed>().swap(from[bucket]);
        }
    });
    std::vector<RepeatedSphere> repeats;
    for (const auto& part : found) {
        repeats.insert(repeats.end(), part.begin(), part.end());
    }
    std::sort(repeats.begin(), repeats.end());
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

// A sphere that overlaps another, and how many earlier ones it overlaps once counted.
struct Overlapping {
    Id id;
    Sphere sphere;
    std::uint64_t earlier;
};
constexpr std::uint64_t notCounted = std::numeric_limits<std::uint64_t>::max();

// Counts every earlier overlapping sphere of each sphere, in runs of a fixed size a few at a
// time on every core, until the count passes the budget. Where it stops depends only on the
// spheres, so the same map gives the same count on any machine.
void countPairs(const SphereIndex& index, std::vector<Overlapping>& spheres, std::uint64_t budget,
                OverlapSearch& search) {
    constexpr std::size_t run = 1024;
    constexpr std::size_t runsAtOnce = 16;
    const std::size_t parts = partsFor(spheres.size());
    std::uint64_t total = 0;
    for (std::size_t from = 0; from < spheres.size(); from += run * runsAtOnce) {
        // Each run may count as far as the whole budget left: no run stops another.
        const std::uint64_t left = budget - total;
        const std::uint64_t most =
            left == std::numeric_limits<std::uint64_t>::max() ? left : left + 1;
        std::array<std::uint64_t, runsAtOnce> counts{};
        std::atomic<std::size_t> next{0};
        onParts(std::min(parts, runsAtOnce), [&](std::size_t) {
            for (std::size_t r; (r = next.fetch_add(1)) < runsAtOnce;) {
                const std::size_t begin = std::min(spheres.size(), from + r * run);
                const std::size_t end = std::min(spheres.size(), begin + run);
                for (std::size_t i = begin; i < end && counts[r] < most; ++i) {
                    Overlapping& s = spheres[i];
                    const std::uint64_t n =
                        index.countOverlappingBefore(s.sphere, s.id, most - counts[r]);
                    counts[r] += n;
                    s.earlier = counts[r] < most ? n : notCounted;
                }
            }
        });
        for (const std::uint64_t count : counts) {
            total += count;
        }
        if (total > budget) {
            search.counted = false;
            break;
        }
    }
    search.pairs = total;
}

// The first pairs by id: the spheres in order, each with its earlier spheres in order, until
// there are enough.
void listPairs(const SphereIndex& index, const std::vector<Overlapping>& spheres,
               std::size_t listed, OverlapSearch& search) {
    std::vector<std::pair<Id, Sphere>> kept; // a max-heap by id: the last on top
    for (const Overlapping& s : spheres) {
        const std::size_t wanted = listed - search.first.size();
        if (wanted == 0) {
            break;
        }
        if (s.earlier == 0) {
            continue;
        }
        kept.clear();
        const auto later = [](const auto& a, const auto& b) { return a.first < b.first; };
        index.forEachOverlappingBefore(s.sphere, s.id, [&](Id other, const Sphere& sphere) {
            if (kept.size() == wanted) {
                if (!(other < kept.front().first)) {
                    return;
                }
                std::pop_heap(kept.begin(), kept.end(), later);
                kept.pop_back();
            }
            kept.emplace_back(other, sphere);
            std::push_heap(kept.begin(), kept.end(), later);
        });
        std::sort_heap(kept.begin(), kept.end(), later);
        for (const auto& [other, sphere] : kept) {
            search.first.push_back(
                {s.id, other,
                 std::hypot(s.sphere.x - sphere.x, s.sphere.y - sphere.y, s.sphere.z - sphere.z),
                 s.sphere.radius + sphere.radius});
        }
    }
}

} // namespace

OverlapSearch findOverlappingPairs(const SphereIndex& index, std::size_t listed,
                                   std::uint64_t countBudget,
                                   const std::function<void(Id)>& overlapping) {
    // Only a sphere that overlaps another can be in a pair: those first, each search stopping
    // at the first other sphere met.
    const std::size_t parts = partsFor(index.size());
    std::vector<std::vector<Overlapping>> found(parts);
    onParts(parts, [&](std::size_t part) {
        index.forEachStoredIn(part, parts, [&](Id id, const Sphere& sphere) {
            if (index.overlapsAnother(sphere, id)) {
                found[part].push_back({id, sphere, notCounted});
                if (overlapping) {
                    overlapping(id);
                }
            }
        });
    });
    std::vector<Overlapping> spheres;
    for (auto& part : found) {
        spheres.insert(spheres.end(), part.begin(), part.end());
        std::vector<Overlapping>().swap(part);
    }
    std::sort(spheres.begin(), spheres.end(),
              [](const Overlapping& a, const Overlapping& b) { return a.id < b.id; });
    OverlapSearch search;
    search.overlapping = spheres.size();
    countPairs(index, spheres, countBudget, search);
    listPairs(index, spheres, listed, search);
    search.pairs = std::max<std::uint64_t>(search.pairs, search.first.size());
    return search;
}

} // namespace talvane
