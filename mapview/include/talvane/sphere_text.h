#pragma once

#include <QString>
#include <cstddef>

namespace talvane {

struct MapData;

// A sphere's line number, kind and fields by name, a field a line: for its tooltip.
QString sphereSummary(const MapData& map, std::size_t sphere);

// The same with the whole line and the findings on it: for the details pane.
QString sphereDetails(const MapData& map, std::size_t sphere);

} // namespace talvane
