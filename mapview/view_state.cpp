#include "talvane/view_state.h"

#include "talvane/chosen_spheres.h"
#include "talvane/map_layout.h"

#include <algorithm>
#include <cmath>

namespace talvane {

namespace {

// Room left around a fitted map, and how far in and out a view may go.
constexpr double fitMargin = 0.92;
constexpr double minScale = 1e-12;
constexpr double maxScale = 1e6;

// Half the span, at least half a unit: halves, so that a map from the lowest double to the
// largest still has a finite one.
double halfExtent(double lo, double hi) {
    // Where lo equals hi this gives 0.5, so fitting() never divides by zero.
    return std::max(hi / 2 - lo / 2, 0.5);
}

// Pixels per unit that fit the span into so many pixels.
double fitting(double pixels, double lo, double hi) {
    return pixels / 2 / halfExtent(lo, hi);
}

double middle(double lo, double hi) {
    return lo / 2 + hi / 2;
}

} // namespace

ViewState::ViewState(QObject* parent) : QObject(parent) {}

void ViewState::setMap(std::shared_ptr<const MapData> map, MapChange how) {
    // The selected sphere first, then those chosen, found again in the new map.
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::vector<std::optional<std::size_t>> found;
    const bool sameLoad = m_map && map && m_map->lines == map->lines;
    const bool keep = how != MapChange::Opened && how != MapChange::ChoiceLost;
    if (keep && m_map && map) {
        std::vector<std::size_t> kept{m_selected.value_or(none)};
        kept.insert(kept.end(), m_chosen.begin(), m_chosen.end());
        if (sameLoad || how == MapChange::KeptLines) {
            // The first look's spheres are the map's; an edit of the window's own kept the lines.
            for (const std::size_t sphere : kept) {
                found.push_back(sphere < m_map->spheres.size()
                                    ? map->sphereOfLine(m_map->spheres[sphere].line)
                                    : std::nullopt);
            }
        } else {
            // Another program may have added or removed lines before them: their numbers now
            // name other spheres.
            found = findAgain(m_map->spheres, map->spheres, kept);
        }
    }
    m_map = std::move(map);
    m_layers = m_map ? LayerView(*m_map, m_layerSettings) : LayerView();
    updateDrawn();
    m_selected.reset();
    m_partner.reset();
    m_chosen.clear();
    m_isChosen.clear();
    if (!found.empty()) {
        m_selected = found.front();
        std::vector<std::size_t> again;
        again.reserve(found.size() - 1);
        for (auto at = found.begin() + 1; at != found.end(); ++at) {
            if (*at) {
                again.push_back(**at);
            }
        }
        setChosen(std::move(again));
    }
    emit mapChanged();
    emit selectionChanged();
    emit cameraChanged();
}

ViewTransform ViewState::transform(SphereGrid::Plane plane, QSizeF size) const {
    if (plane == SphereGrid::Plane::XY) {
        return {m_x, m_y, m_scale, m_scale, size};
    }
    return {m_x, m_z, m_scale, m_stretchZ ? m_zScale : m_scale, size};
}

double ViewState::fittedZScale(QSizeF side) const {
    if (!m_map) {
        return m_scale;
    }
    const MapBounds& b = m_map->bounds;
    // A flat map has no height to fill: it stays at X's scale.
    if (b.maxZ - b.minZ <= 0.0 || side.height() <= 0.0) {
        return m_scale;
    }
    return std::clamp(fitting(side.height() * fitMargin, b.minZ, b.maxZ), m_minScale, maxScale);
}

void ViewState::fit(QSizeF top, QSizeF side) {
    if (m_map && !m_map->spheres.empty()) {
        const MapBounds& b = m_map->bounds;
        m_x = middle(b.minX, b.maxX);
        m_y = middle(b.minY, b.maxY);
        m_z = middle(b.minZ, b.maxZ);
        // The smallest scale wins, so the whole map fits in both views; Z counts only while it has
        // no scale of its own.
        double scale =
            std::min(fitting(top.width(), b.minX, b.maxX), fitting(top.height(), b.minY, b.maxY));
        scale = std::min(scale, fitting(side.width(), b.minX, b.maxX));
        if (!m_stretchZ) {
            scale = std::min(scale, fitting(side.height(), b.minZ, b.maxZ));
        }
        // A map too wide for the usual limit may still be seen whole.
        m_minScale = std::min(minScale, std::max(scale * fitMargin, 1e-306));
        m_scale = std::clamp(scale * fitMargin, m_minScale, maxScale);
    } else {
        m_x = m_y = m_z = 0.0;
        m_scale = 1.0;
        m_minScale = minScale;
    }
    // Comes after m_scale and m_minScale are set, as fittedZScale() reads both.
    m_zScale = fittedZScale(side);
    m_fitted = true;
    emit cameraChanged();
}

bool ViewState::zoomToChosen(QSizeF top, QSizeF side) {
    if (!m_map || m_chosen.empty()) {
        return false;
    }
    MapBounds b = boundsOfChosen(*m_map, m_chosen);
    if (b.empty) {
        return false;
    }
    // A speck is shown with room around it, not a unit across the whole view.
    constexpr double least = 10.0;
    const auto widen = [](double& lo, double& hi) {
        const double mid = middle(lo, hi);
        if (hi / 2 - lo / 2 < least) {
            lo = mid - least;
            hi = mid + least;
        }
    };
    widen(b.minX, b.maxX);
    widen(b.minY, b.maxY);
    widen(b.minZ, b.maxZ);
    m_x = middle(b.minX, b.maxX);
    m_y = middle(b.minY, b.maxY);
    m_z = middle(b.minZ, b.maxZ);
    double scale =
        std::min({fitting(top.width(), b.minX, b.maxX), fitting(top.height(), b.minY, b.maxY),
                  fitting(side.width(), b.minX, b.maxX)});
    if (!m_stretchZ) {
        scale = std::min(scale, fitting(side.height(), b.minZ, b.maxZ));
    }
    const double next = std::clamp(scale * fitMargin, m_minScale, maxScale);
    m_zScale = std::clamp(m_zScale * next / m_scale, m_minScale, maxScale);
    m_scale = next;
    m_fitted = false;
    emit cameraChanged();
    return true;
}

void ViewState::zoom(double factor, SphereGrid::Plane plane, double a, double b) {
    const double next = std::clamp(m_scale * factor, m_minScale, maxScale);
    factor = next / m_scale;
    m_scale = next;
    m_zScale = std::clamp(m_zScale * factor, m_minScale, maxScale);
    m_x = ViewTransform::within(a - (a - m_x) / factor);
    double& second = plane == SphereGrid::Plane::XY ? m_y : m_z;
    second = ViewTransform::within(b - (b - second) / factor);
    m_fitted = false;
    emit cameraChanged();
}

void ViewState::zoom(double factor) {
    zoom(factor, SphereGrid::Plane::XY, m_x, m_y);
}

void ViewState::pan(SphereGrid::Plane plane, double da, double db) {
    // Never past the largest double, where every point of the view would be one.
    m_x = ViewTransform::within(m_x + da);
    double& second = plane == SphereGrid::Plane::XY ? m_y : m_z;
    second = ViewTransform::within(second + db);
    m_fitted = false;
    emit cameraChanged();
}

void ViewState::centreOn(double x, double y, double z) {
    m_x = x;
    m_y = y;
    m_z = z;
    m_fitted = false;
    emit cameraChanged();
}

void ViewState::setStretchZ(bool stretch, QSizeF side) {
    if (stretch == m_stretchZ) {
        return;
    }
    m_stretchZ = stretch;
    if (stretch) {
        // Stretching never shows Z at a smaller scale than X.
        m_zScale = std::max(fittedZScale(side), m_scale);
        if (m_map && !m_map->spheres.empty()) {
            m_z = middle(m_map->bounds.minZ, m_map->bounds.maxZ);
        }
    }
    emit cameraChanged();
}

void ViewState::select(std::optional<std::size_t> sphere, std::optional<std::size_t> partner) {
    // The count matters too: with 3 and 7 chosen and 3 current, selecting 3 again must still let
    // go of 7.
    if (sphere == m_selected && partner == m_partner && m_chosen.size() == (sphere ? 1u : 0u)) {
        return;
    }
    m_selected = sphere;
    m_partner = partner;
    // A sphere of a locked or hidden layer is shown, not chosen.
    setChosen(sphere ? std::vector<std::size_t>{*sphere} : std::vector<std::size_t>{});
    emit selectionChanged();
}

void ViewState::choose(std::vector<std::size_t> spheres, bool add,
                       std::optional<std::size_t> current) {
    if (add) {
        spheres.insert(spheres.end(), m_chosen.begin(), m_chosen.end());
    }
    m_selected = current;
    m_partner.reset();
    setChosen(std::move(spheres));
    emit selectionChanged();
}

void ViewState::setChosen(std::vector<std::size_t> spheres) {
    const std::size_t count = m_map ? m_map->spheres.size() : 0;
    std::erase_if(spheres, [this](std::size_t s) { return !isChoosable(s); });
    std::sort(spheres.begin(), spheres.end());
    spheres.erase(std::unique(spheres.begin(), spheres.end()), spheres.end());
    m_chosen = std::move(spheres);
    m_isChosen.assign(m_chosen.empty() ? 0 : count, false);
    for (const std::size_t sphere : m_chosen) {
        m_isChosen[sphere] = true;
    }
}

void ViewState::setLayerSettings(LayerSettings settings) {
    m_layerSettings = std::move(settings);
    m_layers = m_map ? LayerView(*m_map, m_layerSettings) : LayerView();
    updateDrawn();
    // What is hidden or locked now is chosen no more.
    setChosen(m_chosen);
    emit layersChanged();
    emit selectionChanged();
}

void ViewState::setSideSlab(std::optional<YSlab> slab) {
    if (slab == m_slab) {
        return;
    }
    m_slab = slab;
    updateDrawn();
    emit layersChanged();
}

void ViewState::updateDrawn() {
    if (!m_map) {
        m_drawnTop.clear();
        m_drawnSide.clear();
        return;
    }
    m_drawnTop = drawnSpheres(*m_map, m_layers, std::nullopt);
    m_drawnSide = m_slab ? drawnSpheres(*m_map, m_layers, m_slab) : m_drawnTop;
}

std::vector<std::size_t> ViewState::spheresInBand(SphereGrid::Plane plane, double a0, double b0,
                                                  double a1, double b1) const {
    if (!m_map) {
        return {};
    }
    std::vector<std::size_t> found = talvane::spheresInBand(*m_map, plane, a0, b0, a1, b1);
    std::erase_if(found, [&](std::size_t s) { return !isDrawn(plane, s) || !isChoosable(s); });
    return found;
}

void ViewState::setSnapToGrid(bool snap) {
    if (snap != m_snap) {
        m_snap = snap;
        emit snapChanged();
    }
}

void ViewState::setTypedGridStep(double step) {
    step = std::isfinite(step) && step > 0 ? step : 0.0;
    if (step != m_typedStep) {
        m_typedStep = step;
        emit snapChanged();
    }
}

double ViewState::gridStep() const {
    if (m_typedStep > 0) {
        return m_typedStep;
    }
    // Whole units at the least, as generation writes them.
    return std::max(1.0, niceStep(tickSpacingPixels / m_scale));
}

double ViewState::snapped(double value) const {
    if (!m_snap || !std::isfinite(value)) {
        return value;
    }
    const double step = gridStep();
    const double on = std::round(value / step) * step;
    return std::isfinite(on) ? on : value;
}

} // namespace talvane
