/*
 * The member draws hand the source itself to free functions, and randomSourceOf picks the source:
 * a given seed, 0 included, yields a seeded one, no seed one started from clock ticks.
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

std::unique_ptr<RandomSource> randomSourceOf(std::optional<std::uint64_t> seed) {
    if (seed) {
        return std::make_unique<SeededRandomSource>(*seed);
    }
    return std::make_unique<ClockRandomSource>();
}

} // namespace talvane
