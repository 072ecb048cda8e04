#pragma once

#include "talvane/generator.h"
#include "talvane/shape.h"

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

// A generation run: the window's fields, read once, and where the lines and the picture go.
struct GenerateOptions {
    ResourceKind kind = ResourceKind::Asteroid;
    DistanceBand band = DistanceBand::ReallyFar;
    RequestValues values;
    // The radius and the flat Z as typed, for the picture's title.
    std::string radiusText;
    std::string flatZText;
    std::optional<std::uint64_t> seed;
    std::optional<std::string> output, append, preview;
    std::optional<SpherePosition> center;
    // Instead of the band: the shape the spheres fill around the centre.
    std::optional<ShapeSpec> shape;
    std::optional<double> minGap;
    std::vector<std::string> clearOf;
    // Appends even to a file that does not read as text.
    bool force = false;
};

struct CheckOptions {
    std::vector<std::string> files;
    std::size_t maxOverlaps = 100; // overlapping pairs listed a file
};

struct MapOptions {
    std::string file;
    std::string svg;
};

using Command = std::variant<GenerateOptions, CheckOptions, MapOptions>;

// Reads the command line into what to run, or the exit status when there is nothing to run:
// help and version (0), usage errors (2, with the message on standard error).
std::variant<Command, int> parseCommandLine(int argc, char** argv);
// The same, writing help and messages into these streams.
std::variant<Command, int> parseCommandLine(int argc, char** argv, std::ostream& out,
                                            std::ostream& err);
// The same for words without the program's name first (argv[0] is added), the message kept as
// text without its last line break: for a window that shows it in the command line's words.
std::variant<Command, int> parseCommandLine(const std::vector<std::string>& words,
                                            std::string& message);

// A file name of - stands for standard input or output, as in most tools; ./- is a file so named.
inline bool isStandardStream(const std::string& name) {
    return name == "-";
}
// What findings and messages call standard input.
constexpr const char* standardInputName = "standard input";

std::string bandName(DistanceBand band);
std::string shapeName(ShapeKind shape);

} // namespace talvane::cli
