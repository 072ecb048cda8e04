#pragma once

#include <algorithm>
#include <cstddef>
#include <sched.h>
#include <thread>

namespace talvane {

// The cores this process may run on (taskset counts), at most 16: threads beyond them only take
// turns.
inline std::size_t usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        return std::clamp<std::size_t>(static_cast<std::size_t>(CPU_COUNT(&set)), 1, 16);
    }
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 16);
}

} // namespace talvane
