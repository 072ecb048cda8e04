#pragma once

#include "talvane/resource_line.h"

#include <array>
#include <string_view>

namespace talvane {

enum class WindowId { Form1, Form2 };

// A place in the window's client area, in twips (15 to a device-independent pixel).
struct Twips {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct ControlPlace {
    std::string_view name;
    Twips place;
};

inline constexpr std::size_t controlCount = 26;
inline constexpr std::size_t focusStops = 16; // the option pair takes two entries, one stop

// Everything in which the two windows differ. Texts are UTF-8.
struct WindowDesign {
    WindowId id;
    std::string_view caption;
    ResourceKind kind;
    std::string_view checkBoxName;
    std::string_view switchCaption;      // Command5
    std::string_view perSphereCaption;   // Label4
    std::string_view sphereCountCaption; // Label5
    std::string_view radiusCaption;      // Label6
    std::array<ControlPlace, controlCount> places;
    std::array<std::string_view, focusStops> focusOrder;
    WindowId switchesTo;
};

const WindowDesign& windowDesign(WindowId id);

inline constexpr int twipsPerPixel = 15;
inline constexpr Twips clientArea{0, 0, 10020, 7275};

} // namespace talvane
