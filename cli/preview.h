#pragma once

#include "talvane/generator.h"

#include <string>
#include <string_view>
#include <vector>

namespace talvane::cli {

// An SVG picture of where the spheres of a run landed: a top view (X against Y) and a side view
// (X against Z), the band's extent drawn as a frame, axes marked in the game's units.
std::string renderPreview(std::string_view title, DistanceBand band,
                          const std::vector<SpherePosition>& spheres);

} // namespace talvane::cli
