#pragma once

#include "talvane/map_data.h"
#include "talvane/map_document.h"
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

signals:
    void cameraChanged();
    void mapChanged();
    void selectionChanged();

private:
    double fittedZScale(QSizeF side) const;
    void setChosen(std::vector<std::size_t> spheres);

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
};

} // namespace talvane
