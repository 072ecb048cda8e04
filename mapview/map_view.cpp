/*
 * Shows the sphere map in one plane, X with Y or X with Z, and turns mouse work into camera
 * changes and signals. Camera, map, layers and selection are read from a ViewState held by
 * reference, which must outlive the view. Its signals bring a repaint: the spheres sit in a cached
 * image that is drawn again when stale, while selection, dragged spheres, band and overlay go over
 * it afresh. A left press settles what a drag will mean, moves past a small threshold carry it
 * out, and the release reports the band, the move or a click.
 */
#include "talvane/map_view.h"

#include "talvane/map_data.h"
#include "talvane/map_layout.h"
#include "talvane/map_renderer.h"
#include "talvane/selection.h"
#include "talvane/sphere_text.h"

#include <QHelpEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>

namespace talvane {

namespace {

constexpr double zoomPerNotch = 1.25;
constexpr double dragThreshold = 4.0; // pixels a press may wander and still be a click
constexpr double pickSlack = 4.0;     // pixels around a small sphere that still point at it

} // namespace

MapView::MapView(ViewState& state, SphereGrid::Plane plane, QWidget* parent)
    : QWidget(parent), m_state(state), m_plane(plane) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
    connect(&m_state, &ViewState::cameraChanged, this, &MapView::invalidate);
    connect(&m_state, &ViewState::mapChanged, this, &MapView::invalidate);
    connect(&m_state, &ViewState::layersChanged, this, &MapView::invalidate);
    // The selection is drawn over the cached picture, so a repaint will do and the spheres need
    // not be drawn again.
    connect(&m_state, &ViewState::selectionChanged, this, qOverload<>(&QWidget::update));
}

ViewTransform MapView::transform() const {
    return m_state.transform(m_plane, QSizeF(size()));
}

QString MapView::caption() const {
    if (m_plane == SphereGrid::Plane::XY) {
        return QString::fromStdString(viewCaption(PictureView::Top));
    }
    const QString side =
        QString::fromStdString(viewCaption(PictureView::Side)) + QStringLiteral("; ");
    const QString scale = !m_state.stretchZ()
                              ? QString::fromUtf8(sideScaleWords::toScale)
                              : QString::fromUtf8(sideScaleWords::stretched)
                                    .arg(QLocale().toString(m_state.zStretch(), 'g', 3));
    const std::optional<YSlab>& slab = m_state.sideSlab();
    if (!slab) {
        return side + scale;
    }
    return side + scale +
           tr("; Y from %1 to %2")
               .arg(QString::fromStdString(readableNumber(slab->low())),
                    QString::fromStdString(readableNumber(slab->high())));
}

void MapView::setOverlay(Overlay overlay) {
    m_overlay = std::move(overlay);
    update();
}

// The grid offers spheres near the point, and each drawn one is tested as an ellipse in pixels,
// since the axes may differ in scale. The index counts into the present map's spheres and means
// nothing once the map is replaced; it is empty without a map or a hit.
std::optional<std::size_t> MapView::sphereAt(QPointF pos) const {
    const MapData* map = m_state.map().get();
    if (!map) {
        return std::nullopt;
    }
    const ViewTransform t = transform();
    const bool top = m_plane == SphereGrid::Plane::XY;
    const SphereGrid& grid = top ? map->top : map->side;
    const double a = t.aAt(pos.x()), b = t.bAt(pos.y());
    const double slackA = pickSlack / t.scaleA, slackB = pickSlack / t.scaleB;
    std::optional<std::size_t> best;
    double bestRadius = std::numeric_limits<double>::infinity();
    double bestDistance = std::numeric_limits<double>::infinity();
    grid.forEachNear(a - slackA, b - slackB, a + slackA, b + slackB,
                     [&](const SphereGrid::Point& point) {
                         const std::size_t index = point.index;
                         if (!m_state.isDrawn(m_plane, index)) {
                             return; // not there to point at
                         }
                         const MapSphere& s = map->spheres[index];
                         const QPointF at = t.toScreen(s.x, top ? s.y : s.z);
                         const double r = std::max(0.0, s.radius);
                         // The offset is measured in radii, each taken as at least 4 pixels. For a
                         // sphere of radius 1 pixel, 3 pixels across and 2 down give 0.5625 + 0.25
                         // = 0.8125, a hit; 4 and 2 give 1.25, a miss.
                         const double dx = (pos.x() - at.x()) / std::max(r * t.scaleA, pickSlack);
                         const double dy = (pos.y() - at.y()) / std::max(r * t.scaleB, pickSlack);
                         const double d = dx * dx + dy * dy;
                         if (d > 1.0) {
                             return;
                         }
                         // The smallest sphere that holds the point, the nearest of equals.
                         if (r < bestRadius || (r == bestRadius && d < bestDistance)) {
                             best = index;
                             bestRadius = r;
                             bestDistance = d;
                         }
                     });
    return best;
}

void MapView::invalidate() {
    m_pictureValid = false;
    update();
}

// Away from a sphere the tip is hidden and the event ignored, yet true is returned, as it has been
// dealt with here. A missing summary is passed on as fileChanged after the tip is shown.
bool MapView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const auto sphere = sphereAt(help->pos());
        if (sphere) {
            const std::optional<QString> summary = sphereSummary(*m_state.map(), *sphere);
            QToolTip::showText(help->globalPos(),
                               summary ? *summary : tr("The file changed since it was read."),
                               this);
            if (!summary) {
                emit fileChanged();
            }
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

void MapView::paintEvent(QPaintEvent*) {
    const ViewTransform t = transform();
    // The size is compared as well, since an image of another size would not match the widget.
    if (!m_pictureValid || m_picture.size() != size()) {
        m_picture = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        QPainter picture(&m_picture);
        picture.setFont(font());
        drawMap(picture, m_state.map().get(), m_plane, t, m_state.drawn(m_plane));
        m_pictureValid = true;
    }
    QPainter painter(this);
    painter.drawImage(0, 0, m_picture);
    drawOverlay(painter, m_state.map().get(), m_plane, t, m_state.selected(), m_state.partner(),
                caption(), m_state.sideSlab());
    // The preview offset is in pixels: movedBy gives map units, and its second part changes sign
    // because b grows upward while screen y grows downward. A move of 5 units up at 2 pixels a
    // unit is drawn 10 pixels higher.
    drawChosen(painter, m_state.map().get(), m_plane, t, m_state.chosen(), m_state.selected(),
               m_dragging && m_drag == Drag::Move
                   ? QPointF(movedBy(m_dragAt).x() * t.scaleA, -movedBy(m_dragAt).y() * t.scaleB)
                   : QPointF());
    if (m_dragging && m_drag == Drag::Band) {
        drawBand(painter, QRectF(m_pressAt, m_dragAt));
    }
    if (m_overlay) {
        m_overlay(painter, t);
    }
    if (!m_state.map()) {
        // Under the map's centre, on a dark ground, where the centre's cross does not cross it.
        const QString hint = tr("Open a resource file with File ▸ Open, or drop one here.");
        const QFontMetricsF metrics(font());
        const double room = std::max(40.0, width() - 24.0);
        const QRectF text =
            metrics.boundingRect(QRectF(0, 0, room, 1e6), Qt::AlignCenter | Qt::TextWordWrap, hint);
        const QPointF centre = t.toScreen(0, 0);
        QRectF ground(0, 0, text.width() + 16, text.height() + 10);
        ground.moveCenter(QPointF(width() / 2.0, 0));
        // The hint hangs 16 pixels under the map's centre but stays 4 pixels inside the widget.
        // The inner max keeps the upper bound from falling below the lower one in a very low
        // window, which std::clamp does not allow.
        ground.moveTop(
            std::clamp(centre.y() + 16, 4.0, std::max(4.0, height() - ground.height() - 4)));
        painter.setPen(Qt::NoPen);
        painter.setBrush(mapColours::textShade);
        painter.drawRoundedRect(ground, 3, 3);
        painter.setPen(mapColours::label);
        painter.drawText(ground, Qt::AlignCenter | Qt::TextWordWrap, hint);
    }
}

void MapView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_pictureValid = false;
    emit resized();
}

void MapView::wheelEvent(QWheelEvent* event) {
    // Qt gives 120 for a usual wheel notch. Finer devices send less, so 60 is half a notch and
    // zooms by the square root of 1.25, about 1.118.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0.0) {
        event->ignore();
        return;
    }
    const ViewTransform t = transform();
    const QPointF at = event->position();
    m_state.zoom(std::pow(zoomPerNotch, notches), m_plane, t.aAt(at.x()), t.bAt(at.y()));
    event->accept();
}

// An installed starter is asked first and takes the press by returning a handler; m_pressed is
// then not set and the moves go to that handler. Otherwise Shift or Ctrl means a band, a press on
// a chosen sphere means moving the chosen ones, and the rest is panning.
void MapView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (m_dragStarter) {
        m_handleDrag = m_dragStarter(event->position(), transform());
        if (m_handleDrag) {
            return;
        }
    }
    m_pressed = true;
    m_dragging = false;
    m_pressAt = m_dragAt = event->position();
    // Kept from the press, so that letting go of a key midway does not change what the release
    // does.
    m_pressModifiers = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    const auto pressed = sphereAt(m_pressAt);
    m_pressedSphere = pressed;
    m_drag = m_pressModifiers != Qt::NoModifier      ? Drag::Band
             : pressed && m_state.isChosen(*pressed) ? Drag::Move
                                                     : Drag::Pan;
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
    const ViewTransform t = transform();
    const QPointF at = event->position();
    emit cursorMoved(t.aAt(at.x()), t.bAt(at.y()));
    if (m_handleDrag) {
        m_handleDrag(m_state.snapped(t.aAt(at.x())), m_state.snapped(t.bAt(at.y())));
        return;
    }
    if (!m_pressed) {
        return;
    }
    // The distance is the sum over both axes: 2 pixels right and 1 down is still a click, 2 and 2
    // starts a drag. Once started, coming back to the press point does not undo it.
    if (!m_dragging && (at - m_pressAt).manhattanLength() < dragThreshold) {
        return;
    }
    if (!m_dragging) {
        m_dragging = true;
        setCursor(m_drag == Drag::Band ? Qt::CrossCursor : Qt::ClosedHandCursor);
    }
    if (m_drag != Drag::Pan) {
        m_dragAt = at;
        update();
        return;
    }
    const QPointF moved = at - m_dragAt;
    m_dragAt = at;
    // The camera goes against the pointer so that the map follows it: at 4 pixels a unit, 20
    // pixels right and 8 down pan by -5 and +2. Here m_dragAt is the last place seen, so that the
    // steps add up.
    m_state.pan(m_plane, -moved.x() / t.scaleA, moved.y() / t.scaleB);
}

void MapView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_handleDrag) {
        m_handleDrag = {};
        return;
    }
    if (event->button() != Qt::LeftButton || !m_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    if (m_dragging) {
        // Cleared before the signals go out, so that a repaint they cause shows no band or
        // preview.
        m_dragging = false;
        setCursor(Qt::CrossCursor);
        update();
        const ViewTransform t = transform();
        const QPointF at = event->position();
        if (m_drag == Drag::Band) {
            emit bandChosen(t.aAt(m_pressAt.x()), t.bAt(m_pressAt.y()), t.aAt(at.x()),
                            t.bAt(at.y()), m_pressModifiers.testFlag(Qt::ShiftModifier));
        } else if (m_drag == Drag::Move) {
            emit chosenDragged(movedBy(at).x(), movedBy(at).y());
        }
        return;
    }
    // While spheres are being added, a click picks their centre instead of choosing.
    const ViewTransform t = transform();
    if (m_picker && m_picker(m_state.snapped(t.aAt(event->position().x())),
                             m_state.snapped(t.bAt(event->position().y())))) {
        return;
    }
    if (m_pressModifiers.testFlag(Qt::ShiftModifier)) {
        emit sphereAdded(sphereAt(event->position()));
        return;
    }
    emit sphereClicked(sphereAt(event->position()));
}

// Turns the way from the press to a screen point into map units: 30 pixels right and 10 up at 2
// pixels a unit give 15 and 5. The preview and the final signal both use it, so they agree.
QPointF MapView::movedBy(QPointF at) const {
    const ViewTransform t = transform();
    const double da = (at.x() - m_pressAt.x()) / t.scaleA;
    const double db = -(at.y() - m_pressAt.y()) / t.scaleB;
    const MapData* map = m_state.map().get();
    // The pressed index may be out of range when the map was replaced during the drag; the plain
    // offset is used then.
    if (!m_state.snapsToGrid() || !map || !m_pressedSphere ||
        *m_pressedSphere >= map->spheres.size()) {
        return {da, db};
    }
    // The sphere taken lands on the grid, and the others with it.
    const MapSphere& s = map->spheres[*m_pressedSphere];
    const double b = m_plane == SphereGrid::Plane::XY ? s.y : s.z;
    return {m_state.snappedOffset(s.x, s.x + da), m_state.snappedOffset(b, b + db)};
}

void MapView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    emit cursorLeft();
}

} // namespace talvane
