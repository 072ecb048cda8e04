#include "talvane/svg_picture.h"

#include "talvane/map_layout.h"
#include "talvane/numbers.h"
#include "talvane/wording.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>

namespace talvane {

namespace {

constexpr double panel = 360;
constexpr double left = 90;
constexpr double top = 86;
constexpr double gap = 110;
constexpr double sideLeft = left + panel + gap;
constexpr double width = sideLeft + panel + 40;
constexpr double height = top + panel + 100;
// Radii in pixels: a sphere is drawn at least two pixels across, and a new one too small for
// that, over an existing map, larger still.
constexpr double minRadius = 1;
constexpr double markedRadius = 2;

const LookStyle& layerStyle(std::size_t layer) {
    return styleOf(lookOf(static_cast<MapLayer>(layer)));
}

std::string num(double v) {
    return numberText(std::round(v * 10) / 10);
}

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
        case '"':
            out += "&quot;";
            break;
        default:
            // Control characters are not allowed in XML; a file name may hold them.
            out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
        }
    }
    return out;
}

// 1, 2 or 5 times a power of ten, so that four to ten ticks fit the span.
double tickStep(double span) {
    return niceStep(span / 5);
}

// An axis shows no more ticks than this, whatever its numbers.
constexpr int maxTicks = 12;

// Beyond 2^53 doubles no longer hold every whole unit, and millions with two decimals cannot
// tell ticks apart: there a label is shown only where it says something new (see drawFrame).
bool farOut(double value) {
    return std::fabs(value) >= 0x1p53;
}

// The value rounded to this many significant digits, written as every number is: 2e+21, not
// 2.0e+21. A rounding beyond the largest double keeps the rounded digits as they are.
std::string roundedText(double value, int digits) {
    char text[40];
    std::snprintf(text, sizeof text, "%.*e", digits - 1, value);
    const auto rounded = parseNumber(text);
    return rounded ? numberText(*rounded) : text;
}

// Where numbers take an exponent, a tick has the digits that tell it from its neighbours a
// step away, but no more than fit beside the panel.
std::string tickLabel(double value, double step) {
    if (std::fabs(value) < plainNumberLimit) {
        return readableNumber(value);
    }
    return roundedText(value, significantDigits(value, step, 6));
}

} // namespace

// Where a view puts its two axes: frame units (game units divided by unit) to pixels, the frame
// centred in the panel.
struct SvgProjection {
    double left, hMin, hMax, vMin, vMax, hScale, vScale, unit;

    double px(double h) const {
        return left + (panel - (hMax - hMin) * hScale) / 2 + (h - hMin) * hScale;
    }
    double py(double v) const {
        return top + panel - (panel - (vMax - vMin) * vScale) / 2 - (v - vMin) * vScale;
    }
};

namespace {

// Each view's class in the SVG and the clip that keeps its drawing inside its panel.
constexpr const char* viewClasses[] = {"top", "side"};
constexpr const char* viewClips[] = {"topClip", "sideClip"};

void drawPanel(std::string& svg, const SvgProjection& p, const ViewNames& names, const char* clip) {
    svg += "<clipPath id=\"" + std::string(clip) + "\"><rect x=\"" + num(p.left) + "\" y=\"" +
           num(top) + "\" width=\"" + num(panel) + "\" height=\"" + num(panel) +
           "\"/></clipPath>\n";
    svg += "<rect class=\"panel\" x=\"" + num(p.left) + "\" y=\"" + num(top) + "\" width=\"" +
           num(panel) + "\" height=\"" + num(panel) + "\" fill=\"" + mapPalette::background.hex() +
           "\" stroke=\"#5a8fd8\"/>\n";
    svg += "<text x=\"" + num(p.left + panel / 2) + "\" y=\"" + num(top - 10) +
           "\" text-anchor=\"middle\" font-weight=\"bold\">" + names.name + "</text>\n";
}

void drawAxisNames(std::string& svg, const SvgProjection& p, const ViewNames& names) {
    svg += "<text x=\"" + num(p.left + panel / 2) + "\" y=\"" + num(top + panel + 36) +
           "\" text-anchor=\"middle\">" + names.across + "</text>\n";
    svg += "<text x=\"" + num(p.left - 70) + "\" y=\"" + num(top + panel / 2) +
           "\" text-anchor=\"middle\">" + names.up + "</text>\n";
}

void drawFrame(std::string& svg, const SvgProjection& p, const ViewNames& names, const char* clip) {
    drawPanel(svg, p, names, clip);
    svg += "<g class=\"ticks\" stroke=\"#2a3f66\">\n";
    const double hStep = tickStep(p.hMax - p.hMin);
    std::string labels;
    // Far out, neighbouring ticks may read alike, or their long labels run into one another: a
    // label there only where it says something new and has room.
    std::string shown;
    double shownAt = -std::numeric_limits<double>::infinity();
    // across: labels side by side, about 7 pixels a character; else one above another.
    const auto skipped = [&](double value, double step, double at, bool across) {
        if (!farOut(value)) {
            return false;
        }
        const std::string text = tickLabel(value, step);
        const double room = across ? 3.5 * static_cast<double>(text.size() + shown.size()) + 8 : 16;
        if (text == shown || std::fabs(at - shownAt) < room) {
            return true;
        }
        shown = text;
        shownAt = at;
        return false;
    };
    for (const double h : ticksOf(p.hMin, p.hMax, hStep, maxTicks)) {
        if (!std::isfinite(h * p.unit)) {
            continue; // beyond the largest double, in a frame kept in fours
        }
        svg += "<line x1=\"" + num(p.px(h)) + "\" y1=\"" + num(top) + "\" x2=\"" + num(p.px(h)) +
               "\" y2=\"" + num(top + panel) + "\"/>\n";
        if (skipped(h * p.unit, hStep * p.unit, p.px(h), true)) {
            continue;
        }
        labels += "<text x=\"" + num(p.px(h)) + "\" y=\"" + num(top + panel + 16) +
                  "\" text-anchor=\"middle\">" + tickLabel(h * p.unit, hStep * p.unit) +
                  "</text>\n";
    }
    const double vStep = tickStep(p.vMax - p.vMin);
    shown.clear();
    shownAt = -std::numeric_limits<double>::infinity();
    for (const double v : ticksOf(p.vMin, p.vMax, vStep, maxTicks)) {
        if (!std::isfinite(v * p.unit)) {
            continue; // beyond the largest double, in a frame kept in fours
        }
        svg += "<line x1=\"" + num(p.left) + "\" y1=\"" + num(p.py(v)) + "\" x2=\"" +
               num(p.left + panel) + "\" y2=\"" + num(p.py(v)) + "\"/>\n";
        if (skipped(v * p.unit, vStep * p.unit, p.py(v), false)) {
            continue;
        }
        labels += "<text x=\"" + num(p.left - 6) + "\" y=\"" + num(p.py(v) + 4) +
                  "\" text-anchor=\"end\">" + tickLabel(v * p.unit, vStep * p.unit) + "</text>\n";
    }
    svg += "</g>\n" + labels;
    drawAxisNames(svg, p, names);
}

bool drawCentre(std::string& svg, const SvgProjection& p) {
    if (p.hMin > 0 || p.hMax < 0 || p.vMin > 0 || p.vMax < 0) {
        return false;
    }
    const double x = p.px(0);
    const double y = p.py(0);
    svg += "<g class=\"centre\" stroke=\"#ff6b6b\" stroke-width=\"1.5\"><line x1=\"" + num(x - 7) +
           "\" y1=\"" + num(y) + "\" x2=\"" + num(x + 7) + "\" y2=\"" + num(y) + "\"/><line x1=\"" +
           num(x) + "\" y1=\"" + num(y - 7) + "\" x2=\"" + num(x) + "\" y2=\"" + num(y + 7) +
           "\"/></g>\n";
    return true;
}

} // namespace

namespace {

// The frame's room around one axis's range: a little beyond the outermost spheres, some span
// even for one point, and at least a few steps of the doubles there.
std::pair<double, double> padded(double low, double high) {
    double pad = std::max((high - low) * 0.03, 1.0);
    if (low - pad == low || high + pad == high) {
        const double far = std::max(std::fabs(low), std::fabs(high));
        pad = std::max(pad, 4 * (far - std::nextafter(far, 0.0)));
    }
    return {low - pad, high + pad};
}

} // namespace

int SvgPicture::Axis::cellOf(double v) const {
    const double index = std::floor((v - origin) / cell) - first;
    return static_cast<int>(std::clamp(index, 0.0, static_cast<double>(cells - 1)));
}

SvgPicture::SvgPicture(const MapBounds& frame) : m_frame(frame) {
    if (m_frame.empty) {
        m_frame.include(0, 0, 0, 1);
    }
    constexpr double largest = std::numeric_limits<double>::max();
    std::array<std::pair<double, double>, 3> ranges{
        {{m_frame.minX, m_frame.maxX}, {m_frame.minY, m_frame.maxY}, {m_frame.minZ, m_frame.maxZ}}};
    for (auto& [low, high] : ranges) {
        low = std::clamp(low, -largest, largest);
        high = std::clamp(high, -largest, largest);
    }
    // A frame wider than the largest double is kept in units of four game units, exactly.
    for (const auto& [low, high] : ranges) {
        const auto [min, max] = padded(low, high);
        if (!std::isfinite(max - min)) {
            m_unit = 4;
        }
    }
    for (std::size_t i = 0; i < 3; ++i) {
        const auto [min, max] = padded(ranges[i].first / m_unit, ranges[i].second / m_unit);
        Axis& a = m_axes[i];
        a.min = min;
        a.max = max;
        a.cell = (a.max - a.min) / cellsAcross;
        const double step = m_frame.latticeStep[i] / m_unit;
        a.origin = a.min;
        if (step > 0 && std::isfinite(step)) {
            const double cell = std::max(step, std::ceil(a.cell / step) * step);
            const double origin = m_frame.latticeOrigin[i] / m_unit;
            // Far from the lattice's origin, its cells cannot be counted: plain cells then.
            if (std::fabs(std::floor((a.min - origin) / cell)) < 1e9) {
                a.cell = cell;
                a.origin = origin;
            }
        }
        a.first = static_cast<int>(std::floor((a.min - a.origin) / a.cell));
        a.cells = static_cast<int>(std::floor((a.max - a.origin) / a.cell)) - a.first + 1;
        a.cells = std::clamp(a.cells, 1, 2 * cellsAcross);
    }
}

std::size_t SvgPicture::total() const {
    return std::accumulate(m_counts.begin(), m_counts.end(), std::size_t{0});
}

void SvgPicture::add(const MapSphere& sphere) {
    if (!std::isfinite(sphere.x) || !std::isfinite(sphere.y) || !std::isfinite(sphere.z)) {
        return;
    }
    ++m_counts[static_cast<std::size_t>(sphere.layer)];
    if (m_cells) {
        addToCells(sphere);
        return;
    }
    m_spheres.push_back(sphere);
    if (m_spheres.size() > circleLimit) {
        switchToCells();
    }
}

void SvgPicture::switchToCells() {
    for (auto& views : m_grids) {
        views[0] = Grid{&m_axes[0], &m_axes[1], {}};
        views[1] = Grid{&m_axes[0], &m_axes[2], {}};
        for (Grid& g : views) {
            g.counts.assign(static_cast<std::size_t>(g.across->cells * g.up->cells), 0);
        }
    }
    m_cells = true;
    for (const MapSphere& s : m_spheres) {
        addToCells(s);
    }
    std::vector<MapSphere>().swap(m_spheres);
}

void SvgPicture::addToCells(const MapSphere& s) {
    auto& views = m_grids[static_cast<std::size_t>(s.layer)];
    const double up[2] = {s.y, s.z};
    for (std::size_t v = 0; v < 2; ++v) {
        Grid& g = views[v];
        const int column = g.across->cellOf(s.x / m_unit);
        const int row = g.up->cellOf(up[v] / m_unit);
        ++g.counts[static_cast<std::size_t>(row * g.across->cells + column)];
    }
}

namespace {

// The SVG's start: its size, its title for a viewer's tab and the same title written above the
// views.
std::string svgHead(std::string_view title) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
           num(width) + "\" height=\"" + num(height) + "\" viewBox=\"0 0 " + num(width) + " " +
           num(height) + "\" font-family=\"sans-serif\" font-size=\"12\">\n<title>" +
           escaped(title) + "</title>\n<rect width=\"100%\" height=\"100%\" " +
           "fill=\"white\"/>\n<text x=\"" + num(width / 2) +
           "\" y=\"26\" text-anchor=\"middle\" font-size=\"16\">" + escaped(title) + "</text>\n";
}

// What the picture says under its title: that spheres became cells, and how the side view's Z
// is drawn against X where it is not to X's scale (ratio: Z's pixels per unit over X's).
std::string notesOf(bool cells, double ratio) {
    constexpr double largest = std::numeric_limits<double>::max();
    std::string notes;
    if (cells) {
        notes = "More spheres than can be drawn one by one: each cell is brighter the more "
                "spheres it holds.";
    }
    if (std::fabs(ratio - 1) > 0.01) {
        const double times = std::min(ratio > 1 ? ratio : 1 / ratio, largest);
        const std::string factor = times < plainNumberLimit
                                       ? numberText(std::round(times * 10) / 10)
                                       : roundedText(times, 3);
        notes += std::string(notes.empty() ? "" : " ") + sideScaleNote(factor, ratio > 1);
    }
    return notes;
}

} // namespace

void SvgPicture::drawCells(std::string& svg, const SvgProjection& p, std::size_t view,
                           std::size_t layer) const {
    const Grid& g = m_grids[layer][view];
    const std::uint32_t most = *std::max_element(g.counts.begin(), g.counts.end());
    for (int row = 0; row < g.up->cells; ++row) {
        for (int column = 0; column < g.across->cells; ++column) {
            const std::uint32_t n =
                g.counts[static_cast<std::size_t>(row * g.across->cells + column)];
            if (n == 0) {
                continue;
            }
            const double h0 = g.across->origin + (g.across->first + column) * g.across->cell;
            const double v0 = g.up->origin + (g.up->first + row) * g.up->cell;
            const double x = p.px(h0);
            const double y = p.py(v0 + g.up->cell);
            svg += "<rect x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" +
                   num(p.px(h0 + g.across->cell) - x) + "\" height=\"" + num(p.py(v0) - y) +
                   "\" fill-opacity=\"" +
                   numberText(std::round((0.15 + 0.85 * n / most) * 100) / 100) + "\"/>\n";
        }
    }
}

void SvgPicture::drawCircles(std::string& svg, const SvgProjection& p, std::size_t view,
                             std::size_t layer) const {
    // Over a map already there, a new sphere too small to tell from the old ones is marked:
    // larger than the old, and ringed.
    const bool marked = layer != static_cast<std::size_t>(MapLayer::Existing) &&
                        m_counts[static_cast<std::size_t>(MapLayer::Existing)] > 0;
    for (const MapSphere& s : m_spheres) {
        if (static_cast<std::size_t>(s.layer) != layer) {
            continue;
        }
        const double scaled = std::fabs(s.radius) / m_unit * p.hScale;
        const double up = (view == 0 ? s.y : s.z) / m_unit;
        // Round at the X scale in the side view too: stretched with its Z, a sphere would be a
        // streak that hides its neighbours.
        const std::string at =
            "<circle cx=\"" + num(p.px(s.x / m_unit)) + "\" cy=\"" + num(p.py(up)) + "\" r=\"";
        if (scaled >= minRadius) {
            svg += at + num(scaled) + "\"/>\n";
        } else if (marked) {
            svg += at + num(markedRadius) + "\" stroke=\"#ffffff\" stroke-width=\"0.6\"/>\n";
        } else {
            // At least two pixels across, so that small spheres stay visible.
            svg += at + num(minRadius) + "\"/>\n";
        }
    }
}

void SvgPicture::drawOutline(std::string& svg, const SvgProjection& p, std::size_t view) const {
    const auto& paths = view == 0 ? m_outline.top : m_outline.side;
    if (paths.empty()) {
        return;
    }
    svg += std::string("<g class=\"") + viewClasses[view] +
           " outline\" fill=\"none\" stroke=\"#e8e8e8\" stroke-width=\"1.2\" "
           "stroke-dasharray=\"5 4\" clip-path=\"url(#" +
           viewClips[view] + ")\">\n";
    for (const OutlinePath& path : paths) {
        svg += std::string(path.closed ? "<polygon" : "<polyline") + " points=\"";
        for (std::size_t i = 0; i < path.points.size(); ++i) {
            if (i > 0) {
                svg += ' ';
            }
            svg += num(p.px(path.points[i][0] / m_unit));
            svg += ',';
            svg += num(p.py(path.points[i][1] / m_unit));
        }
        svg += "\"/>\n";
    }
    svg += "</g>\n";
}

bool SvgPicture::drawView(std::string& svg, const SvgProjection& p, std::size_t view) const {
    for (std::size_t layer = 0; layer < mapLayerCount; ++layer) {
        if (m_counts[layer] == 0) {
            continue;
        }
        const LookStyle& style = layerStyle(layer);
        svg += std::string("<g class=\"") + viewClasses[view] + " " + style.name +
               (m_cells ? " cells" : "") + "\" fill=\"" + style.colour.hex() +
               "\" clip-path=\"url(#" + viewClips[view] + ")\"" +
               (m_cells ? "" : " fill-opacity=\"0.75\"") + ">\n";
        if (m_cells) {
            drawCells(svg, p, view, layer);
        } else {
            drawCircles(svg, p, view, layer);
        }
        svg += "</g>\n";
    }
    drawOutline(svg, p, view);
    return drawCentre(svg, p);
}

void SvgPicture::drawLegend(std::string& svg, bool centreShown) const {
    double x = left;
    const double legendY = top + panel + 70;
    svg += "<g class=\"legend\">\n";
    for (std::size_t layer = 0; layer < mapLayerCount; ++layer) {
        if (m_counts[layer] == 0) {
            continue;
        }
        const std::string text =
            groupedDigits(static_cast<double>(m_counts[layer])) + " " + layerStyle(layer).counted;
        svg += "<rect x=\"" + num(x) + "\" y=\"" + num(legendY - 10) +
               "\" width=\"12\" height=\"12\" fill=\"" + layerStyle(layer).colour.hex() +
               "\" stroke=\"#333\"/><text x=\"" + num(x + 18) + "\" y=\"" + num(legendY) + "\">" +
               text + "</text>\n";
        x += 40 + 7.0 * static_cast<double>(text.size());
    }
    if (centreShown) {
        svg += "<g stroke=\"#ff6b6b\" stroke-width=\"1.5\"><line x1=\"" + num(x) + "\" y1=\"" +
               num(legendY - 4) + "\" x2=\"" + num(x + 12) + "\" y2=\"" + num(legendY - 4) +
               "\"/><line x1=\"" + num(x + 6) + "\" y1=\"" + num(legendY - 10) + "\" x2=\"" +
               num(x + 6) + "\" y2=\"" + num(legendY + 2) + "\"/></g><text x=\"" + num(x + 18) +
               "\" y=\"" + num(legendY) + "\">the map's centre</text>\n";
    }
    svg += "</g>\n";
}

std::string SvgPicture::render(std::string_view title) const {
    const Axis& ax = m_axes[0];
    const Axis& ay = m_axes[1];
    const Axis& az = m_axes[2];
    const double scale = panel / std::max(ax.max - ax.min, ay.max - ay.min);
    const SvgProjection topView{left, ax.min, ax.max, ay.min, ay.max, scale, scale, m_unit};
    const double zScale = panel / (az.max - az.min);
    const SvgProjection sideView{sideLeft, ax.min, ax.max, az.min, az.max, scale, zScale, m_unit};

    std::string svg = svgHead(title);
    if (const std::string notes = notesOf(m_cells, zScale / scale); !notes.empty()) {
        svg += "<text class=\"note\" x=\"" + num(width / 2) +
               "\" y=\"48\" text-anchor=\"middle\">" + escaped(notes) + "</text>\n";
    }
    drawFrame(svg, topView, namesOf(PictureView::Top), viewClips[0]);
    drawFrame(svg, sideView, namesOf(PictureView::Side), viewClips[1]);
    bool centreShown = drawView(svg, topView, 0);
    centreShown = drawView(svg, sideView, 1) || centreShown;
    drawLegend(svg, centreShown);
    svg += "</svg>\n";
    return svg;
}

} // namespace talvane
