/*
 * Holds the two window layouts as compile-time tables and returns the one that matches an id. Each
 * table gives a window's caption, resource kind, control positions and focus order, plus a short
 * list of overrides for the controls that differ by name or caption. The tables name each other as
 * the window to switch to, so WindowNavigator can go back and forth between them. Checks on both
 * run during compilation, so a table that fails them stops the build.
 */
#include "talvane/window_design.h"

namespace talvane {

namespace {

// An entry finds its control by the shared name and sets only what differs. Check becomes Check1,
// and the places and focus order below use that new name; Command5 keeps its name and changes only
// its caption.
constexpr ControlOverride form1Overrides[] = {
    {.control = "Check", .name = "Check1"},
    {.control = "Command5", .caption = "Go To Dust Clouds"},
    {.control = "Label4", .caption = "Number of Asteriods Per Sphere"},
    {.control = "Label5", .caption = "Number of Asteriod Spheres"},
    {.control = "Label6", .caption = "Radius of Asteriods Spheres"},
};

// Rectangles read left, top, width, height: Command1 starts at 360 and is 1575 wide, so it ends at
// 1935, before Command2 at 2520.
constexpr WindowDesign form1{
    .id = WindowId::Form1,
    .objectName = "Form1",
    .caption = "Talvane Random Asteriod Generator",
    .kind = ResourceKind::Asteroid,
    .switchesTo = WindowId::Form2,
    .overrides = form1Overrides,
    .places = {{
        {"Label7", {0, 0, 8055, 495}},         {"Command1", {360, 600, 1575, 495}},
        {"Command2", {2520, 600, 1575, 495}},  {"Command3", {4680, 600, 1575, 495}},
        {"Command4", {6840, 600, 1575, 495}},  {"Text1", {120, 1200, 8175, 3135}},
        {"Label8", {8520, 1200, 1815, 1575}},  {"Check1", {8520, 3120, 1455, 255}},
        {"Command5", {8400, 3480, 1575, 495}}, {"Label10", {8520, 4320, 1095, 255}},
        {"Text7", {8160, 4560, 1695, 285}},    {"Label2", {720, 4440, 1695, 255}},
        {"Label6", {3720, 4440, 2055, 255}},   {"Label1", {6960, 4440, 375, 255}},
        {"Text2", {360, 4680, 2295, 285}},     {"Label3", {2760, 4800, 375, 255}},
        {"Text5", {3600, 4680, 2175, 285}},    {"Opty", {6600, 4680, 615, 195}},
        {"Optn", {7200, 4680, 615, 195}},      {"Label5", {7080, 5040, 1575, 495}},
        {"Label4", {360, 5280, 2295, 255}},    {"Label9", {3720, 5280, 1935, 255}},
        {"Text3", {360, 5520, 2295, 285}},     {"Text6", {3720, 5520, 1935, 285}},
        {"Text4", {7680, 5520, 375, 285}},     {"Picture1", {720, 5880, 8310, 1410}},
    }},
    .focusOrder = {"Command1", "Text1", "Opty", "Optn", "Text2", "Text3", "Text4", "Text5",
                   "Command4", "Command3", "Command2", "Command5", "Check1", "Text6", "Text7",
                   "Picture1"},
};

constexpr ControlOverride form2Overrides[] = {
    {.control = "Check", .name = "Check2"},
    {.control = "Command5", .caption = "Go To Asteroids"},
    {.control = "Label4", .caption = "Number of Dust Clouds per Sphere"},
    {.control = "Label5", .caption = "Number of Dust Cloud Spheres"},
    {.control = "Label6", .caption = "Radius of Dust Cloud Shperes"},
};

// Positions and focus order are written out in full rather than derived from form1, so a change
// meant for both windows must be made twice. Here Command2 to Command4 follow Text1, while form1
// reaches them in reverse after Text5.
constexpr WindowDesign form2{
    .id = WindowId::Form2,
    .objectName = "Form2",
    .caption = "Talvane Random Dust Cloud Generator",
    .kind = ResourceKind::DustCloud,
    .switchesTo = WindowId::Form1,
    .overrides = form2Overrides,
    .places = {{
        {"Label7", {0, 0, 8055, 495}},         {"Command1", {360, 600, 1665, 495}},
        {"Command2", {2520, 600, 1575, 495}},  {"Command3", {4680, 600, 1575, 495}},
        {"Command4", {6840, 600, 1575, 495}},  {"Text1", {120, 1200, 8175, 3135}},
        {"Label8", {8520, 1080, 1815, 1575}},  {"Check2", {8520, 3000, 1455, 195}},
        {"Command5", {8400, 3360, 1575, 495}}, {"Label10", {8640, 4440, 1095, 255}},
        {"Text7", {8160, 4680, 1815, 285}},    {"Label2", {720, 4440, 1695, 255}},
        {"Label6", {3600, 4440, 2415, 255}},   {"Label1", {6720, 4440, 375, 255}},
        {"Text2", {360, 4680, 2295, 285}},     {"Label3", {2760, 4800, 375, 255}},
        {"Text5", {3600, 4680, 2175, 285}},    {"Opty", {6360, 4680, 615, 195}},
        {"Optn", {6960, 4680, 615, 195}},      {"Label5", {6240, 5040, 1695, 495}},
        {"Label4", {240, 5280, 2535, 255}},    {"Label9", {3600, 5280, 1935, 255}},
        {"Text3", {360, 5520, 2295, 285}},     {"Text6", {3600, 5520, 1935, 285}},
        {"Text4", {6840, 5520, 375, 285}},     {"Picture1", {720, 5880, 8310, 1410}},
    }},
    .focusOrder = {"Command1", "Text1", "Command2", "Command3", "Command4", "Command5", "Opty",
                   "Optn", "Text2", "Text3", "Text4", "Text5", "Check2", "Text6", "Picture1",
                   "Text7"},
};

// These need the tables to stay constexpr.
static_assert(captionLabelsNameFields());
static_assert(designIsSound(form1));
static_assert(designIsSound(form2));

} // namespace

const WindowDesign& windowDesign(WindowId id) {
    // Any id other than Form1 selects form2. Both tables have static storage, so the reference
    // stays valid however long a window keeps it.
    return id == WindowId::Form1 ? form1 : form2;
}

} // namespace talvane
