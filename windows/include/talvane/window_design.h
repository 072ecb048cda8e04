#pragma once

// Everything that describes the two generator windows: the controls both share (kind, caption,
// initial visibility, the field a label captions, the names a screen reader hears) and one record
// per window with its own names and captions, the place of every control and the focus order.
// The records are checked when they are compiled: a name that is no control of the window, a
// control placed twice or not at all, or a focus order that visits one twice does not compile.

#include "talvane/resource_line.h"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace talvane {

enum class WindowId { Form1, Form2 };

enum class ControlKind { Label, Field, Button, CheckBox, Option, Output, Picture };

// A place in the window's client area, in twips (15 to a device-independent pixel).
struct Twips {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

inline constexpr int twipsPerPixel = 15;
inline constexpr Twips clientArea{0, 0, 10020, 7275};

// A control as both windows have it. Texts are UTF-8.
struct ControlSpec {
    std::string_view name; // a window may give it another
    ControlKind kind = ControlKind::Label;
    std::string_view caption = {}; // caption or initial text; a window may give it another
    bool shown = true;
    std::string_view captionOf = {}; // a label: the field it captions, which takes its text
    // For a screen reader, where no caption label names the control.
    std::string_view accessibleName = {};
    std::string_view accessibleDescription = {};
};

inline constexpr std::string_view credits =
    "Creator: Talvane Map Tools                                          Web Name: talvane-maps"
    "                                           E-Mail Address: maps@talvane.example"
    "                                            Verison 2.3";

inline constexpr std::size_t controlCount = 26;

inline constexpr std::array<ControlSpec, controlCount> controlTable{{
    {.name = "Label7",
     .caption = "Make sure you fill in each area or it will malfunction!!!  Even though it looks "
                "wierd when it comes out it still works!!!  When you have generated what you want "
                "just cut and paste it in your Resource File!!!"},
    {.name = "Command1",
     .kind = ControlKind::Button,
     .caption = "Generate Really Far Away From Center"},
    {.name = "Command2", .kind = ControlKind::Button, .caption = "Generate Far Away From Center"},
    {.name = "Command3", .kind = ControlKind::Button, .caption = "Generate Close to Center"},
    {.name = "Command4", .kind = ControlKind::Button, .caption = "Generate Really Close to Center"},
    {.name = "Text1", .kind = ControlKind::Output, .accessibleName = "Generated resource lines"},
    {.name = "Label8", .caption = credits},
    {.name = "Check", .kind = ControlKind::CheckBox, .caption = "Regeneration"},
    {.name = "Command5", .kind = ControlKind::Button},
    {.name = "Label2", .caption = "Distribution File Name", .captionOf = "Text2"},
    {.name = "Text2", .kind = ControlKind::Field},
    {.name = "Label3", .caption = ".dist"},
    {.name = "Label4", .captionOf = "Text3"},
    {.name = "Text3", .kind = ControlKind::Field},
    {.name = "Label6", .captionOf = "Text5"},
    {.name = "Text5", .kind = ControlKind::Field},
    {.name = "Label5", .captionOf = "Text4"},
    {.name = "Text4", .kind = ControlKind::Field},
    {.name = "Label9",
     .caption = "Rate of Regeneration 0 - 7",
     .shown = false,
     .captionOf = "Text6"},
    {.name = "Text6", .kind = ControlKind::Field, .shown = false},
    {.name = "Label1", .caption = "3D?"},
    {.name = "Opty", .kind = ControlKind::Option, .caption = "Yes", .accessibleName = "3D? Yes"},
    {.name = "Optn", .kind = ControlKind::Option, .caption = "No", .accessibleName = "3D? No"},
    {.name = "Label10", .caption = "Z Coordinates", .shown = false, .captionOf = "Text7"},
    {.name = "Text7", .kind = ControlKind::Field, .caption = "0", .shown = false},
    {.name = "Picture1",
     .kind = ControlKind::Picture,
     .accessibleDescription = "Banner: the game's logo in glowing blue outline letters over a "
                              "starfield, with spaceships trailing white engine streaks"},
}};

// The row of a control of the table; a name the table does not hold does not compile.
void notAControlOfTheTable();
consteval std::size_t tableRow(std::string_view name) {
    for (std::size_t row = 0; row < controlTable.size(); ++row) {
        if (controlTable[row].name == name) {
            return row;
        }
    }
    notAControlOfTheTable();
    return controlTable.size();
}

// A window's own name or caption for a control, which it names by the table's name.
struct ControlOverride {
    std::string_view control;
    std::optional<std::string_view> name = {};
    std::optional<std::string_view> caption = {};
};

// A control, by the name the window gives it, and its place.
struct ControlPlace {
    std::string_view name;
    Twips place;
};

inline constexpr std::size_t focusStops = 16; // the option pair takes two entries, one stop

// Everything in which the two windows differ.
struct WindowDesign {
    WindowId id;
    std::string_view objectName;
    std::string_view caption;
    ResourceKind kind;
    WindowId switchesTo; // the window Command5 opens
    std::span<const ControlOverride> overrides;
    std::array<ControlPlace, controlCount> places; // in the order the controls are made
    std::array<std::string_view, focusStops> focusOrder;
};

const WindowDesign& windowDesign(WindowId id);

constexpr const ControlOverride* overrideOf(const WindowDesign& design, std::size_t row) {
    for (const ControlOverride& o : design.overrides) {
        if (o.control == controlTable[row].name) {
            return &o;
        }
    }
    return nullptr;
}

constexpr std::string_view controlName(const WindowDesign& design, std::size_t row) {
    const ControlOverride* own = overrideOf(design, row);
    return own != nullptr && own->name ? *own->name : controlTable[row].name;
}

constexpr std::string_view controlCaption(const WindowDesign& design, std::size_t row) {
    const ControlOverride* own = overrideOf(design, row);
    return own != nullptr && own->caption ? *own->caption : controlTable[row].caption;
}

// The table row of a control by the name the window gives it.
constexpr std::optional<std::size_t> rowInWindow(const WindowDesign& design,
                                                 std::string_view name) {
    for (std::size_t row = 0; row < controlTable.size(); ++row) {
        if (controlName(design, row) == name) {
            return row;
        }
    }
    return std::nullopt;
}

// The caption a window shows above a field: the text of the label that captions it.
constexpr std::string_view fieldCaption(const WindowDesign& design, std::size_t fieldRow) {
    for (std::size_t row = 0; row < controlTable.size(); ++row) {
        if (controlTable[row].captionOf == controlTable[fieldRow].name) {
            return controlCaption(design, row);
        }
    }
    return {};
}

// The checks of a record, run when it is compiled. A failed check calls the function that says
// what is wrong; none is defined, and none can run at compile time, so the compiler stops there
// and names it.
void aPlaceNamesNoControlOfTheWindow();
void aControlIsPlacedTwiceOrNotAtAll();
void theFocusOrderNamesNoControlOfTheWindow();
void theFocusOrderNamesALabel();
void theFocusOrderVisitsAControlTwice();
void anOverrideNamesNoControlOfTheTable();
void aControlIsOverriddenTwice();
void aLabelOrButtonHasNoCaption();

consteval bool overridesAreSound(const WindowDesign& design) {
    for (std::size_t i = 0; i < design.overrides.size(); ++i) {
        bool known = false;
        for (const ControlSpec& spec : controlTable) {
            known = known || spec.name == design.overrides[i].control;
        }
        if (!known) {
            anOverrideNamesNoControlOfTheTable();
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (design.overrides[j].control == design.overrides[i].control) {
                aControlIsOverriddenTwice();
            }
        }
    }
    return true;
}

consteval bool placesAreSound(const WindowDesign& design) {
    std::array<int, controlCount> placed{};
    for (const ControlPlace& place : design.places) {
        const auto row = rowInWindow(design, place.name);
        if (!row) {
            aPlaceNamesNoControlOfTheWindow();
        } else {
            ++placed[*row];
        }
    }
    for (const int times : placed) {
        if (times != 1) {
            aControlIsPlacedTwiceOrNotAtAll();
        }
    }
    return true;
}

// Labels never take the focus; every other control is a stop, so the order names each once.
consteval bool focusOrderIsSound(const WindowDesign& design) {
    std::array<int, controlCount> visits{};
    for (const std::string_view name : design.focusOrder) {
        const auto row = rowInWindow(design, name);
        if (!row) {
            theFocusOrderNamesNoControlOfTheWindow();
        } else if (controlTable[*row].kind == ControlKind::Label) {
            theFocusOrderNamesALabel();
        } else if (++visits[*row] > 1) {
            theFocusOrderVisitsAControlTwice();
        }
    }
    return true;
}

// The table leaves the captions that differ to the windows: each must give them.
consteval bool captionsAreGiven(const WindowDesign& design) {
    for (std::size_t row = 0; row < controlTable.size(); ++row) {
        const ControlKind kind = controlTable[row].kind;
        if ((kind == ControlKind::Label || kind == ControlKind::Button) &&
            controlCaption(design, row).empty()) {
            aLabelOrButtonHasNoCaption();
        }
    }
    return true;
}

consteval bool designIsSound(const WindowDesign& design) {
    return overridesAreSound(design) && placesAreSound(design) && focusOrderIsSound(design) &&
           captionsAreGiven(design);
}

void aCaptionLabelNamesNoField();
consteval bool captionLabelsNameFields() {
    for (const ControlSpec& spec : controlTable) {
        if (spec.captionOf.empty()) {
            continue;
        }
        bool field = false;
        for (const ControlSpec& other : controlTable) {
            field = field || (other.name == spec.captionOf && other.kind == ControlKind::Field);
        }
        if (spec.kind != ControlKind::Label || !field) {
            aCaptionLabelNamesNoField();
        }
    }
    return true;
}

} // namespace talvane
