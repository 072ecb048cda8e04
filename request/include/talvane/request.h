#pragma once

// A request: every choice of a generation, as a front end takes it in and as it is read.
//   the panel's fields, or the command line's words (CLI11, set up from the table of options)
//     -> Request -> readRequest, refusing in the front end's words -> CheckedRequest
//     -> planOf -> GenerationRequest -> generateLines, or the command line's stream
// Both front ends read a request here, so that the same choices make the same lines and the same
// refusals, each naming things as its user sees them.

#include "talvane/generator.h"
#include "talvane/resource_format.h"
#include "talvane/shape.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace talvane {

// Whose words a message is in: the command line names its options, the panel its fields.
enum class FrontEnd { CommandLine, Panel };

// Every choice of a generation as given: the choices by their values, every number and name as
// typed, each none when not given; and where the command line sends the lines and the picture.
struct Request {
    std::optional<ResourceKind> kind; // asteroids without it
    std::optional<DistanceBand> band;
    std::optional<ShapeKind> shape;
    std::optional<std::string> inner, outer, thickness, to, width;
    std::optional<std::string> center;
    std::optional<std::string> count, perSphere, radius, distribution, rate;
    std::optional<std::string> flat; // every sphere at this Z
    std::optional<std::string> minGap;
    std::optional<std::string> seed;
    std::vector<std::string> clearOf;
    std::optional<std::string> output, append, preview;
    bool force = false;

    bool operator==(const Request&) const = default;
};

// A request read: the numbers as numbers, what the generation needs, and the files.
struct CheckedRequest {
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

// A file name of - stands for standard input or output, as in most tools; ./- is a file so named.
inline bool isStandardStream(const std::string& name) {
    return name == "-";
}

// What the command line checks of its files while a request is read: after the numbers and the
// options that go in pairs, before the shape. It may drop files from the request.
using FileCheck = std::function<std::optional<std::string>(CheckedRequest&)>;

// Reads a request, or says why not, the first problem in the front end's words.
std::variant<CheckedRequest, std::string> readRequest(const Request& request, FrontEnd words,
                                                      const FileCheck& files = {});

// The words of a command that asks for the request: each option given, in the order the panel
// shows them, then the files.
std::vector<std::string> commandWords(const Request& request);

} // namespace talvane
