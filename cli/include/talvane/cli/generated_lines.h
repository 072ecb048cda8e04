#pragma once

// What a generation run makes, apart from where it goes: the refusal in the command line's words,
// the shape around the centre, the gap kept from other spheres, and the lines in memory. The
// command line streams its lines through these; the map window's panel takes them whole, so
// that both make the same bytes of the same choices and seed.

#include "talvane/cli/options.h"
#include "talvane/map_model.h"
#include "talvane/shape.h"
#include "talvane/sphere_index.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace talvane::cli {

// The most spheres one --min-gap run holds before writing them.
inline constexpr double maxSettledSphereCount = 10'000'000;

// The most spheres a request of these options may ask for.
double countLimitOf(const GenerateOptions& o);

// Why a request is refused, in the words of the command line's options, without a line break.
std::string refusalText(const GenerateOptions& o, const Refusal& refusal);

// The warnings of texts that are written as given but that the game may not read as meant.
std::vector<std::string> oddTextWarnings(const RequestValues& inputs);

// The shape of the options around their centre (none for a band), or why there is none.
std::variant<std::optional<Shape>, std::string> shapeOf(const GenerateOptions& o,
                                                        const GenerationRequest& request);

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

// The lines of a run, made in memory, and where each sphere landed.
struct GeneratedLines {
    std::string text;
    std::vector<SpherePosition> at;
    double radius = 0;
    std::optional<Shape> shape;
};

// The lines the command line writes for these options, drawn from `random` (seeded from
// o.seed by the caller), with --min-gap kept clear of `map`: the spheres of the --append target
// as they were read. --clear-of files and every output option are left to the caller. Or the
// refusal, in the command line's words.
std::variant<GeneratedLines, std::string>
generateLines(const GenerateOptions& o, std::span<const MapSphere> map, RandomSource& random);

} // namespace talvane::cli
