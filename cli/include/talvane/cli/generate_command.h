#pragma once

#include "talvane/cli/options.h"

namespace talvane::cli {

// Generates the lines of a run into standard output or a file, and its picture; returns the
// exit status.
int runGenerate(const CheckedRequest& options);

} // namespace talvane::cli
