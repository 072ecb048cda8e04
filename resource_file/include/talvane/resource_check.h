#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <new>
#include <ostream>
#include <string>
#include <string_view>

namespace talvane {

struct CheckSummary {
    std::uint64_t lines = 0; // every line read, resource line or not
    std::uint64_t resourceLines = 0;
    std::uint64_t asteroids = 0; // resource lines whose head names the kind
    std::uint64_t dustClouds = 0;
    std::uint64_t errors = 0;
    std::uint64_t warnings = 0; // overlaps beyond the listed ones included
    std::uint64_t unlistedOverlaps = 0;
    // False when there were more pairs than were counted: unlistedOverlaps and warnings are
    // then how many at least.
    bool overlapsCounted = true;
    std::uint64_t overlappingSpheres = 0; // spheres that overlap at least one other
    bool readFailed = false;              // the input stopped with a read error, not at its end
};

// Overlaps listed per file unless asked otherwise; the rest are counted.
inline constexpr std::size_t maxListedOverlaps = 100;
// Pairs counted beyond the listed ones: past that a crowded map would take hours, and the count
// is given as a least one.
inline constexpr std::uint64_t countedOverlapsBudget = 1'000'000;

struct CheckLimits {
    std::size_t listedOverlaps = maxListedOverlaps;
    std::uint64_t countedOverlaps = countedOverlapsBudget;
};

// Checks a resource file: writes each finding as a line "FILE:LINE: error: ..." or
// "FILE:LINE: warning: ...": those of each line as it is read, then the repeats and overlaps,
// which need the whole file, by line; then how many overlaps were not listed, with how many
// spheres overlap another, and the summary line. When reading fails, the findings so far are
// written and the summary is not: the caller says why the file could not be read. A listAll
// that is not empty is said after the note on the pairs not listed: how to list them.
//
// A line that repeats an earlier one is named after the first; it is the same sphere, so it is
// not checked for overlaps again. Overlaps are found among the lines that read, each pair once,
// at the later line. Memory grows by about 32 bytes for each line that reads, and for a
// moment by about twice that for each sphere in a crowded cell or repeated line. The pairs are
// written as they are found: listing every one holds only the partners of one sphere at a time,
// 40 bytes each, whatever order the sizes of the spheres come in.
CheckSummary checkResourceFile(std::istream& in, std::string_view fileName, std::ostream& out,
                               const CheckLimits& limits = {}, std::string_view listAll = {});

// Thrown by checkResourceFile when memory runs out: how many overlapping pairs were written
// before, for a caller to say how many can be listed.
struct CheckOutOfMemory : std::bad_alloc {
    explicit CheckOutOfMemory(std::uint64_t listed) : overlapsListed(listed) {}
    std::uint64_t overlapsListed;
};

// Noted at the first line past what a sphere's id can name.
inline constexpr std::string_view unindexedSpheresNote =
    "from this line on, spheres are not checked for overlaps or repeats: the check holds at most "
    "4294967295 lines a file";

// "3 more pairs of overlapping spheres are not listed; the first 100 are; 12 spheres overlap at
// least one other", with "at least 3 more pairs" when they were not all counted.
std::string unlistedOverlapsNote(const CheckSummary& summary, std::size_t listed);

// The budget of a search for overlapping pairs: the listed ones and the budget beyond them.
std::uint64_t pairsToCount(const CheckLimits& limits);

// "FILE: 12 lines read, 10 resource lines (9 asteroids, 1 dust cloud), 2 errors, 3 warnings",
// with "at least 3 warnings" when the overlaps were not all counted.
std::string summaryLine(std::string_view fileName, const CheckSummary& summary);

} // namespace talvane
