#pragma once

#include "talvane/map_model.h"

#include <cstdint>
#include <string>
#include <vector>

namespace talvane {

// A colour of a map's picture, as an SVG and the window both give it.
struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    // As #rrggbb, in lower case.
    std::string hex() const;
};

// The colours a map is drawn in: each kind of sphere, the spheres of a map already there, those
// that overlap, and the dark ground under them.
namespace mapPalette {
inline constexpr Colour background{0x05, 0x0a, 0x1a};
inline constexpr Colour existing{0x9a, 0xa0, 0xa6};
inline constexpr Colour asteroid{0xff, 0xd2, 0x7f};
inline constexpr Colour dustCloud{0x8f, 0xc8, 0xff};
inline constexpr Colour overlap{0xff, 0x3b, 0x30};
} // namespace mapPalette

// What a picture tells apart by colour: each layer of spheres, and those that overlap.
enum class MapLook { Existing, Asteroid, DustCloud, Overlap };

inline constexpr MapLook lookOf(MapLayer layer) {
    return static_cast<MapLook>(layer);
}

// How a look is drawn and named: its class in an SVG, its colour, its key in the window's
// legend, and what an SVG's legend says after how many there are.
struct LookStyle {
    const char* name;
    Colour colour;
    const char* key;
    const char* counted;
};
const LookStyle& styleOf(MapLook look);

// The two views of a map: from above, X against Y, and from the side, X against Z.
enum class PictureView { Top, Side };

// What a view is called and the names of its axes, across and up.
struct ViewNames {
    const char* name;
    const char* across;
    const char* up;
};
const ViewNames& namesOf(PictureView view);

// A view's caption: its name and which axis runs which way ("Top view: X across, Y up").
std::string viewCaption(PictureView view);

// How the side view's Z is drawn against X, said two ways on purpose. The window's caption says
// it at all times and changes as the stretch does, its factor in the locale's digits (%1); a
// saved SVG says it once, in a note, only where Z is not to X's scale, in plain "x" and with the
// reminder that spheres stay round, since the picture is read without the window's controls.
namespace sideScaleWords {
inline constexpr const char* toScale = "Z to the scale of X";         // window caption, after "; "
inline constexpr const char* stretched = "Z stretched %1× against X"; // window caption, after "; "
} // namespace sideScaleWords
// The SVG's note: "Side view: Z drawn 2.5x larger than X; spheres drawn round, to the X scale."
std::string sideScaleNote(const std::string& factor, bool larger);

// 1, 2 or 5 times a power of ten: the smallest such step at least `least` long.
double niceStep(double least);

// The multiples of step from lo to hi, at most maxTicks of them. The n-th is counted as
// first + n × step so that no rounding can keep the list from growing or ending. Far out, where
// doubles lie further apart than the step, neighbours round onto one another: such ties are
// dropped, so fewer ticks show, each at its true value. Nothing for a step or end that is not a
// finite number.
std::vector<double> ticksOf(double lo, double hi, double step, int maxTicks);

// How many significant digits a label in scientific form needs to tell value from its
// neighbours a step away: at least two, at most `most`, and `most` where it cannot be told.
int significantDigits(double value, double step, int most);

// How a coordinate a step from its neighbours is written on an axis in the locale's digits:
// whole numbers below the 64-bit range, or as many decimals as the step needs and the doubles
// there hold (at most 12); beyond that range in scientific form with the significant digits
// that tell it from its neighbours (at most 17). For a finite value.
struct AxisLabelForm {
    enum Kind { Whole, Fixed, Scientific } kind = Whole;
    int digits = 0; // decimals for Fixed, significant digits for Scientific
};
AxisLabelForm axisLabelForm(double value, double step);

// Numbers as a map maker reads them on an axis: 9,510, -475,050, 1.5 M, and from 1e21, where
// every number takes an exponent, 1e+21.
std::string readableNumber(double value);

} // namespace talvane
