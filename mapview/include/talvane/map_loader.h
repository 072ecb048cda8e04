#pragma once

#include "talvane/map_data.h"
#include "talvane/resource_check.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace talvane {

// The window lists every overlapping pair that check counts (check's budget, the pairs it lists
// by default and those it counts beyond them), so that each is in reach from the list; a map
// with more is listed as far as that and noted as having at least so many more. A listed pair
// costs about 40 bytes: the budget stays within the fixed allowance of the window's memory.
inline constexpr CheckLimits mapWindowLimits{maxListedOverlaps + countedOverlapsBudget, 0};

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
