#include "check_command.h"

#include "options.h"
#include "talvane/descriptor_reader.h"
#include "talvane/resource_check.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <istream>
#include <limits>
#include <unistd.h>

namespace talvane::cli {

namespace {

// Checks one file; false when it cannot be read or has an error.
bool checkFile(const std::string& path, const talvane::CheckLimits& limits) {
    const bool standardInput = isStandardStream(path);
    const std::string name = standardInput ? standardInputName : path;
    const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::cerr << name << ": cannot be read (" << std::strerror(errno) << ")\n";
        return false;
    }
    DescriptorReader reader(fd);
    std::istream in(&reader);
    const talvane::CheckSummary summary =
        talvane::checkResourceFile(in, name, std::cout, limits, "--max-overlaps 0 lists them all");
    if (!standardInput) {
        ::close(fd);
    }
    if (summary.readFailed) {
        std::cout.flush();
        std::cerr << name << ": cannot be read";
        if (summary.lines > 0) {
            std::cerr << " past line " << summary.lines;
        }
        std::cerr << " (" << std::strerror(reader.error()) << ")\n";
        return false;
    }
    return summary.errors == 0;
}

} // namespace

int runCheck(const std::vector<std::string>& files, std::size_t maxOverlaps) {
    if (files.empty()) {
        std::cerr << "check needs at least one resource file: talvane-resgen-cli check FILE...\n";
        return usageError;
    }
    // Findings can run to a line per line of a file: let the stream buffer them.
    std::ios::sync_with_stdio(false);
    talvane::CheckLimits limits;
    limits.listedOverlaps =
        maxOverlaps == 0 ? std::numeric_limits<std::size_t>::max() : maxOverlaps;
    bool ok = true;
    for (const std::string& name : files) {
        ok = checkFile(name, limits) && ok;
    }
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "standard output: cannot be written (" << std::strerror(errno) << ")\n";
        return fileError;
    }
    return ok ? 0 : fileError;
}

} // namespace talvane::cli
