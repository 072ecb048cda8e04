#include "talvane/map_renderer.h"

#include "talvane/map_data.h"
#include "talvane/map_layout.h"

#include <QImage>
#include <QLocale>
#include <QObject>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace talvane {

namespace {

// Below this radius in pixels a sphere is a counted dot; above it, a circle.
constexpr double pixelRadius = 1.5;
// What drawing circles may cost a frame, in microseconds of Qt's raster engine on a desktop
// core, estimated before any is drawn so that a picture does not depend on the machine's load:
// with the grid, the density pixels and the search over up to a million spheres, a paint stays
// within 50 ms. A circle costs about 3 us and a pixel of fill 1/150 us; smoothed with an
// outline, 6 us, 1 us a pixel of outline and 1/50 us a pixel of fill (measured with 1,000 to
// 5,000 circles of radius 2 to 100 on a 790x900 picture). Circles beyond the budget, the
// smallest first, are counted as density. A view whose every circle can be smoothed within the
// larger budget is, as it holds few spheres to search.
constexpr double circleBudget = 10'000;
constexpr double smoothBudget = 25'000;
// Circles looked at for the budget, at most: a frame of even the smallest cannot draw more.
constexpr std::size_t maxCircles = 4'000;
// Maps of at least this many spheres are searched on several cores, in at most so many parts.
constexpr std::size_t minSharedSearch = 100'000;
constexpr std::size_t maxSearchParts = 4;
// Below this, in pixels, a float's seven digits place a sphere within a fraction of a pixel.
constexpr double floatExact = 1e6;
// Radii beyond this many pixels are drawn near the view only.
constexpr double hugeRadius = 1e5;
constexpr int maxTicks = 400; // grid lines an axis draws, at most

// What a pixel counts: the spheres of each kind, and of those, how many overlap another. An
// overlap is counted beside its sphere's kind, never instead of it, so that a crowd where a few
// overlap still shows its kinds and its density.
enum Class { AsteroidClass, DustCloudClass, OverlapClass, classCount };

const QColor& colourOf(Class c) {
    switch (c) {
    case AsteroidClass:
        return mapColours::asteroid;
    case DustCloudClass:
        return mapColours::dustCloud;
    default:
        return mapColours::overlap;
    }
}

// The grid's lines under the spheres, or its labels over them.
enum class GridPart { Lines, Labels };

void drawGrid(QPainter& painter, SphereGrid::Plane plane, const ViewTransform& t, GridPart part) {
    const double w = t.size.width();
    const double h = t.size.height();
    const double stepA = niceStep(tickSpacingPixels / t.scaleA);
    const double stepB = niceStep(tickSpacingPixels / t.scaleB);
    const double a0 = t.aAt(0), a1 = t.aAt(w);
    const double b0 = t.bAt(h), b1 = t.bAt(0);
    const QFontMetrics metrics = painter.fontMetrics();
    const int pad = 4;

    const std::vector<double> ticksA = ticksOf(a0, a1, stepA, maxTicks);
    const std::vector<double> ticksB = ticksOf(b0, b1, stepB, maxTicks);

    painter.setRenderHint(QPainter::Antialiasing, false);
    if (part == GridPart::Lines) {
        for (const double a : ticksA) {
            const double x = t.toScreen(a, 0).x();
            painter.setPen(a == 0.0 ? mapColours::axis : mapColours::gridLine);
            painter.drawLine(QPointF(x, 0), QPointF(x, h));
        }
        for (const double b : ticksB) {
            const double y = t.toScreen(0, b).y();
            painter.setPen(b == 0.0 ? mapColours::axis : mapColours::gridLine);
            painter.drawLine(QPointF(0, y), QPointF(w, y));
        }
        return;
    }
    // Labels over the spheres, each on a dark ground; none under the caption or over another.
    const auto label = [&](QPointF at, const QString& text) {
        const QRectF box(at.x() - 2, at.y() - metrics.ascent() - 1,
                         metrics.horizontalAdvance(text) + 4, metrics.height() + 2);
        painter.fillRect(box, mapColours::labelGround);
        painter.setPen(mapColours::label);
        painter.drawText(at, text);
    };
    const double bottomLine = h - pad - metrics.descent();
    const double captionBottom = metrics.height() + 14;
    // Long labels far out would run into one another, and neighbours there may read alike: a
    // label only where it has room and says something new.
    double freeFrom = -std::numeric_limits<double>::infinity();
    QString before;
    for (const double a : ticksA) {
        const double x = t.toScreen(a, 0).x();
        const QString text = axisText(a, stepA);
        const double width = metrics.horizontalAdvance(text);
        if (x + pad + width <= w && x + pad >= freeFrom && text != before) {
            label(QPointF(x + pad, bottomLine), text);
            freeFrom = x + pad + width + 2 * pad;
            before = text;
        }
    }
    for (const double b : ticksB) {
        const double y = t.toScreen(0, b).y() - pad;
        if (y - metrics.ascent() > captionBottom && y < h - metrics.height() - 2 * pad) {
            label(QPointF(pad, y), axisText(b, stepB));
        }
    }
    // The axis names at the ends of the axes, kept inside the picture.
    const ViewNames& names =
        namesOf(plane == SphereGrid::Plane::XY ? PictureView::Top : PictureView::Side);
    const QString across = QString::fromUtf8(names.across) + QStringLiteral(" →");
    const QString up = QString::fromUtf8(names.up) + QStringLiteral(" ↑");
    const QPointF origin = t.toScreen(0, 0);
    painter.drawText(QPointF(w - metrics.horizontalAdvance(across) - pad,
                             std::clamp(origin.y() - pad, captionBottom + metrics.ascent(),
                                        h - metrics.height() - 2 * pad)),
                     across);
    painter.drawText(
        QPointF(std::clamp(origin.x() + pad, pad + 0.0, w - metrics.horizontalAdvance(up) - pad),
                captionBottom + metrics.ascent()),
        up);
}

// A sphere as a view shows it: its centre and radii in pixels.
struct Circle {
    double x, y, rx, ry;
    std::uint32_t kind = AsteroidClass;
    std::uint32_t order = 0; // the sphere's place in the map, to settle ties
    bool overlaps = false;
};

// A circle many views across: the painter's rasteriser loses precision that far out, so only
// the part near the view is drawn, as a polygon. A view inside it is only tinted.
void drawHugeCircle(QPainter& painter, const Circle& c, const QRectF& view) {
    const auto inside = [&](QPointF p) {
        const double dx = (p.x() - c.x) / c.rx, dy = (p.y() - c.y) / c.ry;
        return dx * dx + dy * dy <= 1.0;
    };
    if (inside(view.topLeft()) && inside(view.topRight()) && inside(view.bottomLeft()) &&
        inside(view.bottomRight())) {
        painter.fillRect(view, painter.brush());
        return;
    }
    // The view lies on one side of the centre, within less than half a turn of it as seen from
    // the centre: the arc across those angles, and a margin, is all that can show.
    const QPointF corners[] = {view.topLeft(), view.topRight(), view.bottomRight(),
                               view.bottomLeft()};
    // Angles as the ellipse's parameter, so that a stretched view is one too.
    const QPointF middle = view.center();
    const double towards = std::atan2((middle.y() - c.y) / c.ry, (middle.x() - c.x) / c.rx);
    double from = 0, to = 0;
    for (const QPointF& corner : corners) {
        double angle = std::atan2((corner.y() - c.y) / c.ry, (corner.x() - c.x) / c.rx) - towards;
        angle = std::remainder(angle, 2 * M_PI);
        from = std::min(from, angle);
        to = std::max(to, angle);
    }
    const double margin = (to - from) * 0.05 + 1e-12;
    from -= margin;
    to += margin;
    constexpr int steps = 256;
    QPolygonF arc;
    for (int i = 0; i <= steps; ++i) {
        const double angle = towards + from + (to - from) * i / steps;
        arc << QPointF(c.x + c.rx * std::cos(angle), c.y + c.ry * std::sin(angle));
    }
    // Closed far outside the view, on the centre's side, so that the fill reaches no further.
    const double far = 4 * (view.width() + view.height());
    const double length = std::hypot(c.x - middle.x(), c.y - middle.y());
    const QPointF inward((c.x - middle.x()) / length, (c.y - middle.y()) / length);
    arc << arc.back() + inward * far << arc.front() + inward * far;
    painter.drawPolygon(arc);
}

// Every circle is counted as density as it is met, in the order of the grid, which keeps the
// counts' memory in order; the largest, as many as may be drawn, are kept in a heap (smallest on
// top), and those drawn are taken off the counts again. Of equals, the first in the file is the
// larger, so that which are drawn does not depend on the order met.
constexpr auto larger = [](const Circle& l, const Circle& r) {
    const double lr = std::max(l.rx, l.ry), rr = std::max(r.rx, r.ry);
    return lr > rr || (lr == rr && l.order < r.order);
};

// The spheres of a view as the search meets them: per pixel and class, how many are counted
// as dots there, and the largest circles.
struct SeenSpheres {
    int w = 0;
    int h = 0;
    std::vector<std::uint16_t> counts; // row by row, classCount a pixel
    std::vector<Circle> circles;
    std::size_t candidates = 0; // spheres large enough to be circles, counted or not
};

// What one part of the search finds: density in rows [firstRow, lastRow] of the picture (the
// centres it meets lie there), and its largest circles.
struct SearchPart {
    std::uint16_t* counts = nullptr;
    std::vector<std::uint16_t> own;
    int firstRow = 0;
    int lastRow = 0;
    std::vector<Circle> circles;
    std::size_t candidates = 0;
};

// Part `part` of `parts` of the search of a view of w by h pixels.
void searchPart(const MapData& map, const SphereGrid& grid, bool top, const ViewTransform& t, int w,
                int h, const std::uint64_t* drawn, std::size_t part, std::size_t parts,
                SearchPart& out) {
    // What the loop reads and writes, here on this thread's own stack: beside what another
    // thread writes, it would be fetched again after every write.
    const ViewTransform view = t;
    const int width = w, height = h;
    const double midX = t.size.width() / 2, midY = t.size.height() / 2;
    const double limitA = floatExact / t.scaleA, limitB = floatExact / t.scaleB;
    const double limitR = floatExact / std::max(t.scaleA, t.scaleB);
    const bool xy = top;
    std::uint16_t* const into = out.counts;
    const int firstRow = out.firstRow, lastRow = out.lastRow;
    std::size_t candidates = 0;
    std::vector<Circle> circles;
    circles.reserve(maxCircles);
    const auto count = [&](double x, double y, std::uint32_t kind, bool overlaps) {
        const int px = std::clamp(static_cast<int>(x), 0, width - 1);
        const int py = std::clamp(static_cast<int>(y), firstRow, lastRow);
        std::uint16_t* n =
            &into[(static_cast<std::size_t>(py - firstRow) * width + px) * classCount];
        n[kind] = n[kind] == UINT16_MAX ? n[kind] : n[kind] + 1;
        if (overlaps) {
            n[OverlapClass] = n[OverlapClass] == UINT16_MAX ? n[OverlapClass] : n[OverlapClass] + 1;
        }
    };
    // Out of the loop over every sphere, which stays small enough to be inlined.
    const auto keep = [&](const Circle& circle) __attribute__((noinline)) {
        ++candidates;
        if (circle.x >= 0 && circle.x < width && circle.y >= 0 && circle.y < height) {
            count(circle.x, circle.y, circle.kind, circle.overlaps);
        }
        if (circles.size() < maxCircles) {
            circles.push_back(circle);
            std::push_heap(circles.begin(), circles.end(), larger);
        } else if (larger(circle, circles.front())) {
            std::pop_heap(circles.begin(), circles.end(), larger);
            circles.back() = circle;
            std::push_heap(circles.begin(), circles.end(), larger);
        }
    };
    const auto each = [&](const SphereGrid::Point& p) __attribute__((always_inline)) {
        if (drawn && (drawn[p.index >> 6] >> (p.index & 63) & 1) == 0) {
            return; // hidden, or out of the side view's slab
        }
        double a = p.a, b = p.b, r = p.radius;
        // A float holds about seven digits: where that is not a fraction of a pixel (far out,
        // or zoomed deep), the map's own values place the sphere.
        if (!(std::fabs(a) < limitA && std::fabs(b) < limitB && r < limitR)) {
            const MapSphere& s = map.spheres[p.index];
            a = s.x;
            b = xy ? s.y : s.z;
            r = std::max(0.0, s.radius);
        }
        const double rx = r * view.scaleA, ry = r * view.scaleB;
        double x = midX + (a - view.centreA) * view.scaleA;
        double y = midY - (b - view.centreB) * view.scaleB;
        if (!std::isfinite(x + y)) [[unlikely]] {
            // A difference past the largest double, or a NaN, which is left out below.
            x = midX + ViewTransform::pixelsFrom(a, view.centreA, view.scaleA);
            y = midY - ViewTransform::pixelsFrom(b, view.centreB, view.scaleB);
        }
        // Written so that a NaN is left out too.
        if (!(x + rx >= 0 && x - rx < width && y + ry >= 0 && y - ry < height)) {
            return;
        }
        const bool overlaps = p.overlaps();
        const Class kind = p.dustCloud() ? DustCloudClass : AsteroidClass;
        if (rx < pixelRadius && ry < pixelRadius) {
            count(x, y, kind, overlaps);
        } else {
            keep({x, y, rx, ry, kind, p.index, overlaps});
        }
    };
    grid.forEachNear(t.aAt(0), t.bAt(h), t.aAt(w), t.bAt(0), part, parts, each);
    out.candidates = candidates;
    out.circles = std::move(circles);
}

// The parts of a search after the first, each counting into rows of its own: the rows the
// centres it gives may lie in.
void prepareParts(const SphereGrid& grid, const ViewTransform& t, int w, int h,
                  std::vector<SearchPart>& found) {
    const std::size_t parts = found.size();
    const double halfH = t.size.height() / 2;
    for (std::size_t p = 1; p < parts; ++p) {
        const auto [lowest, highest] = grid.centresOf(t.bAt(h), t.bAt(0), p, parts);
        // A row more each side for the rounding of floats and of rows.
        const double upper = halfH - (highest - t.centreB) * t.scaleB;
        const double lower = halfH - (lowest - t.centreB) * t.scaleB;
        SearchPart& part = found[p];
        part.firstRow =
            std::isfinite(upper) ? static_cast<int>(std::clamp(upper - 2, 0.0, h - 1.0)) : 0;
        part.lastRow =
            std::isfinite(lower) ? static_cast<int>(std::clamp(lower + 2, 0.0, h - 1.0)) : h - 1;
        part.firstRow = std::min(part.firstRow, part.lastRow);
        part.own.assign(static_cast<std::size_t>(part.lastRow - part.firstRow + 1) * w * classCount,
                        0);
        part.counts = part.own.data();
    }
}

// The search pass: every sphere near the view met once, a crowded map on several cores in bands
// of rows. The part of the first counts into the picture's counts, the others into their own
// rows, added after.
SeenSpheres searchSpheres(const MapData& map, SphereGrid::Plane plane, const ViewTransform& t,
                          int w, int h, const std::vector<std::uint64_t>& drawnBits) {
    const SphereGrid& grid = plane == SphereGrid::Plane::XY ? map.top : map.side;
    const bool top = plane == SphereGrid::Plane::XY;
    SeenSpheres seen{
        w, h, std::vector<std::uint16_t>(static_cast<std::size_t>(w) * h * classCount, 0), {}, 0};
    const std::size_t parts =
        map.spheres.size() < minSharedSearch
            ? 1
            : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, maxSearchParts);
    std::vector<SearchPart> found(parts);
    found[0].counts = seen.counts.data();
    found[0].lastRow = h - 1;
    prepareParts(grid, t, w, h, found);
    const std::uint64_t* drawn = drawnBits.empty() ? nullptr : drawnBits.data();
    const auto search = [&](std::size_t part, SearchPart& out) {
        searchPart(map, grid, top, t, w, h, drawn, part, parts, out);
    };
    {
        std::vector<std::thread> threads;
        for (std::size_t p = 1; p < parts; ++p) {
            try {
                threads.emplace_back(search, p, std::ref(found[p]));
            } catch (const std::system_error&) {
                search(p, found[p]); // no thread to be had: here, then
            }
        }
        search(0, found[0]);
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
    seen.circles = std::move(found[0].circles);
    seen.candidates = found[0].candidates;
    for (std::size_t p = 1; p < parts; ++p) {
        const SearchPart& part = found[p];
        std::uint16_t* into =
            seen.counts.data() + static_cast<std::size_t>(part.firstRow) * w * classCount;
        for (std::size_t i = 0; i < part.own.size(); ++i) {
            into[i] = static_cast<std::uint16_t>(
                std::min<unsigned>(UINT16_MAX, unsigned{into[i]} + part.own[i]));
        }
        seen.circles.insert(seen.circles.end(), part.circles.begin(), part.circles.end());
        seen.candidates += part.candidates;
    }
    if (seen.circles.size() > maxCircles) {
        std::nth_element(seen.circles.begin(), seen.circles.begin() + maxCircles,
                         seen.circles.end(), larger);
        seen.circles.resize(maxCircles);
    }
    return seen;
}

// The budget's pass: the largest on screen are drawn, as they hide the most and are seen first,
// as many as the budget allows, smoothed if all of them can be; the rest are counted as density,
// as if they were small. Leaves the circles to draw, largest first, those drawn taken off the
// counts; true if they are to be smoothed.
bool chooseCircles(SeenSpheres& seen) {
    const int w = seen.w, h = seen.h;
    std::vector<Circle>& circles = seen.circles;
    std::sort(circles.begin(), circles.end(), larger);
    const double viewArea = static_cast<double>(w) * h;
    const auto affordable = [&](bool smooth) {
        double cost = 0;
        std::size_t n = 0;
        for (auto c = circles.begin(); c != circles.end(); ++c, ++n) {
            const double area = std::min(M_PI * c->rx * c->ry, viewArea);
            const double outline = std::min(M_PI * (c->rx + c->ry), 2.0 * (w + h));
            cost += smooth ? 6 + outline + area / 50 : 3 + area / 150;
            if (cost > (smooth ? smoothBudget : circleBudget)) {
                break;
            }
        }
        return n;
    };
    std::size_t drawn = affordable(true);
    const bool smooth = drawn == seen.candidates;
    if (!smooth) {
        drawn = affordable(false);
    }
    circles.resize(drawn);
    // A counted sphere is a dot of two by two pixels, so that none is less than two across: it
    // is counted at the top left of the four nearest its centre.
    for (const Circle& c : circles) {
        // Truncated, not floored: they differ below zero only, which is clamped to it anyway.
        const int px = std::clamp(static_cast<int>(c.x - 0.5), 0, w - 1);
        const int py = std::clamp(static_cast<int>(c.y - 0.5), 0, h - 1);
        std::uint16_t* n = &seen.counts[(static_cast<std::size_t>(py) * w + px) * classCount];
        const bool onScreen = c.x >= 0 && c.x < w && c.y >= 0 && c.y < h;
        if (onScreen && n[c.kind] > 0) {
            --n[c.kind];
            if (c.overlaps && n[OverlapClass] > 0) {
                --n[OverlapClass];
            }
        }
    }
    return smooth;
}

// The circles' pass, largest first, each in its kind's colour; one that overlaps another has a
// red outline, so that it marks the overlap without hiding what lies under it.
void drawCircles(QPainter& painter, const std::vector<Circle>& circles, bool smooth, int w, int h) {
    painter.setRenderHint(QPainter::Antialiasing, smooth);
    const QRectF view(0, 0, w, h);
    QBrush brushes[2];
    QPen pens[2];
    for (int c = 0; c < 2; ++c) {
        QColor fill = colourOf(static_cast<Class>(c));
        fill.setAlphaF(smooth ? 0.3f : 0.6f);
        brushes[c] = QBrush(fill);
        pens[c] = smooth ? QPen(colourOf(static_cast<Class>(c)), 1.0) : QPen(Qt::NoPen);
    }
    const QPen overlapPen(mapColours::overlap, smooth ? 1.5 : 1.0);
    std::uint32_t current = classCount;
    bool currentOverlaps = false;
    for (const Circle& circle : circles) {
        if (circle.kind != current || circle.overlaps != currentOverlaps) {
            current = circle.kind;
            currentOverlaps = circle.overlaps;
            painter.setBrush(brushes[current]);
            painter.setPen(currentOverlaps ? overlapPen : pens[current]);
        }
        if (circle.rx > hugeRadius || circle.ry > hugeRadius) {
            drawHugeCircle(painter, circle, view);
            continue;
        }
        // At least two pixels across either way, as a stretched view may flatten it.
        painter.drawEllipse(QPointF(circle.x, circle.y), std::max(circle.rx, 1.0),
                            std::max(circle.ry, 1.0));
    }
}

// How red a pixel is tinted, in eighths, by the share of its spheres that overlap another: none
// for none, at least an eighth for any, full from half of them. A crowd where a few overlap
// keeps its kind's colour; where most do, it is red.
constexpr int tintSteps = 8;
int tintOf(int overlapping, int total) {
    if (overlapping <= 0) {
        return 0;
    }
    return std::clamp((2 * tintSteps * overlapping + total - 1) / total, 1, tintSteps);
}

// The density's pass: pixels over the circles, so that small spheres inside large ones still
// show, in the colour of the kind most of them are, brighter the more there are, and tinted red
// by the share of them that overlap.
void drawDensity(QPainter& painter, const SeenSpheres& seen) {
    const int w = seen.w, h = seen.h;
    const std::vector<std::uint16_t>& counts = seen.counts;
    // Brightness reaches its full at eight spheres a pixel: one colour a kind, tint and count,
    // made once, rather than a logarithm a pixel.
    constexpr int fullAt = 8;
    QRgb shades[2][tintSteps + 1][fullAt + 1] = {};
    const QColor& red = mapColours::overlap;
    for (int c = 0; c < 2; ++c) {
        const QColor& colour = colourOf(static_cast<Class>(c));
        for (int tint = 0; tint <= tintSteps; ++tint) {
            const double t = static_cast<double>(tint) / tintSteps;
            const double r = colour.red() * (1 - t) + red.red() * t;
            const double g = colour.green() * (1 - t) + red.green() * t;
            const double b = colour.blue() * (1 - t) + red.blue() * t;
            for (int total = 1; total <= fullAt; ++total) {
                const double alpha =
                    std::min(1.0, 0.7 + 0.1 * std::log2(static_cast<double>(total)));
                shades[c][tint][total] =
                    qRgba(static_cast<int>(r * alpha), static_cast<int>(g * alpha),
                          static_cast<int>(b * alpha), static_cast<int>(255 * alpha));
            }
        }
    }
    QImage pixels(w, h, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::transparent);
    // Each count is a dot of two by two pixels, spread right and down onto pixels that hold no
    // count of their own: a pixel's own spheres win over a neighbour's.
    const auto empty = [&](int px, int py) {
        const std::uint16_t* n = &counts[(static_cast<std::size_t>(py) * w + px) * classCount];
        return n[AsteroidClass] + n[DustCloudClass] == 0;
    };
    for (int py = 0; py < h; ++py) {
        auto* line = reinterpret_cast<QRgb*>(pixels.scanLine(py));
        auto* below = py + 1 < h ? reinterpret_cast<QRgb*>(pixels.scanLine(py + 1)) : nullptr;
        for (int px = 0; px < w; ++px) {
            const std::uint16_t* n = &counts[(static_cast<std::size_t>(py) * w + px) * classCount];
            const int total = n[AsteroidClass] + n[DustCloudClass];
            if (total == 0) {
                continue;
            }
            const int kind = n[AsteroidClass] >= n[DustCloudClass] ? AsteroidClass : DustCloudClass;
            const QRgb shade =
                shades[kind][tintOf(n[OverlapClass], total)][std::min(total, fullAt)];
            line[px] = shade;
            const bool right = px + 1 < w;
            if (right && empty(px + 1, py)) {
                line[px + 1] = shade;
            }
            if (below && empty(px, py + 1)) {
                below[px] = shade;
            }
            if (below && right && empty(px + 1, py + 1)) {
                below[px + 1] = shade;
            }
        }
    }
    painter.drawImage(QPointF(0, 0), pixels);
}

// Every sphere to scale, in four passes: the search, the circles the budget allows, the circles
// drawn and the density over them.
void drawSpheres(QPainter& painter, const MapData& map, SphereGrid::Plane plane,
                 const ViewTransform& t, const std::vector<std::uint64_t>& drawn) {
    const int w = static_cast<int>(t.size.width());
    const int h = static_cast<int>(t.size.height());
    if (w <= 0 || h <= 0) {
        return;
    }
    SeenSpheres seen = searchSpheres(map, plane, t, w, h, drawn);
    const bool smooth = chooseCircles(seen);
    drawCircles(painter, seen.circles, smooth, w, h);
    drawDensity(painter, seen);
}

void drawCentre(QPainter& painter, const ViewTransform& t) {
    const QPointF at = t.toScreen(0, 0);
    // Far off the view, the painter's arithmetic would overflow: nothing of it shows there.
    if (!QRectF(QPointF(0, 0), t.size).adjusted(-16, -16, 16, 16).contains(at)) {
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(mapColours::centre, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(at + QPointF(-8, 0), at + QPointF(8, 0));
    painter.drawLine(at + QPointF(0, -8), at + QPointF(0, 8));
    painter.drawEllipse(at, 4.0, 4.0);
}

// The legend, in the corner opposite the caption's box when there is room beside it; else under
// it, its keys wrapped onto as many rows as the view's width needs.
void drawLegend(QPainter& painter, const ViewTransform& t, const QRectF& box) {
    const QFontMetrics metrics = painter.fontMetrics();
    std::vector<std::pair<QColor, QString>> keys;
    for (const MapLook look : {MapLook::Asteroid, MapLook::DustCloud, MapLook::Overlap}) {
        const LookStyle& style = styleOf(look);
        keys.emplace_back(qColour(style.colour), QObject::tr(style.key));
    }
    const double dot = metrics.height() * 0.6;
    const double rowHeight = metrics.height() + 6;
    const auto keyWidth = [&](const QString& text) {
        return dot + 4 + metrics.horizontalAdvance(text) + 10;
    };
    double width = 8;
    for (const auto& [colour, text] : keys) {
        width += keyWidth(text);
    }
    // Each key's place from the legend's top left.
    std::vector<QPointF> places;
    QRectF legend(t.size.width() - width - 4, 4, width, rowHeight);
    if (legend.left() > box.right() + 8) {
        double x = 8;
        for (const auto& [colour, text] : keys) {
            places.emplace_back(x, 0);
            x += keyWidth(text);
        }
    } else {
        const double room = t.size.width() - 8;
        double x = 8, y = 0;
        width = 0;
        for (const auto& [colour, text] : keys) {
            if (x > 8 && x + keyWidth(text) > room) {
                x = 8;
                y += rowHeight;
            }
            places.emplace_back(x, y);
            x += keyWidth(text);
            width = std::max(width, x);
        }
        legend = QRectF(std::max(4.0, t.size.width() - width - 4), box.bottom() + 4, width,
                        y + rowHeight);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(mapColours::textShade);
    painter.drawRoundedRect(legend, 3, 3);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto& [colour, text] = keys[i];
        const QRectF row(legend.left() + places[i].x(), legend.top() + places[i].y(), 0, rowHeight);
        const QRectF key(row.left(), row.center().y() - dot / 2, dot, dot);
        if (i + 1 == keys.size()) {
            // Overlaps are outlined, as the spheres are.
            painter.setPen(QPen(colour, 2.0));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(key.adjusted(1, 1, -1, -1));
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawRect(key);
        }
        painter.setPen(mapColours::label);
        const double advance = metrics.horizontalAdvance(text);
        painter.drawText(QRectF(row.left() + dot + 4, row.top(), advance + 1, rowHeight),
                         Qt::AlignVCenter | Qt::AlignLeft, text);
    }
}

} // namespace

QString axisText(double value, double step) {
    const QLocale locale;
    if (!std::isfinite(value)) {
        return locale.toString(value);
    }
    const AxisLabelForm form = axisLabelForm(value, step);
    switch (form.kind) {
    case AxisLabelForm::Scientific:
        return locale.toString(value, 'e', form.digits - 1);
    case AxisLabelForm::Fixed:
        return locale.toString(value, 'f', form.digits);
    case AxisLabelForm::Whole:
        break;
    }
    return locale.toString(static_cast<qlonglong>(std::llround(value)));
}

void drawMap(QPainter& painter, const MapData* map, SphereGrid::Plane plane, const ViewTransform& t,
             const std::vector<std::uint64_t>& drawn) {
    painter.save();
    painter.fillRect(QRectF(QPointF(0, 0), t.size), mapColours::background);
    drawGrid(painter, plane, t, GridPart::Lines);
    if (map) {
        drawSpheres(painter, *map, plane, t, drawn);
    }
    drawCentre(painter, t);
    drawGrid(painter, plane, t, GridPart::Labels);
    painter.restore();
}

namespace {

void drawSlab(QPainter& painter, const ViewTransform& t, const YSlab& slab) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const double w = t.size.width(), h = t.size.height();
    const double y0 = t.toScreen(0, slab.high()).y(), y1 = t.toScreen(0, slab.low()).y();
    // Beyond the view, a line is drawn at its edge, so that the slab is still seen to go on.
    const double top = std::clamp(y0, -1.0, h), bottom = std::clamp(y1, -1.0, h);
    QColor shade = mapColours::slab;
    shade.setAlpha(28);
    painter.fillRect(QRectF(0, top, w, std::max(bottom - top, 1.0)), shade);
    painter.setPen(QPen(mapColours::slab, 1.0, Qt::DashLine));
    painter.drawLine(QPointF(0, top), QPointF(w, top));
    painter.drawLine(QPointF(0, bottom), QPointF(w, bottom));
    const QString label = QObject::tr("side view's slab");
    const QFontMetricsF metrics(painter.font());
    const QPointF at(w - metrics.horizontalAdvance(label) - 6,
                     std::clamp(top - 4, metrics.ascent() + 2, h - 4));
    painter.setPen(mapColours::slab);
    painter.drawText(at, label);
    painter.restore();
}

} // namespace

void drawOverlay(QPainter& painter, const MapData* map, SphereGrid::Plane plane,
                 const ViewTransform& t, std::optional<std::size_t> selected,
                 std::optional<std::size_t> partner, const QString& caption,
                 const std::optional<YSlab>& slab) {
    painter.save();
    const bool top = plane == SphereGrid::Plane::XY;
    if (top && slab) {
        drawSlab(painter, t, *slab);
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    const auto ring = [&](std::size_t index, Qt::PenStyle style) {
        const MapSphere& s = map->spheres[index];
        const double r = std::max(0.0, s.radius);
        painter.setPen(QPen(mapColours::selection, 2.0, style));
        painter.setBrush(Qt::NoBrush);
        // A ring a tiny sphere can be found by, as well as its outline to scale.
        const QPointF at = t.toScreen(s.x, top ? s.y : s.z);
        const Circle ring{at.x(), at.y(), std::max(r * t.scaleA + 4, 8.0),
                          std::max(r * t.scaleB + 4, 8.0), 0};
        if (!std::isfinite(ring.x) || !std::isfinite(ring.y)) {
            return;
        }
        if (ring.rx > hugeRadius || ring.ry > hugeRadius) {
            drawHugeCircle(painter, ring, QRectF(QPointF(0, 0), t.size));
        } else {
            painter.drawEllipse(at, ring.rx, ring.ry);
        }
    };
    if (map && partner && *partner < map->spheres.size()) {
        ring(*partner, Qt::DashLine);
    }
    if (map && selected && *selected < map->spheres.size()) {
        ring(*selected, Qt::SolidLine);
    }
    const QFontMetrics metrics = painter.fontMetrics();
    const QRectF box(4, 4, metrics.horizontalAdvance(caption) + 12, metrics.height() + 6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(mapColours::textShade);
    painter.drawRoundedRect(box, 3, 3);
    painter.setPen(mapColours::label);
    painter.drawText(box, Qt::AlignCenter, caption);

    drawLegend(painter, t, box);
    painter.restore();
}

} // namespace talvane
