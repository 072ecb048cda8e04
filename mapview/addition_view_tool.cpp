#include "talvane/addition_view_tool.h"

#include "talvane/addition_form.h"
#include "talvane/counted_words.h"
#include "talvane/map_renderer.h"
#include "talvane/numbers.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace talvane {

namespace {

// For the words drawn in the views.
struct MapWindowWords {
    Q_DECLARE_TR_FUNCTIONS(MapWindowWords)
};

// The colours of the spheres to come: apart from the map's gold, blue, red and green.
const QColor previewColour{0xff, 0x4f, 0xd8};
const QColor outlineColour{0xff, 0xb0, 0xf0};

void drawOutline(QPainter& painter, const ShapeOutline& outline, bool top, const ViewTransform& t) {
    QPen pen(outlineColour, 1.5, Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const OutlinePath& path : top ? outline.top : outline.side) {
        QPolygonF points;
        points.reserve(static_cast<qsizetype>(path.points.size()));
        for (const auto& p : path.points) {
            points << t.toScreen(p[0], p[1]);
        }
        if (path.closed) {
            painter.drawPolygon(points);
        } else {
            painter.drawPolyline(points);
        }
    }
}

// Where the new spheres of one kind, overlapping the map or not, are seen in the view.
QPolygonF seenSpheres(const AdditionPreview& preview, bool overlapping, bool top,
                      const ViewTransform& t, const QRectF& visible) {
    QPolygonF points;
    for (std::size_t i = 0; i < preview.at.size(); ++i) {
        if (preview.overlaps[i] != overlapping) {
            continue;
        }
        const SpherePosition& p = preview.at[i];
        const QPointF at = t.toScreen(p.x, top ? p.y : p.z);
        if (visible.contains(at)) {
            points << at;
        }
    }
    return points;
}

void drawSpheres(QPainter& painter, const AdditionPreview& preview, bool top,
                 const ViewTransform& t) {
    const double rA = std::max(preview.radius * t.scaleA, 1.5);
    const double rB = std::max(preview.radius * t.scaleB, 1.5);
    const QRectF visible(QPointF(-rA, -rB), t.size + QSizeF(2 * rA, 2 * rB));
    QColor fill = previewColour;
    fill.setAlpha(90);
    // Those that would overlap the map: the overlap's red inside the new spheres' own colour.
    QColor overlapFill = mapColours::overlap;
    overlapFill.setAlpha(200);
    // Those too small to show as circles are dots, drawn in one call. Smoothing many large
    // translucent circles that cover each other costs ten times as much as drawing them plain
    // (a second for ten thousand in a stretched side view): only a few are smoothed and filled.
    const bool dots = rA <= 2 && rB <= 2;
    constexpr std::size_t mostSmoothed = 2000;
    for (const bool overlapping : {false, true}) {
        const QPolygonF points = seenSpheres(preview, overlapping, top, t, visible);
        const QColor& line = previewColour;
        if (dots) {
            // Squares of three pixels without smoothing: the raster engine's fast way.
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setPen(
                QPen(overlapping ? mapColours::overlap : line, 3, Qt::SolidLine, Qt::SquareCap));
            painter.drawPoints(points);
            continue;
        }
        if (rA <= 2 || rB <= 2) {
            // A circle stretched to a few pixels across is a stroke, drawn in one call.
            QList<QLineF> strokes;
            strokes.reserve(points.size());
            const QPointF half = rA <= 2 ? QPointF(0, rB) : QPointF(rA, 0);
            for (const QPointF& at : points) {
                strokes << QLineF(at - half, at + half);
            }
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setPen(
                QPen(overlapping ? mapColours::overlap : line, 3, Qt::SolidLine, Qt::FlatCap));
            painter.drawLines(strokes);
            continue;
        }
        const bool few = static_cast<std::size_t>(points.size()) <= mostSmoothed;
        painter.setRenderHint(QPainter::Antialiasing, few);
        painter.setPen(QPen(line, 1));
        if (few) {
            painter.setBrush(overlapping ? overlapFill : fill);
        } else {
            painter.setBrush(Qt::NoBrush);
        }
        for (const QPointF& at : points) {
            painter.drawEllipse(at, rA, rB);
        }
    }
}

// The count of new spheres, named in their colour above the axis's numbers.
void drawLegend(QPainter& painter, const AdditionPreview& preview, const ViewTransform& t) {
    const QString full =
        countedWords(preview.at.size(), MapWindowWords::tr("new sphere"),
                     MapWindowWords::tr("new spheres")) +
        (preview.overlapCount > 0
             ? MapWindowWords::tr(", %1 overlapping").arg(countText(preview.overlapCount))
             : QString());
    const QFontMetricsF metrics(painter.font());
    // In a narrow view its end gives way, so that the count stays whole and in sight.
    const QString legend =
        metrics.elidedText(full, Qt::ElideRight, std::max(0.0, t.size.width() - 16 - 26));
    QRectF box(0, 0, metrics.horizontalAdvance(legend) + 26, metrics.height() + 6);
    box.moveBottomRight(QPointF(t.size.width() - 8, t.size.height() - metrics.height() - 12));
    painter.setPen(Qt::NoPen);
    painter.setBrush(mapColours::textShade);
    painter.drawRoundedRect(box, 3, 3);
    painter.setBrush(previewColour);
    painter.drawRect(QRectF(box.left() + 6, box.center().y() - 4, 8, 8));
    painter.setPen(mapColours::label);
    painter.drawText(box.adjusted(20, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, legend);
}

void drawCentre(QPainter& painter, const SpherePosition& centre, bool top, const ViewTransform& t) {
    const QPointF c = t.toScreen(centre.x, top ? centre.y : centre.z);
    painter.setPen(QPen(outlineColour, 2));
    painter.drawLine(c - QPointF(7, 0), c + QPointF(7, 0));
    painter.drawLine(c - QPointF(0, 7), c + QPointF(0, 7));
}

QString wholeText(double v) {
    return QString::fromStdString(numberText(std::round(v)));
}

} // namespace

void drawAdditionPreview(QPainter& painter, const AdditionPreview& preview, SphereGrid::Plane plane,
                         const ViewTransform& t) {
    const bool top = plane == SphereGrid::Plane::XY;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (preview.outline) {
        drawOutline(painter, *preview.outline, top, t);
    }
    drawSpheres(painter, preview, top, t);
    painter.setRenderHint(QPainter::Antialiasing, true);
    drawLegend(painter, preview, t);
    if (preview.center) {
        drawCentre(painter, *preview.center, top, t);
    }
    painter.restore();
}

std::vector<AdditionViewTool::Handle> AdditionViewTool::handles(bool top) const {
    std::vector<Handle> all;
    const Request r = m_form.request();
    if (!r.shape) {
        return all;
    }
    const SpherePosition c = readPoint(r.center.value_or("")).value_or(SpherePosition{});
    const double cb = top ? c.y : c.z;
    if (*r.shape == ShapeKind::Lane) {
        if (const std::optional<SpherePosition> to = readPoint(r.to.value_or(""))) {
            all.push_back({&Request::to, to->x, top ? to->y : to->z, [=](double a, double b) {
                               const double y = top ? std::round(b) : to->y;
                               const double z = top ? to->z : std::round(b);
                               return QString::fromStdString(numberText(std::round(a)) + "," +
                                                             numberText(y) + "," + numberText(z));
                           }});
        }
        return all;
    }
    const bool ring = *r.shape == ShapeKind::Ring;
    // A radius is how far the handle is from the centre: in a ring's side view, along X only.
    const auto radius = [=](double a, double b) {
        return wholeText(ring && !top ? std::abs(a - c.x) : std::hypot(a - c.x, b - cb));
    };
    for (const Text size : {&Request::outer, &Request::inner}) {
        if (const std::optional<double> at = parseNumber((r.*size).value_or(""))) {
            all.push_back({size, c.x + *at, cb, radius});
        }
    }
    const std::optional<double> inner = parseNumber(r.inner.value_or(""));
    const std::optional<double> outer = parseNumber(r.outer.value_or(""));
    const std::optional<double> thick = parseNumber(r.thickness.value_or(""));
    if (ring && !top && inner && outer) {
        all.push_back({&Request::thickness, c.x + (*inner + *outer) / 2,
                       c.z + thick.value_or(0) / 2,
                       [=](double, double b) { return wholeText(2 * std::abs(b - c.z)); }});
    }
    return all;
}

void AdditionViewTool::drawHandles(QPainter& painter, bool top, const ViewTransform& t) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(outlineColour);
    for (const Handle& h : handles(top)) {
        const QPointF at = t.toScreen(h.a, h.b);
        painter.drawRect(QRectF(at - QPointF(4, 4), QSizeF(8, 8)));
    }
    painter.restore();
}

std::function<void(double, double)> AdditionViewTool::grabHandle(bool top, QPointF pos,
                                                                 const ViewTransform& t) {
    constexpr double reach = 8; // pixels from a handle that still take it
    for (const Handle& h : handles(top)) {
        const QPointF at = t.toScreen(h.a, h.b);
        if (std::abs(at.x() - pos.x()) <= reach && std::abs(at.y() - pos.y()) <= reach) {
            return [form = &m_form, field = h.field, value = h.value](double a, double b) {
                form->setText(field, value(a, b));
            };
        }
    }
    return {};
}

void AdditionViewTool::pickCentre(double x, double y) {
    const std::optional<SpherePosition> now =
        readPoint(m_form.text(&Request::center).toStdString());
    const double z = now ? now->z : 0;
    m_form.setText(&Request::center,
                   QString::fromStdString(numberText(std::round(x)) + "," +
                                          numberText(std::round(y)) + "," + numberText(z)));
}

void AdditionViewTool::pickCentreZ(double z) {
    const SpherePosition p =
        readPoint(m_form.text(&Request::center).toStdString()).value_or(SpherePosition{});
    m_form.setText(&Request::center,
                   QString::fromStdString(numberText(p.x) + "," + numberText(p.y) + "," +
                                          numberText(std::round(z))));
}

} // namespace talvane
