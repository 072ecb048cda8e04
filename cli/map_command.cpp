#include "map_command.h"

#include <iostream>

namespace talvane::cli {

int runMap(const MapOptions&) {
    std::cerr << "map: not built yet\n";
    return 2;
}

} // namespace talvane::cli
