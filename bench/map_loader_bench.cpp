// Loads resource files as the map window does, on this thread, and reports how long until the
// lines are read (the first look) and until the repeats and overlaps are found, with the spheres
// marked as overlapping another:
//   map_loader_bench FILE...
#include "talvane/map_loader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: map_loader_bench FILE...\n");
        return 2;
    }
    using Clock = std::chrono::steady_clock;
    for (int i = 1; i < argc; ++i) {
        talvane::LoadControl control;
        const auto start = Clock::now();
        Clock::time_point firstLook = start;
        const talvane::LoadResult result =
            talvane::loadMap(argv[i], control, [&](auto) { firstLook = Clock::now(); });
        const auto done = Clock::now();
        if (!result.map) {
            std::fprintf(stderr, "%s\n", result.error.c_str());
            return 1;
        }
        const auto& spheres = result.map->spheres;
        const auto marked = std::count_if(spheres.begin(), spheres.end(),
                                          [](const talvane::MapSphere& s) { return s.overlaps; });
        const auto seconds = [&](Clock::time_point t) {
            return std::chrono::duration<double>(t - start).count();
        };
        std::printf("%s: lines read in %.2f s, repeats and overlaps found in %.2f s; %zu spheres, "
                    "%td marked as overlapping, %zu findings\n",
                    argv[i], seconds(firstLook), seconds(done), spheres.size(), marked,
                    result.map->findings.size());
    }
    return 0;
}
