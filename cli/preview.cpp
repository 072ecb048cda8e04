/*
 * Turns sphere positions into one SVG string with two square panels side by side, X against Y and
 * X against Z. Positions are first kept one by one; the one that exceeds dotLimit makes
 * switchToCells replay them all into two count grids, and later ones go straight there. Whether
 * m_topCells is empty tells both add and render which of the two forms is in use. render changes
 * nothing, so it may be called at any point between additions.
 */
#include "preview.h"

#include "talvane/numbers.h"

#include <algorithm>
#include <cmath>

namespace talvane::cli {

namespace {

// Side of a square panel and the space around it, in SVG units. With 360 and 70 the second panel
// starts at 2 * 70 + 360 + 40 = 540 and the picture is 930 by 494.
constexpr double panel = 360;
constexpr double margin = 70;

// Makes text fit for use between tags. Quotes pass through unchanged, so the result does not
// belong inside an attribute value.
std::string escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Rounds to a tenth of an SVG unit, which keeps thousands of coordinates short: 12.345 becomes
// 12.3.
std::string num(double v) {
    return numberText(std::round(v * 10) / 10);
}

// One panel and its scale. The extents are the magnitudes at the panel's edges and must not be
// zero, since px and py divide by them.
struct View {
    std::string name;
    double left;
    double horizontalExtent;
    double verticalExtent;
    std::string horizontalAxis;
    std::string verticalAxis;

    // Zero falls on the middle and plus or minus the extent on the edges: with left at 70, half
    // the extent gives 70 + 180 + 90 = 340.
    double px(double x) const { return left + panel / 2 + x / horizontalExtent * panel / 2; }
    // Subtracts because SVG's y grows downwards while the axis grows upwards.
    double py(double y) const { return margin + panel / 2 - y / verticalExtent * panel / 2; }

    void frame(std::string& svg) const {
        svg += "<g class=\"frame\"><rect x=\"" + num(left) + "\" y=\"" + num(margin) +
               "\" width=\"" + num(panel) + "\" height=\"" + num(panel) +
               "\" fill=\"#050a1a\" stroke=\"#5a8fd8\"/>\n";
        svg += "<line x1=\"" + num(px(0)) + "\" y1=\"" + num(margin) + "\" x2=\"" + num(px(0)) +
               "\" y2=\"" + num(margin + panel) + "\" stroke=\"#2a3f66\"/>\n";
        svg += "<line x1=\"" + num(left) + "\" y1=\"" + num(py(0)) + "\" x2=\"" +
               num(left + panel) + "\" y2=\"" + num(py(0)) + "\" stroke=\"#2a3f66\"/></g>\n";
        svg += "<text x=\"" + num(left + panel / 2) + "\" y=\"" + num(margin - 10) +
               "\" text-anchor=\"middle\">" + name + "</text>\n";
        // Labels both ends and the middle of each axis. They use numberText directly, so an extent
        // is not rounded to a tenth as the coordinates are.
        for (const double t : {-1.0, 0.0, 1.0}) {
            svg += "<text class=\"tick\" x=\"" + num(px(t * horizontalExtent)) + "\" y=\"" +
                   num(margin + panel + 16) + "\" text-anchor=\"middle\">" +
                   numberText(t * horizontalExtent) + "</text>\n";
            svg += "<text class=\"tick\" x=\"" + num(left - 6) + "\" y=\"" +
                   num(py(t * verticalExtent) + 4) + "\" text-anchor=\"end\">" +
                   numberText(t * verticalExtent) + "</text>\n";
        }
        svg += "<text x=\"" + num(left + panel / 2) + "\" y=\"" + num(margin + panel + 34) +
               "\" text-anchor=\"middle\">" + horizontalAxis + "</text>\n";
        svg += "<text x=\"" + num(left - 50) + "\" y=\"" + num(margin + panel / 2) +
               "\" text-anchor=\"middle\">" + verticalAxis + "</text>\n";
    }
};

// Maps -extent to cell 0, zero to 45 and +extent to 90, which the clamp brings back to the last
// cell, 89. Values beyond the extent land in the edge cells too. Clamping comes before the
// conversion because a negative double has no defined unsigned value.
std::size_t cellOf(double value, double extent) {
    const double share = (value / extent + 1) / 2;
    const double cell = std::floor(share * PreviewPicture::cellsPerSide);
    return static_cast<std::size_t>(std::clamp(cell, 0.0, PreviewPicture::cellsPerSide - 1.0));
}

// How many of an axis's possible coordinates fall into each cell: the draws land on a lattice
// that rarely divides evenly into cells, and a cell holding three lattice values would otherwise
// look half as crowded again as one holding two.
std::vector<double> latticeShare(double cellExtent, double latticeExtent, double step) {
    std::vector<double> values(PreviewPicture::cellsPerSide, 0.0);
    // Starts at one step, not at zero, because a band's magnitudes begin there; each is counted
    // with both signs. The step must be above zero for the loop to end.
    for (double m = step; m <= latticeExtent; m += step) {
        ++values[cellOf(m, cellExtent)];
        ++values[cellOf(-m, cellExtent)];
    }
    // The floor of one also keeps drawCells from dividing by zero.
    for (double& v : values) {
        v = std::max(v, 1.0); // a flat Z outside the band lands where no lattice value does
    }
    return values;
}

// The cells of one view, brighter where more spheres fell for the room the lattice gives them.
void drawCells(std::string& svg, const View& view, const std::vector<std::uint32_t>& cells,
               const std::vector<double>& columns, const std::vector<double>& rows,
               const std::string& colour) {
    constexpr std::size_t side = PreviewPicture::cellsPerSide;
    const double size = panel / side;
    std::vector<double> density(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // A cell covers its column's share times its row's share of lattice points: 12 spheres
        // over 3 * 2 points are as dense as 8 over 2 * 2, both 2.
        density[i] = cells[i] / (columns[i % side] * rows[i / side]);
    }
    // Above zero, since the grids exist only once more than dotLimit spheres have been counted
    // into them.
    const double most = *std::max_element(density.begin(), density.end());
    for (std::size_t row = 0; row < side; ++row) {
        for (std::size_t column = 0; column < side; ++column) {
            const std::size_t i = row * side + column;
            if (cells[i] == 0) {
                continue;
            }
            // Even the sparsest occupied cell stays visible at just over 0.1; half the highest
            // density gives 0.55, the highest 1.
            const double opacity = 0.1 + 0.9 * density[i] / most;
            // Row 0 holds the lowest values, drawn at the bottom of the panel.
            svg += "<rect x=\"" + num(view.left + column * size) + "\" y=\"" +
                   num(margin + panel - (row + 1) * size) + "\" width=\"" + num(size) +
                   "\" height=\"" + num(size) + "\" fill=\"" + colour + "\" fill-opacity=\"" +
                   numberText(std::round(opacity * 100) / 100) + "\"/>\n";
        }
    }
}

} // namespace

PreviewPicture::PreviewPicture(DistanceBand band)
    : m_extent(bandExtent(band)), m_zExtent(m_extent.z) {}

void PreviewPicture::add(const SpherePosition& at) {
    ++m_count;
    if (m_topCells.empty()) {
        m_dots.push_back(at);
        if (m_dots.size() > dotLimit) {
            switchToCells();
        }
        return;
    }
    // Row times cellsPerSide plus column, the same order in which drawCells reads the cells back.
    ++m_topCells[cellOf(at.y, m_extent.xy) * cellsPerSide + cellOf(at.x, m_extent.xy)];
    ++m_sideCells[cellOf(at.z, m_zExtent) * cellsPerSide + cellOf(at.x, m_extent.xy)];
}

void PreviewPicture::switchToCells() {
    // The Z scale has to be settled before any cell is counted, because a cell's row depends on it
    // and counts cannot be moved afterwards.
    for (const auto& s : m_dots) {
        m_zExtent = std::max(m_zExtent, std::fabs(s.z)); // a flat Z may lie outside the band's
    }
    // Filling the grids makes them non-empty, which sends the add calls below to the cells instead
    // of back into m_dots.
    m_topCells.assign(cellsPerSide * cellsPerSide, 0);
    m_sideCells.assign(cellsPerSide * cellsPerSide, 0);
    std::vector<SpherePosition> dots;
    // Leaves m_dots empty and releases its memory when this function returns.
    dots.swap(m_dots);
    // add counts every replayed sphere again, so 20,001 drops to 0 here and climbs back to 20,001.
    m_count -= dots.size();
    for (const auto& s : dots) {
        add(s);
    }
}

std::string PreviewPicture::render(std::string_view title) const {
    // A local copy, widened by the dots still held. In cell form there are none, so the axis keeps
    // the very scale the cells were filled with.
    double z = m_zExtent;
    for (const auto& s : m_dots) {
        z = std::max(z, std::fabs(s.z)); // a flat Z may lie outside the band's Z range
    }
    const View top{"Top view", margin, m_extent.xy, m_extent.xy, "X", "Y"};
    const View side{"Side view", 2 * margin + panel + 40, m_extent.xy, z, "X", "Z"};

    const double width = side.left + panel + 30;
    const double height = margin + panel + 64;
    std::string svg =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
        num(width) + "\" height=\"" + num(height) + "\" viewBox=\"0 0 " + num(width) + " " +
        num(height) +
        "\" font-family=\"sans-serif\" font-size=\"12\">\n"
        "<title>" +
        escaped(title) + "</title>\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n" +
        "<text x=\"" + num(width / 2) + "\" y=\"24\" text-anchor=\"middle\" font-size=\"16\">" +
        escaped(title) + "</text>\n";
    for (const View* view : {&top, &side}) {
        view->frame(svg);
    }
    if (!m_topCells.empty()) {
        svg += "<text x=\"" + num(width / 2) + "\" y=\"" + num(height - 4) +
               "\" text-anchor=\"middle\">Too many spheres for a dot each: the brighter a cell, "
               "the more spheres fell into it.</text>\n";
        svg += "<g class=\"top cells\">\n";
        // Both axes of the top view and the columns of the side view share one lattice, so this is
        // reckoned once.
        const auto xy = latticeShare(m_extent.xy, m_extent.xy, m_extent.xyStep);
        drawCells(svg, top, m_topCells, xy, xy, "#ffd27f");
        svg += "</g>\n<g class=\"side cells\">\n";
        // The cells span m_zExtent but the lattice only the band's Z, so rows beyond the band
        // count as one value each.
        drawCells(svg, side, m_sideCells, xy, latticeShare(m_zExtent, m_extent.z, m_extent.zStep),
                  "#9fd0ff");
        svg += "</g>\n</svg>\n";
        return svg;
    }
    svg += "<g class=\"top\" fill=\"#ffd27f\">\n";
    for (const auto& s : m_dots) {
        svg +=
            "<circle cx=\"" + num(top.px(s.x)) + "\" cy=\"" + num(top.py(s.y)) + "\" r=\"2\"/>\n";
    }
    svg += "</g>\n<g class=\"side\" fill=\"#9fd0ff\">\n";
    for (const auto& s : m_dots) {
        svg +=
            "<circle cx=\"" + num(side.px(s.x)) + "\" cy=\"" + num(side.py(s.z)) + "\" r=\"2\"/>\n";
    }
    svg += "</g>\n</svg>\n";
    return svg;
}

} // namespace talvane::cli
