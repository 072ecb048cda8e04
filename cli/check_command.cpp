/*
 * Checks resource files one after another and turns the outcome into an exit code. Named files and
 * standard input meet in one DescriptorReader behind an istream, so both take the same path from
 * there. Findings go to standard output and failures to standard error.
 */
#include "talvane/cli/check_command.h"

#include "talvane/cli/options.h"
#include "talvane/descriptor_reader.h"
#include "talvane/resource_check.h"
#include "talvane/resource_pass.h"
#include "talvane/wording.h"

#include <cerrno>
#include <cstring>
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
    // Declared ahead of the reader, so it outlives the reader working on its descriptor; it stays
    // unopened for standard input.
    talvane::OpenedFile file;
    if (!standardInput) {
        file = talvane::openResourceFile(path, name);
        if (!file.isOpen()) {
            std::cerr << file.error() << '\n';
            return false;
        }
    }
    DescriptorReader reader(standardInput ? STDIN_FILENO : file.fd());
    std::istream in(&reader);
    talvane::CheckSummary summary;
    try {
        summary = talvane::checkResourceFile(in, name, std::cout, limits,
                                             "--max-overlaps 0 lists them all");
    } catch (const talvane::CheckOutOfMemory& full) {
        std::cout.flush();
        std::cerr << name << ": out of memory after listing " << full.overlapsListed
                  << " pairs of overlapping spheres";
        // With nothing listed the hint would read --max-overlaps 0, which lifts the limit instead
        // of lowering it.
        if (full.overlapsListed > 0) {
            std::cerr << "; --max-overlaps " << full.overlapsListed << " lists as many within it";
        }
        std::cerr << '\n';
        return false;
    }
    if (summary.readFailed) {
        std::cout.flush();
        std::cerr << talvane::cannotBeRead(name, reader.error(), summary.lines) << '\n';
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
    // Zero stands for no limit: 0 becomes the largest size_t, while 500 stays 500.
    limits.listedOverlaps =
        maxOverlaps == 0 ? std::numeric_limits<std::size_t>::max() : maxOverlaps;
    bool ok = true;
    for (const std::string& name : files) {
        // checkFile stands left of && so that it still runs once ok is false; a later good file
        // cannot turn ok true again.
        ok = checkFile(name, limits) && ok;
    }
    std::cout.flush();
    // Buffered findings may fail to be written only at the flush, so the stream is tested after
    // it; such a failure gives fileError even if every file passed.
    if (!std::cout) {
        std::cerr << failureText("standard output", "cannot be written", errno) << '\n';
        return fileError;
    }
    return ok ? 0 : fileError;
}

} // namespace talvane::cli
