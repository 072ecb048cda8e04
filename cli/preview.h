#pragma once

#include "talvane/generator.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talvane::cli {

// An SVG picture of where the spheres of a run landed: a top view (X against Y) and a side view
// (X against Z), the band's extent drawn as a frame, axes marked in the game's units.
// Spheres arrive one at a time; up to dotLimit of them are drawn as a dot each, beyond that the
// picture shows how many fell into each cell of a grid, so that memory and the picture's size
// stay bounded however many spheres a run makes.
class PreviewPicture {
public:
    static constexpr std::size_t dotLimit = 20'000;
    static constexpr int cellsPerSide = 90;

    explicit PreviewPicture(DistanceBand band);

    void add(const SpherePosition& at);
    std::size_t count() const { return m_count; }
    std::string render(std::string_view title) const;

private:
    void switchToCells();

    BandExtent m_extent;
    double m_zExtent;
    std::size_t m_count = 0;
    std::vector<SpherePosition> m_dots;
    std::vector<std::uint32_t> m_topCells;
    std::vector<std::uint32_t> m_sideCells;
};

} // namespace talvane::cli
