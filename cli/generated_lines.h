#pragma once

// What a generation run makes, apart from where it goes: the refusal in the command line's words,
// the shape around the centre, the gap kept from other spheres, and the lines in memory. The
// command line streams its lines through these; the map window's panel takes them whole, so
// that both make the same bytes of the same choices and seed.

#include "options.h"
#include "talvane/map_model.h"
#include "talvane/shape.h"
#include "talvane/sphere_index.h"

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

// --min-gap: every new sphere keeps this far from the spheres kept and from the new ones
// accepted before it.
class GapKeeper {
public:
    explicit GapKeeper(double gap) : m_gap(gap) {}
    void keep(const MapSphere& s) { m_index.insert({s.x, s.y, s.z, s.radius}, m_next++); }
    bool accept(const SpherePosition& at, double radius) {
        if (m_index.anyWithin(at.x, at.y, at.z, radius, m_gap)) {
            return false;
        }
        m_index.insert({at.x, at.y, at.z, radius}, m_next++);
        return true;
    }

private:
    SphereIndex m_index;
    SphereIndex::Id m_next = 0;
    double m_gap;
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
