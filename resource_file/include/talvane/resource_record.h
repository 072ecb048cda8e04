#pragma once

#include "talvane/finding.h"
#include "talvane/generator.h"
#include "talvane/line_reader.h"
#include "talvane/resource_format.h"
#include "talvane/resource_line.h"

#include <optional>
#include <string_view>
#include <vector>

namespace talvane {

// A resource line as the game reads it: the thirteen fields, the numbers as doubles. The texts
// point into the line.
struct ResourceRecord {
    ResourceKind kind = ResourceKind::Asteroid;
    SpherePosition position;
    std::string_view shape;
    std::string_view distributionFile; // with its extension, as in the line
    double perSphere = 0.0;
    double radius = 0.0;
    double twiceRadius = 0.0;
    std::string_view reserved1;
    std::string_view reserved2;
    std::string_view regenerationFlag;
    std::string_view regenerationRate;
};

struct ResourceLineReading {
    // Given when the head names a kind.
    std::optional<ResourceKind> kind;
    // Given when the line reads: thirteen fields, the head and every number as written.
    std::optional<ResourceRecord> record;
    // Every error and warning on the line alone, in the order of the line.
    std::vector<Finding> findings;
};

// True for a text that starts with "Resources": a line the game takes as a resource line.
bool isResourceLine(std::string_view text);

// True for the last line of a file cut off within "Resources" ("R", "Resou"): it began as a
// resource line.
bool isCutOffHead(const FileLine& line);

// Reads one line that starts with "Resources", given without its line end. Without a line end
// (the last line of a file), fields that do not read are taken for a cut-off write.
ResourceLineReading readResourceLine(std::string_view text, LineEnd end);

// The line that renderLine would turn back into the record's text: the inverse of the reading
// for every line the generator writes.
ResourceLine toResourceLine(const ResourceRecord& record);

} // namespace talvane
