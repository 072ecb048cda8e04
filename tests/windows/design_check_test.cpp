// Compiled once for each case by the design_check tests: a record that is sound compiles, and
// each fault stops the compilation with the check that names it.

#include "talvane/window_design.h"

namespace {

using namespace talvane;

// With no CASE_ macro set, #if reads each as 0 and the sound record is compiled.
// CASE_OVERRIDDEN_TWICE puts a second Label5 in the place of Label6, while CASE_NO_CAPTION leaves
// Label6 out.
constexpr ControlOverride overrides[] = {
    {.control = "Check", .name = "Check1"},
#if CASE_UNKNOWN_OVERRIDE
    {.control = "Comand5", .caption = "Go To Dust Clouds"},
#else
    {.control = "Command5", .caption = "Go To Dust Clouds"},
#endif
    {.control = "Label4", .caption = "Per Sphere"},
    {.control = "Label5", .caption = "Spheres"},
#if CASE_OVERRIDDEN_TWICE
    {.control = "Label5", .caption = "Radius"},
#elif !CASE_NO_CAPTION
    {.control = "Label6", .caption = "Radius"},
#endif
};

// One value serves every place, because the cases differ only in control names.
constexpr Twips at{0, 0, 15, 15};

// The faults in places and focusOrder replace an entry instead of adding one, so the lists keep 26
// places and 16 stops. CASE_PLACED_TWICE therefore also leaves Text4 without a place.
constexpr WindowDesign design{
    .id = WindowId::Form1,
    .objectName = "Form1",
    .caption = "A window",
    .kind = ResourceKind::Asteroid,
    .switchesTo = WindowId::Form2,
    .overrides = overrides,
    .places = {{
#if CASE_MISSPELT_PLACE
        {"Lable7", at},
#else
        {"Label7", at},
#endif
        {"Command1", at}, {"Command2", at}, {"Command3", at}, {"Command4", at}, {"Text1", at},
        {"Label8", at},   {"Check1", at},   {"Command5", at}, {"Label10", at},  {"Text7", at},
        {"Label2", at},   {"Label6", at},   {"Label1", at},   {"Text2", at},    {"Label3", at},
        {"Text5", at},    {"Opty", at},     {"Optn", at},     {"Label5", at},   {"Label4", at},
        {"Label9", at},   {"Text3", at},    {"Text6", at},
#if CASE_PLACED_TWICE
        {"Text3", at},
#else
        {"Text4", at},
#endif
        {"Picture1", at},
    }},
    .focusOrder = {"Command1", "Text1", "Opty", "Optn", "Text2", "Text3", "Text4", "Text5",
                   "Command4", "Command3", "Command2", "Command5", "Check1", "Text6",
#if CASE_MISSPELT_STOP
                   "Txet7",
#elif CASE_STOP_TWICE
                   "Text6",
#elif CASE_LABEL_STOP
                   "Label10",
#else
                   "Text7",
#endif
                   "Picture1"},
};

// The compiler evaluates this, so the record and the overrides it points to must stay constexpr.
static_assert(designIsSound(design));

} // namespace
