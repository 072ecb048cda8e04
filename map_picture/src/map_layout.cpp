/*
 * Settles the colours, wording and number forms used for the drawn views of a map. For an axis,
 * niceStep rounds a least spacing up to a round step, ticksOf lays multiples of that step between
 * two ends, and axisLabelForm picks notation and digits from the tick's size and the step. No
 * function keeps changing state, and the style and view tables are constant.
 */
#include "talvane/map_layout.h"

#include "talvane/numbers.h"
#include "talvane/wording.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace talvane {

std::string Colour::hex() const {
    // Exactly "#", six hex digits and the closing NUL, for parts of at most 255: 255, 128, 0 gives
    // "#ff8000".
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", red, green, blue);
    return text;
}

static_assert(lookOf(MapLayer::Existing) == MapLook::Existing &&
              lookOf(MapLayer::Asteroid) == MapLook::Asteroid &&
              lookOf(MapLayer::DustCloud) == MapLook::DustCloud);

const LookStyle& styleOf(MapLook look) {
    // Indexed by the enumerator's value, so the rows must stay in the order of MapLook; static, so
    // that the returned reference stays valid.
    static constexpr LookStyle styles[] = {
        {"existing", mapPalette::existing, "already in the map", "already in the map"},
        {"asteroid", mapPalette::asteroid, "asteroids", "asteroid spheres"},
        {"dustcloud", mapPalette::dustCloud, "dust clouds", "dust cloud spheres"},
        {"overlap", mapPalette::overlap, "overlapping", "overlapping spheres"},
    };
    return styles[static_cast<std::size_t>(look)];
}

const ViewNames& namesOf(PictureView view) {
    static constexpr ViewNames top{"Top view", "X", "Y"};
    static constexpr ViewNames side{"Side view", "X", "Z"};
    return view == PictureView::Top ? top : side;
}

std::string viewCaption(PictureView view) {
    const ViewNames& names = namesOf(view);
    return std::string(names.name) + ": " + names.across + " across, " + names.up + " up";
}

std::string sideScaleNote(const std::string& factor, bool larger) {
    return std::string(namesOf(PictureView::Side).name) + ": Z drawn " + factor + "x " +
           (larger ? "larger" : "smaller") + " than X; spheres drawn round, to the X scale.";
}

// Takes the first of 1, 2, 5 or 10 times a power of ten that is not below `least`, which must be
// positive: 0.3 gives 0.5, 700 gives 1000.
double niceStep(double least) {
    const double power = std::pow(10.0, std::floor(std::log10(least)));
    for (const double m : {1.0, 2.0, 5.0}) {
        if (m * power >= least) {
            return m * power;
        }
    }
    return 10 * power;
}

std::vector<double> ticksOf(double lo, double hi, double step, int maxTicks) {
    std::vector<double> at;
    if (!(step > 0.0) || !std::isfinite(step) || !std::isfinite(lo) || !std::isfinite(hi)) {
        return at;
    }
    const double first = std::ceil(lo / step) * step;
    for (int n = 0; n < maxTicks; ++n) {
        // Multiplied out from the first tick, so that rounding errors do not add up along the
        // axis.
        const double tick = first + n * step;
        if (!(tick <= hi)) {
            break;
        }
        // A step finer than the doubles' spacing here can give the same tick twice, which is
        // dropped; a negative zero, as from lo -3 and step 5, becomes plain 0.
        if (at.empty() || tick != at.back()) {
            at.push_back(tick == 0.0 ? 0.0 : tick);
        }
    }
    return at;
}

int significantDigits(double value, double step, int most) {
    // 1e20 with step 1e18 needs 3 digits; a value of 0 has an infinite logarithm and gets `most`.
    const double digits = std::ceil(std::log10(std::fabs(value) / step)) + 1;
    return std::isfinite(digits) ? static_cast<int>(std::clamp(digits, 2.0, double(most))) : most;
}

AxisLabelForm axisLabelForm(double value, double step) {
    if (std::fabs(value) >= 0x1p63) {
        return {AxisLabelForm::Scientific, significantDigits(value, step, 17)};
    }
    // Far out, doubles lie further apart than a small step: no decimals they do not hold.
    const double spacing = std::nextafter(std::fabs(value), HUGE_VAL) - std::fabs(value);
    // At 1e15 doubles lie 0.125 apart, so a step of 0.01 still gets only one decimal.
    const double resolution = std::max(step, spacing);
    if (resolution >= 1.0) {
        return {AxisLabelForm::Whole, 0};
    }
    return {AxisLabelForm::Fixed,
            std::clamp(static_cast<int>(std::ceil(-std::log10(resolution))), 0, 12)};
}

std::string readableNumber(double value) {
    // Negated so that NaN leaves here too.
    if (!(std::fabs(value) < plainNumberLimit)) {
        return numberText(value);
    }
    if (std::fabs(value) >= 1e6) {
        // Rounded to hundredths of a million: 12345678 becomes 1235 hundredths, so 12.35.
        return numberText(std::round(value / 1e4) / 100) + " M";
    }
    if (value == std::floor(value)) {
        return groupedDigits(value);
    }
    return numberText(value);
}

} // namespace talvane
