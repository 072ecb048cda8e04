/*
 * Declares the entry point that checks a list of files.
 */
#pragma once

#include <string>
#include <vector>

namespace talvane::cli {

int runCheck(const std::vector<std::string>& files);

} // namespace talvane::cli
