#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace talvane::cli {

// talvane-resgen-cli check FILE...: the findings and a summary line of every file on standard
// output, files that cannot be read on standard error. Returns 0 when no file has an error,
// 1 when one has or cannot be read, 2 without a file. At most maxOverlaps overlapping pairs are
// listed a file, every one with 0; a note counts the rest and says how to list them.
int runCheck(const std::vector<std::string>& files, std::size_t maxOverlaps);

} // namespace talvane::cli
