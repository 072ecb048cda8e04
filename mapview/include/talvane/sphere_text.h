#pragma once

#include <QString>
#include <cstddef>
#include <optional>

namespace talvane {

struct MapData;

// A sphere's line number, kind and fields by name, a field a line: for its tooltip. The line is
// read back from the file: none when the file changed since it was read.
std::optional<QString> sphereSummary(const MapData& map, std::size_t sphere);

// The same with the whole line and the findings on it: for the details pane.
std::optional<QString> sphereDetails(const MapData& map, std::size_t sphere);

} // namespace talvane
