#include "check_command.h"

#include <iostream>

namespace talvane::cli {

int runCheck(const std::vector<std::string>&) {
    std::cerr << "check: not built yet\n";
    return 2;
}

} // namespace talvane::cli
