/*
 * Passes each member draw, with the object itself, to a free function; the clock source starts its
 * state from clockTicks.
 */
#include "talvane/random_source.h"

namespace talvane {

std::int16_t RandomSource::drawScaled(std::int16_t range) {
    return drawScaledFrom(*this, range);
}

std::int16_t RandomSource::drawSign() {
    return drawSignFrom(*this);
}

float RandomSource::drawUnit() {
    return drawUnitFrom(*this);
}

ClockRandomSource::ClockRandomSource() : m_state(detail::clockTicks()) {}

} // namespace talvane
