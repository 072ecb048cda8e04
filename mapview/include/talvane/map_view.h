#pragma once

#include "talvane/sphere_grid.h"
#include "talvane/view_state.h"

#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>

namespace talvane {

// One plane of the map, drawn from the shared ViewState: the wheel zooms about the cursor, a
// drag pans, a click selects, a pause over a sphere shows its line in a tooltip. The map is drawn
// into a picture that is kept until the camera, the map or the size change; the selection and
// the caption are drawn over it.
class MapView : public QWidget {
    Q_OBJECT

public:
    MapView(ViewState& state, SphereGrid::Plane plane, QWidget* parent = nullptr);

    SphereGrid::Plane plane() const { return m_plane; }
    ViewTransform transform() const;
    // The sphere under a point: the smallest whose outline holds it, else the nearest within a
    // few pixels.
    std::optional<std::size_t> sphereAt(QPointF pos) const;
    QString caption() const;

    // Drawn over the map and the selection, such as spheres about to be added.
    using Overlay = std::function<void(QPainter&, const ViewTransform&)>;
    void setOverlay(Overlay overlay);
    // Takes a click's point in the plane (a, b) instead of a sphere, while it returns true.
    using PointPicker = std::function<bool(double a, double b)>;
    void setPointPicker(PointPicker picker) { m_picker = std::move(picker); }
    // Offered every press first: a drag it returns takes the press's moves, in the plane's
    // coordinates, instead of panning.
    using HandleDrag = std::function<void(double a, double b)>;
    using DragStarter = std::function<HandleDrag(QPointF pos, const ViewTransform& t)>;
    void setDragStarter(DragStarter starter) { m_dragStarter = std::move(starter); }

    QSize sizeHint() const override { return {520, 480}; }
    QSize minimumSizeHint() const override { return {160, 120}; }

signals:
    void cursorMoved(double a, double b);
    void cursorLeft();
    void sphereClicked(std::optional<std::size_t> sphere);
    // Shift-click: the sphere added to those chosen.
    void sphereAdded(std::optional<std::size_t> sphere);
    // A band dragged with Shift (added to those chosen) or Ctrl, in the plane's units.
    void bandChosen(double a0, double b0, double a1, double b1, bool add);
    // The chosen spheres dragged by this much of the plane's two axes.
    void chosenDragged(double da, double db);
    void resized();
    // A sphere's line could not be read back as it was read: the file changed since.
    void fileChanged();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void invalidate();
    // How far the chosen spheres are dragged to the point `at`, in the plane's units: on the
    // grid while snapping.
    QPointF movedBy(QPointF at) const;

    ViewState& m_state;
    SphereGrid::Plane m_plane;
    QImage m_picture;
    bool m_pictureValid = false;
    QPointF m_pressAt;
    QPointF m_dragAt;
    bool m_pressed = false;
    bool m_dragging = false;
    // What a drag does: pan the view, draw a band to choose by, or move the chosen spheres.
    enum class Drag { Pan, Band, Move };
    Drag m_drag = Drag::Pan;
    Qt::KeyboardModifiers m_pressModifiers;
    std::optional<std::size_t> m_pressedSphere;
    Overlay m_overlay;
    PointPicker m_picker;
    DragStarter m_dragStarter;
    HandleDrag m_handleDrag;
};

} // namespace talvane
