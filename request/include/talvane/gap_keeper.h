#pragma once

#include "talvane/generator.h"
#include "talvane/map_model.h"
#include "talvane/sphere_index.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace talvane {

// The most spheres one --min-gap run holds before writing them.
inline constexpr double maxSettledSphereCount = 10'000'000;

class NearbyCells;

// --min-gap: every new sphere keeps this far from the spheres kept and from the new ones
// accepted before it. The kept spheres are sorted once, at the first new one, and the cells they
// occupy marked, so that most positions are told clear without a search.
class GapKeeper {
public:
    // `expected`: about how many new spheres will be accepted, for the cells' size.
    GapKeeper(double gap, double expected);
    ~GapKeeper();
    GapKeeper(GapKeeper&&) noexcept;
    GapKeeper& operator=(GapKeeper&&) noexcept;

    void keep(const MapSphere& s) {
        if (m_kept.insert({s.x, s.y, s.z, s.radius}, m_next++)) {
            m_largestKept = std::max(m_largestKept, s.radius);
        }
    }
    bool accept(const SpherePosition& at, double radius);

private:
    // Whether a kept or a new sphere comes closer than the gap to a new one at.
    bool anyWithin(const SpherePosition& at, double radius);

    SphereIndex m_kept{SphereIndex::Sorting::OnSettle};
    SphereIndex m_new;
    // The cells of the kept spheres and those of the new ones, apart, so that a position near
    // only one kind searches only that one's index.
    std::unique_ptr<NearbyCells> m_nearby;
    std::unique_ptr<NearbyCells> m_nearbyNew;
    bool m_nearbyTried = false;
    SphereIndex::Id m_next = 0;
    double m_largestKept = -std::numeric_limits<double>::infinity(); // of those stored
    double m_gap;
    double m_expected;
};

} // namespace talvane
