#include "talvane/random_source.h"

#include <chrono>

namespace talvane {

namespace {

// wyrand: one 64 x 64 -> 128-bit multiply per value. Its short chain matters, because the clock
// reading before every draw waits for the work of the previous draw to finish.
__extension__ using Wide = unsigned __int128;

// Top 24 bits of the next output: exactly representable as a float in [0, 1).
float nextWyrandUnit(std::uint64_t& state) {
    state += 0xA0761D6478BD642FULL;
    const Wide product = static_cast<Wide>(state) * (state ^ 0xE7037ED1A0B428DBULL);
    const auto mixed =
        static_cast<std::uint64_t>(product >> 64) ^ static_cast<std::uint64_t>(product);
    return static_cast<float>(mixed >> 40) * 0x1p-24f;
}

std::uint64_t clockTicks() {
    return static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

// For 0 <= v < 2^52, adding 2^52 leaves no bits for a fraction, so the addition itself rounds
// v to the nearest integer, ties to even. Branch-free: draws are random, so a branch on the
// fraction would be mispredicted half the time.
std::int16_t roundHalfEven(double v) {
    constexpr double noFractionBits = 0x1p52;
    return static_cast<std::int16_t>((v + noFractionBits) - noFractionBits);
}

} // namespace

std::int16_t RandomSource::drawScaled(std::int16_t range) {
    reseedFromClock();
    const float u = nextUnit();
    return roundHalfEven(static_cast<double>(u) * range + 1.0);
}

std::int16_t RandomSource::drawSign() {
    reseedFromClock();
    const double u = nextUnit();
    return roundHalfEven((u + u) + 1.0);
}

float RandomSource::drawUnit() {
    reseedFromClock();
    return nextUnit();
}

ClockRandomSource::ClockRandomSource() : m_state(clockTicks()) {}

// The output function mixes thoroughly, so adding the reading to the state is enough. Adding,
// not xor-ing: two reseeds at the same reading must not cancel out, and the state also moves on
// at every draw.
void ClockRandomSource::reseedFromClock() {
    m_state += clockTicks();
}

float ClockRandomSource::nextUnit() {
    return nextWyrandUnit(m_state);
}

float SeededRandomSource::nextUnit() {
    return nextWyrandUnit(m_state);
}

} // namespace talvane
