#pragma once

#include "talvane/cli/options.h"

namespace talvane::cli {

// Draws every sphere of a resource file into an SVG picture; returns the exit status.
int runMap(const MapOptions& options);

} // namespace talvane::cli
