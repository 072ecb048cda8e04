#pragma once

// Who the program is, as the desktop, its message boxes and its installed entry know it. The
// version and the application id come from CMake's project().

#include "talvane/version.h"

namespace talvane {

inline constexpr char applicationTitle[] = "Talvane Random Resource Generator";
inline constexpr char applicationVersion[] = TALVANE_VERSION;
inline constexpr char applicationId[] = TALVANE_APP_ID;

} // namespace talvane
