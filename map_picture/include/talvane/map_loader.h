#pragma once

#include "talvane/map_data.h"
#include "talvane/resource_check.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace talvane {

// The overlapping pairs the window lists, and counts in all as check does by default. A listed
// pair is kept in about 40 bytes, and for a moment while the pass hands them over in about 72:
// half a million keep the window within the fixed allowance of its memory (100 MB beside the
// file) on any map. Past them the pairs are counted, not listed, as far as check counts them.
inline constexpr std::size_t mapWindowListedOverlaps = 500'000;
inline constexpr CheckLimits mapWindowLimits{
    mapWindowListedOverlaps, maxListedOverlaps + countedOverlapsBudget - mapWindowListedOverlaps};

// Shared between a load on its worker thread and the window that waits for it.
struct LoadControl {
    std::atomic<std::uint64_t> bytesRead{0};
    std::atomic<std::uint64_t> fileBytes{0};
    std::atomic<bool> checkingOverlaps{false}; // past the reading, into the whole-file checks
    std::atomic<bool> cancelled{false};
    std::atomic<bool> waitingForInput{false}; // a pipe that has nothing to give yet
    CheckLimits limits = mapWindowLimits;     // set before the load: what is listed and counted
};

struct LoadResult {
    std::shared_ptr<const MapData> map; // none when the file cannot be shown
    std::string error;                  // why, in a sentence that names the file
    bool cancelled = false;
};

// Reads a resource file with check's pass (resource_pass.h), collecting what it finds: the
// findings of each line, then the repeated lines and the overlapping spheres; builds the grids
// the views draw from. A file that cannot be read, and binary data without one resource line,
// give an error instead of a map; text without one is an empty map with check's note. Once the
// lines are read, firstLook is given the map without its repeats and overlaps, which the
// whole-file checks take as long again to find. A named pipe is read as long as it has a writer,
// and may be cancelled while it waits for one; devices are refused.
LoadResult loadMap(const std::string& path, LoadControl& control,
                   const std::function<void(std::shared_ptr<const MapData>)>& firstLook = {});

} // namespace talvane
