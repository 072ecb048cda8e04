/*
 * Turns a rectangle, the list of later lines, or an earlier choice into indices of spheres. The
 * functions share no state and leave the map as it is; what they hand back are plain positions in
 * a sphere list, good for the list they were made from. That is why findAgain exists: it carries
 * positions from one list to another by comparing what the spheres hold.
 */
#include "talvane/chosen_spheres.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

namespace talvane {

std::vector<std::size_t> spheresInBand(const MapData& map, SphereGrid::Plane plane, double a0,
                                       double b0, double a1, double b1) {
    // The corners may come in either order, as from a band drawn leftwards or downwards.
    if (a0 > a1) {
        std::swap(a0, a1);
    }
    if (b0 > b1) {
        std::swap(b0, b1);
    }
    const bool top = plane == SphereGrid::Plane::XY;
    std::vector<std::size_t> found;
    (top ? map.top : map.side).forEachNear(a0, b0, a1, b1, [&](const SphereGrid::Point& point) {
        // The grid proposes points; this exact test on the sphere's own centre decides, edges
        // included. The radius plays no part, so a sphere that merely reaches into the band is
        // left out.
        const MapSphere& s = map.spheres[point.index];
        const double b = top ? s.y : s.z;
        if (s.x >= a0 && s.x <= a1 && b >= b0 && b <= b1) {
            found.push_back(point.index);
        }
    });
    return found;
}

std::vector<std::size_t> laterOfOverlaps(const MapData& map) {
    std::vector<std::size_t> later;
    later.reserve(map.findings.later.size());
    for (const MapFindings::Later& pair : map.findings.later) {
        // Lines without a sphere are skipped, and a line that stands in several pairs is given
        // once for each.
        if (const auto sphere = map.sphereOfLine(pair.line)) {
            later.push_back(*sphere);
        }
    }
    return later;
}

namespace {

// The line number is left out, since lines put in or taken out above a sphere change it while the
// sphere stays the same.
bool sameLine(const MapSphere& a, const MapSphere& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.radius == b.radius && a.layer == b.layer &&
           a.textCheck == b.textCheck;
}

struct LineKey {
    MapSphere sphere;
    bool operator==(const LineKey& other) const { return sameLine(sphere, other.sphere); }
};

struct LineKeyHash {
    std::size_t operator()(const LineKey& key) const {
        const MapSphere& s = key.sphere;
        std::size_t h = s.textCheck;
        for (const double v : {s.x, s.y, s.z, s.radius}) {
            h = h * 0x9E3779B97F4A7C15ULL ^ std::hash<double>{}(v);
        }
        return h ^ static_cast<std::size_t>(s.layer);
    }
};

// How often each sphere's bytes are in a range of spheres, and where the last one is.
struct Seen {
    std::size_t before = 0;
    std::size_t after = 0;
    std::size_t at = 0;
};

} // namespace

std::vector<std::optional<std::size_t>> findAgain(const MapSpheres& before, const MapSpheres& after,
                                                  const std::vector<std::size_t>& spheres) {
    const std::size_t n = before.size();
    const std::size_t m = after.size();
    // What another program changed lies between a common start and a common end.
    std::size_t head = 0;
    while (head < n && head < m && sameLine(before[head], after[head])) {
        ++head;
    }
    std::size_t tail = 0;
    // Stopping at n - head and m - head keeps the end from claiming spheres the start already has.
    // With A A before and A after, head is 1 and tail stays 0, so the second A counts as removed.
    while (tail < n - head && tail < m - head &&
           sameLine(before[n - 1 - tail], after[m - 1 - tail])) {
        ++tail;
    }
    std::unordered_map<LineKey, Seen, LineKeyHash> within;
    for (const std::size_t s : spheres) {
        if (s >= head && s < n - tail) {
            within.emplace(LineKey{before[s]}, Seen{});
        }
    }
    if (!within.empty()) {
        for (std::size_t i = head; i < n - tail; ++i) {
            if (const auto seen = within.find(LineKey{before[i]}); seen != within.end()) {
                ++seen->second.before;
            }
        }
        for (std::size_t i = head; i < m - tail; ++i) {
            if (const auto seen = within.find(LineKey{after[i]}); seen != within.end()) {
                ++seen->second.after;
                seen->second.at = i;
            }
        }
    }
    std::vector<std::optional<std::size_t>> found;
    found.reserve(spheres.size());
    for (const std::size_t s : spheres) {
        if (s >= n) {
            found.emplace_back();
        } else if (s < head) {
            found.emplace_back(s);
        } else if (s >= n - tail) {
            // Correct also when the list grew, as unsigned wrap-around cancels out: with n = 5 and
            // m = 7, sphere 4 becomes 6.
            found.emplace_back(s - (n - m));
        } else {
            const Seen& seen = within.at(LineKey{before[s]});
            // Copies with the same content can't be told apart, so a sphere is found again only if
            // it is unique in both middles.
            found.push_back(seen.before == 1 && seen.after == 1 ? std::optional(seen.at)
                                                                : std::nullopt);
        }
    }
    return found;
}

} // namespace talvane
