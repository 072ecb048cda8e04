#pragma once

#include "talvane/sphere_index.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace talvane {

// The spheres of a file in an index, named so that pairs come out in the order of the lines:
// each id holds the sphere's place in that order above and the low half of a hash of its line's
// text below, so that two lines are taken for one only if their hashes agree too.
inline SphereIndex::Id lineSphereId(std::uint64_t place, std::uint64_t textHash) {
    return place << 32 | (textHash & 0xFFFF'FFFFu);
}
inline std::uint64_t placeOf(SphereIndex::Id id) {
    return id >> 32;
}

// A fast hash of a line's text: repeats are found by it, and by the centre and radius too for
// lines that read, so that two different lines are taken for one only if both agree.
std::uint64_t lineTextHash(std::string_view text);

struct RepeatedSphere {
    SphereIndex::Id id;    // the later line
    SphereIndex::Id first; // the earliest line with its centre, radius and text hash
    bool operator<(const RepeatedSphere& other) const { return id < other.id; }
};

// The spheres of a settled index that repeat an earlier one, by id, taken out of the index: a
// repeat is the same sphere, never one more overlapping it. One line's copies share a cell, so
// each cell is sorted by centre, radius and the hash of the whole line on its own, the cells
// shared out among every core: a thousand copies of one line cost what a thousand different
// lines do.
std::vector<RepeatedSphere> takeRepeatedSpheres(SphereIndex& index);

struct OverlappingPair {
    SphereIndex::Id later;
    SphereIndex::Id earlier;
    double distance;  // between the centres
    double radiusSum; // which the distance is below
    bool operator<(const OverlappingPair& other) const {
        return later != other.later ? later < other.later : earlier < other.earlier;
    }
};

struct OverlapSearch {
    std::vector<OverlappingPair> first; // the first pairs by id, at most the number asked for
    std::uint64_t pairs = 0;            // every pair, or as many as were counted
    bool counted = true;                // whether pairs is all of them, not a least count
    std::uint64_t overlapping = 0;      // spheres that overlap at least one other
};

// The overlapping pairs of a settled index whose ids are lineSphereId()s of distinct places,
// each once, with work bound by what is asked rather than by how crowded the map is: each
// sphere is searched around only until it meets another (overlapping is called with it, from
// several threads at once); the pairs are listed in order of their later and earlier ids only
// as far as the first `listed`, and counted only until the count passes countBudget (the count
// is whole all the same if it got to the end). Given listPair, the listed pairs go to it, in
// that order, as they are found, rather than into .first: memory then stays bound by the crowd
// around a sphere however many are listed, whatever order the sizes come in. Lays the smaller
// radius classes along their curves (SphereIndex::orderForLargerQueries) when it lists pairs or
// its marks need them.
OverlapSearch
findOverlappingPairs(SphereIndex& index, std::size_t listed, std::uint64_t countBudget,
                     const std::function<void(SphereIndex::Id)>& overlapping = {},
                     const std::function<void(const OverlappingPair&)>& listPair = {});

// Calls onRepeat and onOverlap for the repeats and the overlapping pairs, each list sorted by
// .line, merged in the order of their lines; at one line the overlaps come first.
template <class Repeats, class Overlaps, class OnRepeat, class OnOverlap>
void forEachByLine(const Repeats& repeats, const Overlaps& overlaps, OnRepeat onRepeat,
                   OnOverlap onOverlap) {
    auto overlap = overlaps.begin();
    for (const auto& repeat : repeats) {
        for (; overlap != overlaps.end() && overlap->line < repeat.line; ++overlap) {
            onOverlap(*overlap);
        }
        onRepeat(repeat);
    }
    for (; overlap != overlaps.end(); ++overlap) {
        onOverlap(*overlap);
    }
}

} // namespace talvane
