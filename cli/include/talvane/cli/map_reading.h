#pragma once

#include "talvane/map_model.h"

#include <functional>
#include <string>

namespace talvane::cli {

// Streams the spheres of a resource file: each resource line that reads as one, in the layer of
// its kind, or in the Existing layer when `asExisting`; other lines and lines that do not read
// are passed over (check reports them). False, with a message naming the file and the reason,
// if the file cannot be read. A path of - reads standard input, which can be read only once.
bool forEachSphere(const std::string& path, bool asExisting,
                   const std::function<void(const MapSphere&)>& take, std::string& error);
// The same from a file already open, from its start, such as the one a run holds locked.
bool forEachSphere(int fd, const std::string& name, bool asExisting,
                   const std::function<void(const MapSphere&)>& take, std::string& error);
// The same from where an open file stands: a pipe or standard input, which cannot be read twice.
bool forEachSphereFromHere(int fd, const std::string& name, bool asExisting,
                           const std::function<void(const MapSphere&)>& take, std::string& error);

} // namespace talvane::cli
