#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace talvane {

namespace detail {

// wyrand: one 64 x 64 -> 128-bit multiply per value. Its short chain matters, because the clock
// reading before every draw waits for the work of the previous draw to finish.
__extension__ using Wide = unsigned __int128;

// Top 24 bits of the next output.
inline std::uint32_t nextWyrandBits(std::uint64_t& state) {
    state += 0xA0761D6478BD642FULL;
    const Wide product = static_cast<Wide>(state) * (state ^ 0xE7037ED1A0B428DBULL);
    const auto mixed =
        static_cast<std::uint64_t>(product >> 64) ^ static_cast<std::uint64_t>(product);
    return static_cast<std::uint32_t>(mixed >> 40);
}

inline constexpr int unitBits = 24;

// The bits as a unit value: exactly representable as a float in [0, 1).
inline float unitOf(std::uint32_t bits) {
    return static_cast<float>(bits) * 0x1p-24f;
}

inline float nextWyrandUnit(std::uint64_t& state) {
    return unitOf(nextWyrandBits(state));
}

inline std::uint64_t clockTicks() {
    return static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

// For 0 <= v < 2^52, adding 2^52 leaves no bits for a fraction, so the addition itself rounds
// v to the nearest integer, ties to even. Branch-free: draws are random, so a branch on the
// fraction would be mispredicted half the time.
inline std::int16_t roundHalfEven(double v) {
    constexpr double noFractionBits = 0x1p52;
    return static_cast<std::int16_t>((v + noFractionBits) - noFractionBits);
}

// roundHalfEven(unitOf(bits) * range + 1.0) in whole numbers: the product and the sum are
// exact in a double, so they are exact in 64 bits scaled by 2^24 too. The remainder plus the
// lowest bit of the whole part passes one half exactly when the value rounds up.
inline std::int16_t scaledBits(std::uint32_t bits, std::int16_t range) {
    constexpr std::uint64_t one = std::uint64_t{1} << unitBits;
    const std::uint64_t scaled = std::uint64_t{bits} * static_cast<std::uint64_t>(range) + one;
    const std::uint64_t whole = scaled >> unitBits;
    const std::uint64_t rest = scaled & (one - 1);
    return static_cast<std::int16_t>(whole + ((rest + (whole & 1)) > one / 2));
}

} // namespace detail

// The draws, for any source. Given a final source, the two primitives are plain inline calls;
// generation of many lines takes that way for the program's own sources.
template <class Source> std::int16_t drawScaledFrom(Source& source, std::int16_t range) {
    source.reseedFromClock();
    // A source that hands out its unit values as bits, too, draws in whole numbers: the same
    // draws.
    if constexpr (requires { source.nextUnitBits(); }) {
        return detail::scaledBits(source.nextUnitBits(), range);
    }
    const float u = source.nextUnit();
    return detail::roundHalfEven(static_cast<double>(u) * range + 1.0);
}

template <class Source> float drawUnitFrom(Source& source) {
    source.reseedFromClock();
    return source.nextUnit();
}

template <class Source> std::int16_t drawSignFrom(Source& source) {
    source.reseedFromClock();
    if constexpr (requires { source.nextUnitBits(); }) {
        return detail::scaledBits(source.nextUnitBits(), 2); // u + u + 1 is u * 2 + 1
    }
    const double u = source.nextUnit();
    return detail::roundHalfEven((u + u) + 1.0);
}

// Every random number of a request goes through here. The two primitives are virtual so that
// tests can feed exact unit values; the draws built on them are the same for every source.
class RandomSource {
public:
    virtual ~RandomSource() = default;

    virtual void reseedFromClock() = 0;
    // Uniform single-precision value in [0, 1).
    virtual float nextUnit() = 0;

    // One reseed and one unit value, scaled to 1 ... range + 1 (halves to even).
    std::int16_t drawScaled(std::int16_t range);
    // One reseed and one unit value, doubled to 1 ... 3 (halves to even); 2 means a minus sign.
    std::int16_t drawSign();
    // One reseed and one unit value as it comes: the draws of a shape.
    float drawUnit();
};

// The program's generator: wyrand whose state takes in a clock reading at every reseed.
// The reading is mixed into the running state rather than replacing it, so two reseeds at the
// same clock tick still give different values.
class ClockRandomSource final : public RandomSource {
public:
    ClockRandomSource();

    // The output function mixes thoroughly, so adding the reading to the state is enough.
    // Adding, not xor-ing: two reseeds at the same reading must not cancel out, and the state
    // also moves on at every draw.
    void reseedFromClock() override { m_state += detail::clockTicks(); }
    float nextUnit() override { return detail::nextWyrandUnit(m_state); }
    std::uint32_t nextUnitBits() { return detail::nextWyrandBits(m_state); }

    // A reseed with a reading taken before.
    void takeIn(std::uint64_t reading) { m_state += reading; }

private:
    std::uint64_t m_state = 0;
};

// The clock source for the draws of one line, whose `count` readings are all taken at the start,
// one after the other; each reseed still takes in a reading of its own. A clock reading waits
// for all work before it to finish, so read one at a time, each would wait for the arithmetic of
// the draw before it.
template <std::size_t count> class ReadingsAhead {
public:
    explicit ReadingsAhead(ClockRandomSource& source) : m_source(source) {
        for (auto& reading : m_readings) {
            reading = detail::clockTicks();
        }
    }
    // As many reseeds as readings: the line's draws are known.
    void reseedFromClock() { m_source.takeIn(m_readings[m_next++]); }
    float nextUnit() { return m_source.nextUnit(); }
    std::uint32_t nextUnitBits() { return m_source.nextUnitBits(); }

private:
    ClockRandomSource& m_source;
    std::array<std::uint64_t, count> m_readings;
    std::size_t m_next = 0;
};

// A fixed sequence from a seed; reseeding changes nothing, so a seed repeats its lines exactly.
class SeededRandomSource final : public RandomSource {
public:
    explicit SeededRandomSource(std::uint64_t seed) : m_state(seed) {}

    void reseedFromClock() override {}
    float nextUnit() override { return detail::nextWyrandUnit(m_state); }
    std::uint32_t nextUnitBits() { return detail::nextWyrandBits(m_state); }

private:
    std::uint64_t m_state;
};

// The source of a run: a seed's fixed sequence, or the clock's without one.
std::unique_ptr<RandomSource> randomSourceOf(std::optional<std::uint64_t> seed);

} // namespace talvane
