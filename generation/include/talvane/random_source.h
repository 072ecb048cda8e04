#pragma once

#include <cstdint>

namespace talvane {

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

    void reseedFromClock() override;
    float nextUnit() override;

private:
    std::uint64_t m_state = 0;
};

// A fixed sequence from a seed; reseeding changes nothing, so a seed repeats its lines exactly.
class SeededRandomSource final : public RandomSource {
public:
    explicit SeededRandomSource(std::uint64_t seed) : m_state(seed) {}

    void reseedFromClock() override {}
    float nextUnit() override;

private:
    std::uint64_t m_state;
};

} // namespace talvane
