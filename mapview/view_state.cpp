#include "talvane/view_state.h"

#include <algorithm>
#include <cmath>

namespace talvane {

namespace {

// Room left around a fitted map, and how far in and out a view may go.
constexpr double fitMargin = 0.92;
constexpr double minScale = 1e-12;
constexpr double maxScale = 1e6;

double extent(double lo, double hi) {
    return std::max(hi - lo, 1.0);
}

} // namespace

ViewState::ViewState(QObject* parent) : QObject(parent) {}

void ViewState::setMap(std::shared_ptr<const MapData> map, bool keepCamera) {
    std::optional<std::uint64_t> selectedLine;
    if (keepCamera && m_map && m_selected) {
        selectedLine = m_map->spheres[*m_selected].line;
    }
    m_map = std::move(map);
    m_selected.reset();
    m_partner.reset();
    if (selectedLine && m_map) {
        m_selected = m_map->sphereOfLine(*selectedLine);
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
    return std::clamp(side.height() * fitMargin / extent(b.minZ, b.maxZ), minScale, maxScale);
}

void ViewState::fit(QSizeF top, QSizeF side) {
    if (m_map && !m_map->spheres.empty()) {
        const MapBounds& b = m_map->bounds;
        m_x = (b.minX + b.maxX) / 2;
        m_y = (b.minY + b.maxY) / 2;
        m_z = (b.minZ + b.maxZ) / 2;
        double scale =
            std::min(top.width() / extent(b.minX, b.maxX), top.height() / extent(b.minY, b.maxY));
        scale = std::min(scale, side.width() / extent(b.minX, b.maxX));
        if (!m_stretchZ) {
            scale = std::min(scale, side.height() / extent(b.minZ, b.maxZ));
        }
        m_scale = std::clamp(scale * fitMargin, minScale, maxScale);
    } else {
        m_x = m_y = m_z = 0.0;
        m_scale = 1.0;
    }
    m_zScale = fittedZScale(side);
    m_fitted = true;
    emit cameraChanged();
}

void ViewState::zoom(double factor, SphereGrid::Plane plane, double a, double b) {
    const double next = std::clamp(m_scale * factor, minScale, maxScale);
    factor = next / m_scale;
    m_scale = next;
    m_zScale = std::clamp(m_zScale * factor, minScale, maxScale);
    m_x = a - (a - m_x) / factor;
    double& second = plane == SphereGrid::Plane::XY ? m_y : m_z;
    second = b - (b - second) / factor;
    m_fitted = false;
    emit cameraChanged();
}

void ViewState::zoom(double factor) {
    zoom(factor, SphereGrid::Plane::XY, m_x, m_y);
}

void ViewState::pan(SphereGrid::Plane plane, double da, double db) {
    m_x += da;
    (plane == SphereGrid::Plane::XY ? m_y : m_z) += db;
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
        m_zScale = std::max(fittedZScale(side), m_scale);
        if (m_map && !m_map->spheres.empty()) {
            m_z = (m_map->bounds.minZ + m_map->bounds.maxZ) / 2;
        }
    }
    emit cameraChanged();
}

void ViewState::select(std::optional<std::size_t> sphere, std::optional<std::size_t> partner) {
    if (sphere == m_selected && partner == m_partner) {
        return;
    }
    m_selected = sphere;
    m_partner = partner;
    emit selectionChanged();
}

} // namespace talvane
