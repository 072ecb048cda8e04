#pragma once

#include "talvane/random_source.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace talvane::testing {

// Hands out a fixed list of unit values, over and over, and counts the calls so that tests can
// check that every unit value was preceded by exactly one reseed.
class ScriptedRandomSource final : public RandomSource {
public:
    explicit ScriptedRandomSource(std::vector<float> units = {}) : m_units(std::move(units)) {}

    void reseedFromClock() override {
        ++m_reseeds;
        ++m_reseedsSinceUnit;
    }

    float nextUnit() override {
        if (m_reseedsSinceUnit != 1) {
            ++m_unreseededUnits;
        }
        m_reseedsSinceUnit = 0;
        ++m_unitsTaken;
        if (m_units.empty()) {
            return 0.0f;
        }
        return m_units[(m_unitsTaken - 1) % m_units.size()];
    }

    std::size_t reseeds() const { return m_reseeds; }
    std::size_t unitsTaken() const { return m_unitsTaken; }
    // Unit values taken without exactly one reseed right before them.
    std::size_t unreseededUnits() const { return m_unreseededUnits; }

private:
    std::vector<float> m_units;
    std::size_t m_reseeds = 0;
    std::size_t m_reseedsSinceUnit = 0;
    std::size_t m_unitsTaken = 0;
    std::size_t m_unreseededUnits = 0;
};

inline constexpr float largestUnitBelowOne = 1.0f - std::numeric_limits<float>::epsilon() / 2;

// The unit value that drawScaled(range) turns into the given draw.
inline float unitForDraw(int draw, int range) {
    if (draw > range) {
        return largestUnitBelowOne;
    }
    return static_cast<float>((draw - 1) / static_cast<double>(range));
}

// The unit value that drawSign turns into the given sign draw (2 is a minus sign).
inline float unitForSign(int signDraw) {
    switch (signDraw) {
    case 2:
        return 0.5f;
    case 3:
        return largestUnitBelowOne;
    default:
        return 0.0f;
    }
}

} // namespace talvane::testing
