/*
 * Applies the user's hidden and locked marks to a map, and sums up its spheres by kind and by
 * name. LayerSettings keeps marks by kind and by name, free of any map; LayerView turns them into
 * flags indexed as one map's kinds and names are, so drawing and listing needn't look up strings
 * for each sphere. drawnSpheres and listedFindings build on that view, while the counting
 * functions go by the map alone.
 */
#include "talvane/map_layers.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace talvane {

void LayerSettings::setKind(MapLayer kind, Flag flag, bool on) {
    std::uint8_t& flags = m_kinds[static_cast<std::size_t>(kind)];
    flags = on ? flags | flag : flags & ~flag;
}

bool LayerSettings::nameHas(const std::string& name, Flag flag) const {
    // A name's marks live in two sets, and whatever isn't Hidden is taken as Locked, so pass one
    // flag at a time, not a combination.
    return (flag == Hidden ? m_hidden : m_locked).count(name) > 0;
}

void LayerSettings::setName(const std::string& name, Flag flag, bool on) {
    std::set<std::string>& names = flag == Hidden ? m_hidden : m_locked;
    if (on) {
        names.insert(name);
    } else {
        names.erase(name);
    }
}

bool LayerSettings::anyHidden() const {
    return !m_hidden.empty() || std::any_of(m_kinds.begin(), m_kinds.end(),
                                            [](std::uint8_t f) { return (f & Hidden) != 0; });
}

bool LayerSettings::any() const {
    return !m_hidden.empty() || !m_locked.empty() ||
           std::any_of(m_kinds.begin(), m_kinds.end(), [](std::uint8_t f) { return f != 0; });
}

// Takes a snapshot: later changes to the settings don't show until a new view is made. The map is
// held by pointer and must outlive the view.
LayerView::LayerView(const MapData& map, const LayerSettings& settings) : m_map(&map) {
    for (std::size_t k = 0; k < mapLayerCount; ++k) {
        const auto kind = static_cast<MapLayer>(k);
        m_kinds[k] = static_cast<std::uint8_t>(
            (settings.kindHas(kind, LayerSettings::Hidden) ? LayerSettings::Hidden : 0) |
            (settings.kindHas(kind, LayerSettings::Locked) ? LayerSettings::Locked : 0));
    }
    const std::vector<std::string>& names = map.distributions->names();
    m_names.assign(names.size(), 0);
    for (std::size_t n = 0; n < names.size(); ++n) {
        m_names[n] = static_cast<std::uint8_t>(
            (settings.nameHas(names[n], LayerSettings::Hidden) ? LayerSettings::Hidden : 0) |
            (settings.nameHas(names[n], LayerSettings::Locked) ? LayerSettings::Locked : 0));
    }
    // Gathers the flags of this map's kinds and names only. A hidden name that the map doesn't
    // have makes the settings' anyHidden() true, but not the view's.
    std::uint8_t all = 0;
    for (const std::uint8_t f : m_kinds) {
        all |= f;
    }
    for (const std::uint8_t f : m_names) {
        all |= f;
    }
    m_any = all != 0;
    m_anyHidden = (all & LayerSettings::Hidden) != 0;
}

LayerCounts countLayers(const MapData& map) {
    LayerCounts counts;
    const SphereDistributions& table = *map.distributions;
    counts.names.assign(table.names().size(), 0);
    for (std::size_t i = 0; i < map.spheres.size(); ++i) {
        ++counts.kinds[static_cast<std::size_t>(map.spheres[i].layer)];
        const std::uint16_t name = table.of(i);
        if (name < counts.names.size()) {
            ++counts.names[name];
        }
    }
    return counts;
}

// One bit for each sphere, 64 to a word: sphere 70 is bit 6 of word 1. An empty result means that
// nothing is left out, not that nothing is drawn; callers must tell the two apart.
std::vector<std::uint64_t> drawnSpheres(const MapData& map, const LayerView& layers,
                                        const std::optional<YSlab>& slab) {
    const std::size_t n = map.spheres.size();
    if (!layers.anyHidden() && !slab) {
        return {};
    }
    std::vector<std::uint64_t> drawn((n + 63) / 64, 0);
    for (std::size_t i = 0; i < n; ++i) {
        if (!layers.hidden(i) && (!slab || slab->holds(map.spheres[i].y))) {
            drawn[i >> 6] |= std::uint64_t{1} << (i & 63);
        }
    }
    return drawn;
}

// As with drawnSpheres, empty means no filter. Rows start as listed, so the notes at the end,
// which the loops below don't reach, stay in.
std::vector<bool> listedFindings(const MapData& map, const LayerView& layers) {
    if (!layers.anyHidden()) {
        return {};
    }
    const MapFindings& findings = map.findings;
    std::vector<bool> listed(findings.size(), true);
    const auto hiddenLine = [&](std::uint64_t line) {
        const std::optional<std::size_t> sphere = map.sphereOfLine(line);
        return sphere && layers.hidden(*sphere);
    };
    // A line's own findings, line by line, beside the spheres in the order of their lines.
    const MapFindings::OfLines& of = *findings.ofLines;
    std::size_t row = 0;
    std::size_t sphere = 0;
    for (std::size_t i = 0; i < of.lines.size() && row < of.total; ++i) {
        const std::uint32_t count = of.countAt(i);
        if (count == 0) {
            continue;
        }
        const std::uint64_t line = i + 1;
        // Walks lines and spheres side by side, so the spheres must be in rising order of line. A
        // line without a sphere of its own keeps its findings listed.
        while (sphere < map.spheres.size() && map.spheres[sphere].line < line) {
            ++sphere;
        }
        const bool hidden = sphere < map.spheres.size() && map.spheres[sphere].line == line &&
                            layers.hidden(sphere);
        for (std::uint32_t k = 0; k < count; ++k, ++row) {
            listed[row] = !hidden;
        }
    }
    row = static_cast<std::size_t>(of.total);
    for (const MapFindings::Later& pair : findings.later) {
        // A pair goes only when both its spheres are hidden; with one still in view the finding
        // still matters.
        listed[row++] = !(hiddenLine(pair.line) && hiddenLine(pair.otherLine));
    }
    return listed;
}

// Indices beyond the map are skipped, and an index given twice counts twice. The distances are set
// only when exactly two are counted.
ChosenSummary summarizeChosen(const MapData& map, const std::vector<std::size_t>& chosen) {
    ChosenSummary summary;
    std::unordered_map<std::uint16_t, std::size_t> byName;
    std::array<std::size_t, 2> firstTwo{};
    for (const std::size_t sphere : chosen) {
        if (sphere >= map.spheres.size()) {
            continue;
        }
        if (summary.count < 2) {
            firstTwo[summary.count] = sphere;
        }
        ++summary.count;
        ++summary.kinds[static_cast<std::size_t>(map.spheres[sphere].layer)];
        ++byName[map.distributions->of(sphere)];
    }
    const std::vector<std::string>& names = map.distributions->names();
    for (const auto& [name, count] : byName) {
        if (name < names.size()) {
            summary.names.emplace_back(names[name], count);
        }
    }
    // The hash map gives its names in no fixed order; sorting by falling count, then by name,
    // makes the list the same each time.
    std::sort(summary.names.begin(), summary.names.end(), [](const auto& l, const auto& r) {
        return l.second > r.second || (l.second == r.second && l.first < r.first);
    });
    if (summary.count == 2) {
        const MapSphere& a = map.spheres[firstTwo[0]];
        const MapSphere& b = map.spheres[firstTwo[1]];
        summary.centres = std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
        // Negative when the spheres overlap: centres 5 apart with radii 2 and 4 give -1. A
        // negative radius counts as 0.
        summary.surfaces = *summary.centres - std::max(0.0, a.radius) - std::max(0.0, b.radius);
    }
    return summary;
}

MapBounds boundsOfChosen(const MapData& map, const std::vector<std::size_t>& chosen) {
    MapBounds box;
    for (const std::size_t sphere : chosen) {
        if (sphere < map.spheres.size()) {
            const MapSphere& s = map.spheres[sphere];
            // A radius that is infinite or not a number would spoil the box, so such a sphere
            // counts as a point at its centre, as does one with a negative radius.
            box.include(s.x, s.y, s.z, std::isfinite(s.radius) ? std::max(0.0, s.radius) : 0.0);
        }
    }
    return box;
}

} // namespace talvane
