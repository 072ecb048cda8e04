#pragma once

// The layers a map is looked at in: its two kinds of sphere and each distribution file its lines
// name. A layer can be hidden (not drawn, not chosen, its findings not listed unless asked) or
// locked (drawn, never chosen, so never deleted or moved). Which are is the window's choice,
// kept by kind and by name so that it holds over every reading of the file; the file knows
// nothing of it.

#include "talvane/map_data.h"
#include "talvane/map_model.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace talvane {

// Which layers are hidden and which locked.
class LayerSettings {
public:
    enum Flag : std::uint8_t { Hidden = 1, Locked = 2 };

    bool kindHas(MapLayer kind, Flag flag) const {
        return (m_kinds[static_cast<std::size_t>(kind)] & flag) != 0;
    }
    void setKind(MapLayer kind, Flag flag, bool on);
    bool nameHas(const std::string& name, Flag flag) const;
    void setName(const std::string& name, Flag flag, bool on);
    // Whether any layer is hidden or locked.
    bool any() const;
    bool anyHidden() const;

private:
    std::array<std::uint8_t, mapLayerCount> m_kinds{};
    std::set<std::string> m_hidden;
    std::set<std::string> m_locked;
};

// The settings made into a look-up over one map's spheres: a byte by kind and by name.
class LayerView {
public:
    LayerView() = default; // every sphere shown and free
    LayerView(const MapData& map, const LayerSettings& settings);

    bool hidden(std::size_t sphere) const { return (flags(sphere) & LayerSettings::Hidden) != 0; }
    bool locked(std::size_t sphere) const { return (flags(sphere) & LayerSettings::Locked) != 0; }
    // Neither hidden nor locked: it may be chosen for an edit.
    bool choosable(std::size_t sphere) const { return flags(sphere) == 0; }
    bool anyHidden() const { return m_anyHidden; }
    bool any() const { return m_any; }

private:
    std::uint8_t flags(std::size_t sphere) const {
        if (!m_any) {
            return 0;
        }
        const std::uint16_t name = m_map->distributions->of(sphere);
        return m_kinds[static_cast<std::size_t>(m_map->spheres[sphere].layer)] |
               (name < m_names.size() ? m_names[name] : std::uint8_t{0});
    }

    const MapData* m_map = nullptr;
    bool m_any = false;
    bool m_anyHidden = false;
    std::array<std::uint8_t, mapLayerCount> m_kinds{};
    std::vector<std::uint8_t> m_names; // by the index of the distribution table
};

// How many spheres each layer holds: by kind, and by distribution file in the order of the
// table (a name no sphere names any more counts 0).
struct LayerCounts {
    std::array<std::size_t, mapLayerCount> kinds{};
    std::vector<std::size_t> names;
};
LayerCounts countLayers(const MapData& map);

// A Y from `from` to `to` (either way round): the side view draws only the spheres whose
// centres lie in it, so that one belt of a flat map can be read from the side.
struct YSlab {
    double from = 0.0;
    double to = 0.0;
    double low() const { return from < to ? from : to; }
    double high() const { return from < to ? to : from; }
    bool holds(double y) const { return y >= low() && y <= high(); }
    bool operator==(const YSlab&) const = default;
};

// A bit a sphere, set for those a view draws: not hidden, and in the slab if there is one.
// Empty when every sphere is drawn.
std::vector<std::uint64_t> drawnSpheres(const MapData& map, const LayerView& layers,
                                        const std::optional<YSlab>& slab);
inline bool isDrawn(const std::vector<std::uint64_t>& drawn, std::size_t sphere) {
    return drawn.empty() || (drawn[sphere >> 6] >> (sphere & 63) & 1) != 0;
}

// A bit a row of the findings, set for those listed while the hidden layers' findings are not:
// those of a line that is not a hidden sphere, and of a pair not both hidden. Empty when every
// finding is listed.
std::vector<bool> listedFindings(const MapData& map, const LayerView& layers);

// What the chosen spheres are: how many of each kind and of each distribution file (by name,
// most first), and for two, how far apart their centres and their surfaces are.
struct ChosenSummary {
    std::size_t count = 0;
    std::array<std::size_t, mapLayerCount> kinds{};
    std::vector<std::pair<std::string, std::size_t>> names;
    std::optional<double> centres;  // of two
    std::optional<double> surfaces; // of two: less than 0 where they overlap
};
ChosenSummary summarizeChosen(const MapData& map, const std::vector<std::size_t>& chosen);

// The box the chosen spheres fill, their radii included; empty for none.
MapBounds boundsOfChosen(const MapData& map, const std::vector<std::size_t>& chosen);

} // namespace talvane
