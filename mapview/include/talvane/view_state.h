#pragma once

#include "talvane/map_data.h"
#include "talvane/map_document.h"
#include "talvane/map_layers.h"
#include "talvane/sphere_grid.h"

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace talvane {

// Pixels between a view's grid lines, at least: the tick step, and the grid step that follows it.
inline constexpr double tickSpacingPixels = 80.0;

// Where a view looks: the centre of the picture in game units and pixels per unit on each axis.
// Screen y grows downwards, the second axis upwards.
struct ViewTransform {
    double centreA = 0.0;
    double centreB = 0.0;
    double scaleA = 1.0;
    double scaleB = 1.0;
    QSizeF size;

    QPointF toScreen(double a, double b) const {
        return {size.width() / 2 + pixelsFrom(a, centreA, scaleA),
                size.height() / 2 - pixelsFrom(b, centreB, scaleB)};
    }
    // Zoomed out past the range of doubles, a view's edge is at the largest one.
    double aAt(double x) const { return within(centreA + (x - size.width() / 2) / scaleA); }
    double bAt(double y) const { return within(centreB - (y - size.height() / 2) / scaleB); }

    // Pixels from the centre to a value: by their difference, or where that passes the largest
    // double (1e308 seen from -1e308), by each scaled first.
    static double pixelsFrom(double value, double centre, double scale) {
        const double apart = value - centre;
        return std::isfinite(apart) ? apart * scale : value * scale - centre * scale;
    }
    static double within(double value) {
        constexpr double largest = std::numeric_limits<double>::max();
        return std::clamp(value, -largest, largest);
    }
};

// What both views share: the map they draw, the selected sphere, the spheres chosen and one
// camera. The choice is kept here, beside the camera, rather than on the document: it is what
// the user points at in this window's views, not part of the file; the document edits lines,
// which a choice gives and which survive a reading, and says how the lines moved so that the
// choice follows. The top view shows X and Y, the side view X and Z; X's centre and scale are
// common to both, and Z's scale is X's unless Z is stretched to fill the side view.
class ViewState : public QObject {
    Q_OBJECT

public:
    explicit ViewState(QObject* parent = nullptr);

    // The map the views draw and the choice is of: the document's, as it last said.
    const std::shared_ptr<const MapData>& map() const { return m_map; }
    // The document's map shown: what the camera and the choice keep of the one before follows
    // from how it came (MapChange).
    void setMap(std::shared_ptr<const MapData> map, MapChange how);

    ViewTransform transform(SphereGrid::Plane plane, QSizeF size) const;

    // Shows the whole map in views of these sizes.
    void fit(QSizeF top, QSizeF side);
    // Shows the chosen spheres whole and as large as the views allow; false when none is chosen.
    bool zoomToChosen(QSizeF top, QSizeF side);
    // Until the user zooms or pans, a resized view refits.
    bool fitted() const { return m_fitted; }
    // Zooms by factor, keeping the point (a, b) of the plane where it is on screen.
    void zoom(double factor, SphereGrid::Plane plane, double a, double b);
    void zoom(double factor);
    void pan(SphereGrid::Plane plane, double da, double db);
    void centreOn(double x, double y, double z);

    bool stretchZ() const { return m_stretchZ; }
    void setStretchZ(bool stretch, QSizeF side);
    // How many times Z is drawn larger than X in the side view.
    double zStretch() const { return m_stretchZ ? m_zScale / m_scale : 1.0; }

    std::optional<std::size_t> selected() const { return m_selected; }
    // The sphere an overlap or a repeat points at, drawn beside the selected one.
    std::optional<std::size_t> partner() const { return m_partner; }
    void select(std::optional<std::size_t> sphere, std::optional<std::size_t> partner = {});

    // The spheres chosen for an edit, by index: the selected one, or more (Shift-click, a band,
    // all). Selecting one sphere chooses it alone.
    const std::vector<std::size_t>& chosen() const { return m_chosen; }
    bool isChosen(std::size_t sphere) const {
        return sphere < m_isChosen.size() && m_isChosen[sphere];
    }
    // Chooses these (added to those chosen with `add`); the selected sphere becomes `current`.
    void choose(std::vector<std::size_t> spheres, bool add, std::optional<std::size_t> current);

    double scale() const { return m_scale; }

    // The layers hidden and locked, the window's and not the file's, kept over every reading.
    const LayerSettings& layerSettings() const { return m_layerSettings; }
    void setLayerSettings(LayerSettings settings);
    // The settings over the map shown.
    const LayerView& layers() const { return m_layers; }
    // Whether a sphere may be chosen for an edit: in no hidden or locked layer. Every way of
    // choosing goes through this, and what is chosen stays so.
    bool isChoosable(std::size_t sphere) const {
        return m_map && sphere < m_map->spheres.size() && m_layers.choosable(sphere);
    }
    // What a view draws and finds under the pointer: a bit a sphere, empty for every one.
    const std::vector<std::uint64_t>& drawn(SphereGrid::Plane plane) const {
        return plane == SphereGrid::Plane::XY ? m_drawnTop : m_drawnSide;
    }
    bool isDrawn(SphereGrid::Plane plane, std::size_t sphere) const {
        return talvane::isDrawn(drawn(plane), sphere);
    }
    // The spheres whose centres a band of a view holds that it draws and that may be chosen.
    std::vector<std::size_t> spheresInBand(SphereGrid::Plane plane, double a0, double b0, double a1,
                                           double b1) const;

    // The side view drawn for the spheres of a slab of Y only, or for all.
    const std::optional<YSlab>& sideSlab() const { return m_slab; }
    void setSideSlab(std::optional<YSlab> slab);

    // Snap to Grid: clicks, handle drags and moves land on whole multiples of the grid step,
    // the one typed, or else the views' tick step (at least one unit).
    bool snapsToGrid() const { return m_snap; }
    void setSnapToGrid(bool snap);
    // The step typed; 0 to follow the views' ticks.
    double typedGridStep() const { return m_typedStep; }
    void setTypedGridStep(double step);
    double gridStep() const;
    // A coordinate where a click or a drag lands: the nearest multiple of the step while
    // snapping, else the coordinate itself.
    double snapped(double value) const;
    // An offset that moves a coordinate onto the grid: `to` snapped, less `from`; while not
    // snapping, `to - from`.
    double snappedOffset(double from, double to) const { return snapped(to) - from; }

signals:
    void cameraChanged();
    void mapChanged();
    void selectionChanged();
    // Hidden, locked or the side view's slab changed: what the views draw.
    void layersChanged();
    void snapChanged();

private:
    double fittedZScale(QSizeF side) const;
    void setChosen(std::vector<std::size_t> spheres);
    void updateDrawn();

    std::shared_ptr<const MapData> m_map;
    double m_x = 0.0;
    double m_y = 0.0;
    double m_z = 0.0;
    double m_scale = 1.0;      // pixels per unit along X and Y, and Z unless stretched
    double m_zScale = 1.0;     // along Z when stretched
    double m_minScale = 1e-12; // how far out a view may zoom: further for a map that needs it
    bool m_stretchZ = false;
    bool m_fitted = true;
    std::optional<std::size_t> m_selected;
    std::optional<std::size_t> m_partner;
    std::vector<std::size_t> m_chosen; // ascending
    std::vector<bool> m_isChosen;
    LayerSettings m_layerSettings;
    LayerView m_layers;
    std::optional<YSlab> m_slab;
    std::vector<std::uint64_t> m_drawnTop;
    std::vector<std::uint64_t> m_drawnSide;
    bool m_snap = false;
    double m_typedStep = 0.0;
};

} // namespace talvane
