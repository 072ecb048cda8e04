#pragma once

#include "talvane/request.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace talvane::cli {

constexpr int fileError = 1;
constexpr int usageError = 2;

struct CheckOptions {
    std::vector<std::string> files;
    std::size_t maxOverlaps = 100; // overlapping pairs listed a file
};

struct MapOptions {
    std::string file;
    std::string svg;
};

// A generation runs the request it reads.
using Command = std::variant<CheckedRequest, CheckOptions, MapOptions>;

// Reads the command line into what to run, or the exit status when there is nothing to run:
// help and version (0), usage errors (2, with the message on standard error).
std::variant<Command, int> parseCommandLine(int argc, char** argv);
// The same, writing help and messages into these streams.
std::variant<Command, int> parseCommandLine(int argc, char** argv, std::ostream& out,
                                            std::ostream& err);

// What findings and messages call standard input.
constexpr const char* standardInputName = "standard input";

} // namespace talvane::cli
