#pragma once

#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

namespace talvane {

struct MapData;

// A sphere's line number, kind and fields by name, a field a line: for its tooltip. The line is
// read back from the file: none when the file changed since it was read.
std::optional<QString> sphereSummary(const MapData& map, std::size_t sphere);

// The same with the whole line and the findings on it: for the details pane.
std::optional<QString> sphereDetails(const MapData& map, std::size_t sphere);

// What several chosen spheres are, for the details pane: how many of each kind and of each
// distribution file, and for two, the distance between their centres and between their
// surfaces.
QString chosenDetails(const MapData& map, const std::vector<std::size_t>& chosen);

// A distance as the details pane gives it: whole units grouped, two decimals where it has a
// fraction.
QString distanceText(double distance);

} // namespace talvane
