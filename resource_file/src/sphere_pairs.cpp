#include "talvane/sphere_pairs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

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

std::vector<RepeatedSphere> findRepeatedSpheres(const SphereIndex& index) {
    std::vector<RepeatedSphere> repeats;
    index.forEachStored([&](SphereIndex::Id id, const Sphere& sphere) {
        SphereIndex::Id first = id;
        index.forEachAt(sphere, [&](SphereIndex::Id other) {
            if ((other & 0xFFFF'FFFFu) == (id & 0xFFFF'FFFFu)) {
                first = std::min(first, other);
            }
        });
        if (first < id) {
            repeats.push_back({id, first});
        }
    });
    std::sort(repeats.begin(), repeats.end());
    return repeats;
}

OverlapSearch
findOverlappingPairs(const SphereIndex& index, std::size_t listed,
                     const std::function<bool(SphereIndex::Id)>& passOver,
                     const std::function<void(SphereIndex::Id, SphereIndex::Id)>& each) {
    // Below this many spheres a thread costs more than it saves.
    constexpr std::size_t fewestForThreads = 100'000;
    const std::size_t parts = index.size() < fewestForThreads
                                  ? 1
                                  : std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
    std::vector<OverlapSearch> found(parts);
    const auto search = [&](std::size_t part) {
        std::vector<OverlappingPair>& kept = found[part].first; // a max-heap: the last on top
        std::uint64_t& rest = found[part].rest;
        index.forEachStoredIn(part, parts, [&](SphereIndex::Id id, const Sphere& sphere) {
            if (passOver(id)) {
                return;
            }
            // The earlier lines have the smaller places.
            const SphereIndex::Id before = lineSphereId(placeOf(id), 0);
            index.forEachOverlappingBefore(
                sphere, before, [&](SphereIndex::Id otherId, const Sphere& other) {
                    if (passOver(otherId)) {
                        return;
                    }
                    if (each) {
                        each(id, otherId);
                    }
                    // The distance only for the pairs kept: most are only counted.
                    OverlappingPair pair{id, otherId, 0.0, 0.0};
                    if (kept.size() == listed) {
                        ++rest;
                        if (kept.empty() || !(pair < kept.front())) {
                            return;
                        }
                        std::pop_heap(kept.begin(), kept.end());
                        kept.pop_back();
                    }
                    pair.distance =
                        std::hypot(sphere.x - other.x, sphere.y - other.y, sphere.z - other.z);
                    pair.radiusSum = sphere.radius + other.radius;
                    kept.push_back(pair);
                    std::push_heap(kept.begin(), kept.end());
                });
        });
    };
    {
        std::vector<std::jthread> threads;
        for (std::size_t part = 1; part < parts; ++part) {
            threads.emplace_back(search, part);
        }
        search(0);
    }
    // Each part kept its own first pairs: the first of all are among them.
    OverlapSearch all;
    for (OverlapSearch& part : found) {
        all.first.insert(all.first.end(), part.first.begin(), part.first.end());
        all.rest += part.rest;
    }
    std::sort(all.first.begin(), all.first.end());
    if (all.first.size() > listed) {
        all.rest += all.first.size() - listed;
        all.first.resize(listed);
    }
    return all;
}

} // namespace talvane
