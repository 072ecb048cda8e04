#include "preview.h"

#include "talvane/numbers.h"

#include <algorithm>
#include <cmath>

namespace talvane::cli {

namespace {

constexpr double panel = 360;
constexpr double margin = 70;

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

std::string num(double v) {
    return numberText(std::round(v * 10) / 10);
}

struct View {
    std::string name;
    double left;
    double horizontalExtent;
    double verticalExtent;
    std::string horizontalAxis;
    std::string verticalAxis;

    double px(double x) const { return left + panel / 2 + x / horizontalExtent * panel / 2; }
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

} // namespace

std::string renderPreview(std::string_view title, DistanceBand band,
                          const std::vector<SpherePosition>& spheres) {
    const auto [xy, bandZ] = bandExtent(band);
    double z = bandZ;
    for (const auto& s : spheres) {
        z = std::max(z, std::fabs(s.z)); // a flat Z may lie outside the band's Z range
    }
    const View top{"Top view", margin, xy, xy, "X", "Y"};
    const View side{"Side view", 2 * margin + panel + 40, xy, z, "X", "Z"};

    const double width = side.left + panel + 30;
    const double height = margin + panel + 50;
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
    svg += "<g class=\"top\" fill=\"#ffd27f\">\n";
    for (const auto& s : spheres) {
        svg +=
            "<circle cx=\"" + num(top.px(s.x)) + "\" cy=\"" + num(top.py(s.y)) + "\" r=\"2\"/>\n";
    }
    svg += "</g>\n<g class=\"side\" fill=\"#9fd0ff\">\n";
    for (const auto& s : spheres) {
        svg +=
            "<circle cx=\"" + num(side.px(s.x)) + "\" cy=\"" + num(side.py(s.z)) + "\" r=\"2\"/>\n";
    }
    svg += "</g>\n</svg>\n";
    return svg;
}

} // namespace talvane::cli
