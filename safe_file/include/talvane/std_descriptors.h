#pragma once

namespace talvane {

// A closed standard descriptor would be handed to the first file the run opens, and lines meant
// for standard output would land in it. Holding the place with a descriptor that cannot be
// written makes such writes fail and be reported instead.
void holdClosedStandardDescriptors();

} // namespace talvane
