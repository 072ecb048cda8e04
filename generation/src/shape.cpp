#include "talvane/shape.h"

#include "talvane/random_source.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace talvane {

namespace {

using Vector = std::array<double, 3>;

constexpr double twoPi = 6.283185307179586;

// cos and sin of a turn of u (2 pi u radians), u in [0, 1]. Library sines may differ in the last
// bit from one machine to the next, so this is built from basic arithmetic: the nearest quarter
// turn is taken off exactly, and the rest, at most an eighth of a turn, goes into Taylor series
// that are exact to the last bit there.
[[gnu::always_inline]] inline std::array<double, 2> turn(double u) {
    const double quarter = std::floor(u * 4 + 0.5);
    const double x = (u - quarter * 0.25) * twoPi; // |x| <= pi / 4
    const double x2 = x * x;
    // Terms up to x^17 and x^18: the first left out is below 1e-17 for |x| <= pi / 4. Each step
    // is s = 1 - x2 / (n (n - 1)) * s, for n from 17 down to 3 for the sine and from 18 down to 2
    // for the cosine: the two series go side by side, a lane each, so that each step is one
    // division of a pair, every lane rounded as alone.
    using Pair = double __attribute__((vector_size(16)));
    const Pair square = {x2, x2};
    Pair sc = {1.0, 1.0};
    for (int n = 17; n >= 3; n -= 2) {
        const Pair divisor = {static_cast<double>(n * (n - 1)), static_cast<double>((n + 1) * n)};
        sc = 1.0 - square / divisor * sc;
    }
    const double s = sc[0] * x;
    const double c = 1.0 - x2 / 2 * sc[1];
    switch (static_cast<int>(quarter) & 3) {
    case 1:
        return {-s, c};
    case 2:
        return {-c, -s};
    case 3:
        return {s, -c};
    default:
        return {c, s};
    }
}

// Cube root of v >= 0 by Newton's method, for the same reason as turn: v = m 2^(3k) with m in
// [0.5, 4) exactly, and from 1 the iteration has settled on the root of m after eight steps.
double cubeRoot(double v) {
    if (v <= 0) {
        return 0;
    }
    int exponent = 0;
    double m = std::frexp(v, &exponent);
    const int extra = ((exponent % 3) + 3) % 3;
    m = std::ldexp(m, extra);
    exponent -= extra;
    double y = 1.0;
    for (int i = 0; i < 8; ++i) {
        y = (2 * y + m / (y * y)) / 3;
    }
    return std::ldexp(y, exponent / 3);
}

// std::round, halves away from zero, without a call: below 2^52 the whole part converts exactly
// and the fraction is the exact difference; from there on every double is whole.
double roundToWhole(double v) {
    const double magnitude = std::fabs(v);
    if (!(magnitude < 0x1p52)) {
        return v;
    }
    const double whole = static_cast<double>(static_cast<std::int64_t>(magnitude));
    return std::copysign(whole + static_cast<double>(magnitude - whole >= 0.5), v);
}

double dot(const Vector& a, const Vector& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vector cross(const Vector& a, const Vector& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vector scaled(const Vector& v, double by) {
    return {v[0] * by, v[1] * by, v[2] * by};
}

Vector offsetOf(const SpherePosition& at, const SpherePosition& from) {
    return {at.x - from.x, at.y - from.y, at.z - from.z};
}

// A point cloud's hull in the plane (Andrew's monotone chain): the outline of a lane in a view
// is the hull of its two end discs.
std::vector<std::array<double, 2>> hull(std::vector<std::array<double, 2>> points) {
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    if (points.size() < 3) {
        return points;
    }
    const auto turnsLeft = [](const auto& o, const auto& a, const auto& b) {
        return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]) > 0;
    };
    std::vector<std::array<double, 2>> out(2 * points.size());
    std::size_t k = 0;
    for (const auto& p : points) {
        while (k >= 2 && !turnsLeft(out[k - 2], out[k - 1], p)) {
            --k;
        }
        out[k++] = p;
    }
    for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && !turnsLeft(out[k - 2], out[k - 1], points[i])) {
            --k;
        }
        out[k++] = points[i];
    }
    out.resize(k - 1);
    return out;
}

constexpr int circleSteps = 96;

OutlinePath circle(double h, double v, double radius) {
    OutlinePath path;
    for (int i = 0; i < circleSteps; ++i) {
        const auto [c, s] = turn(static_cast<double>(i) / circleSteps);
        path.points.push_back({h + radius * c, v + radius * s});
    }
    return path;
}

OutlinePath box(double h0, double v0, double h1, double v1) {
    return {{{h0, v0}, {h1, v0}, {h1, v1}, {h0, v1}}, true};
}

// Circles of the radii given (an inner radius of 0 is no circle): the section of a ball, a
// shell or a ring through its centre.
std::vector<OutlinePath> circles(double h, double v, double inner, double outer) {
    std::vector<OutlinePath> paths{circle(h, v, outer)};
    if (inner > 0) {
        paths.push_back(circle(h, v, inner));
    }
    return paths;
}

} // namespace

Shape::Shape(const ShapeSpec& spec, const SpherePosition& center, std::optional<double> flatZ)
    : m_spec(spec), m_center(center), m_flatZ(flatZ) {
    if (spec.kind != ShapeKind::Lane) {
        return;
    }
    Vector along = offsetOf(spec.to, center);
    if (flatZ) {
        along[2] = 0;
    }
    m_length = std::sqrt(dot(along, along));
    m_axis = scaled(along, 1 / m_length);
    if (flatZ) {
        m_across1 = {-m_axis[1], m_axis[0], 0};
        return;
    }
    // Across the axis: crossed with the coordinate axis it leans on least, so never parallel.
    Vector helper{};
    const Vector size{std::fabs(m_axis[0]), std::fabs(m_axis[1]), std::fabs(m_axis[2])};
    helper[static_cast<std::size_t>(std::min_element(size.begin(), size.end()) - size.begin())] = 1;
    const Vector across = cross(m_axis, helper);
    m_across1 = scaled(across, 1 / std::sqrt(dot(across, across)));
    m_across2 = cross(m_axis, m_across1);
}

std::size_t Shape::drawsPerPosition() const {
    switch (m_spec.kind) {
    case ShapeKind::Ring:
        return !m_flatZ && m_spec.thickness > 0 ? 3 : 2;
    case ShapeKind::Ball:
    case ShapeKind::Shell:
    case ShapeKind::Lane:
        break;
    }
    return m_flatZ ? 2 : 3;
}

template <class Source>
[[gnu::always_inline]] inline SpherePosition Shape::drawFrom(Source& random) const {
    const double outer = m_spec.outer;
    const double inner = m_spec.kind == ShapeKind::Ball ? 0 : m_spec.inner;
    const double z0 = m_flatZ.value_or(m_center.z);
    Vector d{};
    switch (m_spec.kind) {
    case ShapeKind::Ball:
    case ShapeKind::Shell:
        if (!m_flatZ) {
            // The share of the volume within r grows as r^3; the direction is uniform on the
            // sphere when its Z is uniform (Archimedes) and its angle round Z too.
            const double k = (inner / outer) * (inner / outer) * (inner / outer);
            const double r = outer * cubeRoot(k + drawUnitFrom(random) * (1 - k));
            const double z = 1 - 2 * static_cast<double>(drawUnitFrom(random));
            const double across = std::sqrt(std::max(0.0, 1 - z * z));
            const auto [c, s] = turn(drawUnitFrom(random));
            d = {r * across * c, r * across * s, r * z};
            break;
        }
        [[fallthrough]];
    case ShapeKind::Ring: {
        // The share of an annulus' area within r grows as r^2.
        const double k = (inner / outer) * (inner / outer);
        const double r = outer * std::sqrt(k + drawUnitFrom(random) * (1 - k));
        const auto [c, s] = turn(drawUnitFrom(random));
        d = {r * c, r * s, 0};
        if (m_spec.kind == ShapeKind::Ring && drawsPerPosition() == 3) {
            d[2] = m_spec.thickness * (drawUnitFrom(random) - 0.5);
        }
        break;
    }
    case ShapeKind::Lane: {
        const double t = m_length * drawUnitFrom(random);
        const double half = m_spec.width / 2;
        if (m_flatZ) {
            const double across = m_spec.width * (drawUnitFrom(random) - 0.5);
            for (std::size_t i = 0; i < 2; ++i) {
                d[i] = t * m_axis[i] + across * m_across1[i];
            }
        } else {
            // A point of the disc across the axis: radius by the square root, as for a ring.
            const double r = half * std::sqrt(static_cast<double>(drawUnitFrom(random)));
            const auto [c, s] = turn(drawUnitFrom(random));
            for (std::size_t i = 0; i < 3; ++i) {
                d[i] = t * m_axis[i] + r * c * m_across1[i] + r * s * m_across2[i];
            }
        }
        break;
    }
    }
    return {m_center.x + d[0], m_center.y + d[1], m_flatZ ? z0 : m_center.z + d[2]};
}

SpherePosition Shape::draw(RandomSource& random) const {
    return drawFrom(random);
}

bool Shape::contains(const SpherePosition& at) const {
    Vector d = offsetOf(at, m_center);
    if (m_flatZ) {
        if (at.z != *m_flatZ) {
            return false;
        }
        d[2] = 0;
    }
    const double outer = m_spec.outer;
    const double inner = m_spec.inner;
    switch (m_spec.kind) {
    case ShapeKind::Ball:
        return dot(d, d) <= outer * outer;
    case ShapeKind::Shell: {
        const double r2 = dot(d, d);
        return inner * inner <= r2 && r2 <= outer * outer;
    }
    case ShapeKind::Ring: {
        const double r2 = d[0] * d[0] + d[1] * d[1];
        return inner * inner <= r2 && r2 <= outer * outer &&
               std::fabs(d[2]) <= m_spec.thickness / 2;
    }
    case ShapeKind::Lane:
        break;
    }
    const double t = dot(d, m_axis);
    if (t < 0 || t > m_length) {
        return false;
    }
    const Vector off{d[0] - t * m_axis[0], d[1] - t * m_axis[1], d[2] - t * m_axis[2]};
    const double half = m_spec.width / 2;
    return dot(off, off) <= half * half;
}

template <class Source> std::optional<SpherePosition> Shape::drawWholeFrom(Source& random) const {
    for (std::size_t miss = 0; miss < maxMissesInARow; ++miss) {
        SpherePosition at = drawFrom(random);
        at.x = roundToWhole(at.x);
        at.y = roundToWhole(at.y);
        if (!m_flatZ) {
            at.z = roundToWhole(at.z);
        }
        if (contains(at)) {
            return at;
        }
    }
    return std::nullopt;
}

std::optional<SpherePosition> Shape::drawWhole(RandomSource& random) const {
    return drawWholeFrom(random);
}

std::optional<SpherePosition> Shape::drawWhole(SeededRandomSource& random) const {
    return drawWholeFrom(random);
}

std::optional<SpherePosition> Shape::drawWhole(ClockRandomSource& random) const {
    return drawWholeFrom(random);
}

std::array<SpherePosition, 2> Shape::bounds() const {
    const SpherePosition& c = m_center;
    Vector reach{m_spec.outer, m_spec.outer, m_spec.outer};
    Vector low{c.x, c.y, c.z};
    Vector high = low;
    if (m_spec.kind == ShapeKind::Ring) {
        reach[2] = m_spec.thickness / 2;
    } else if (m_spec.kind == ShapeKind::Lane) {
        const double half = m_spec.width / 2;
        for (std::size_t i = 0; i < 3; ++i) {
            const double end = low[i] + m_length * m_axis[i];
            low[i] = std::min(low[i], end);
            high[i] = std::max(high[i], end);
            // An end disc reaches out along an axis as far as the disc's plane leans onto it.
            reach[i] = half * std::sqrt(std::max(0.0, 1 - m_axis[i] * m_axis[i]));
        }
    }
    for (std::size_t i = 0; i < 3; ++i) {
        low[i] -= reach[i];
        high[i] += reach[i];
    }
    if (m_flatZ) {
        low[2] = high[2] = *m_flatZ;
    }
    return {SpherePosition{low[0], low[1], low[2]}, SpherePosition{high[0], high[1], high[2]}};
}

ShapeOutline Shape::outline() const {
    const SpherePosition& c = m_center;
    ShapeOutline out;
    const auto [low, high] = bounds();
    if (m_spec.kind == ShapeKind::Lane && !m_flatZ) {
        // The hull of the two end discs, seen from above and from the side.
        std::vector<std::array<double, 2>> top, side;
        const double half = m_spec.width / 2;
        for (const double t : {0.0, m_length}) {
            for (int i = 0; i < circleSteps; ++i) {
                const auto [cs, sn] = turn(static_cast<double>(i) / circleSteps);
                Vector p{c.x, c.y, c.z};
                for (std::size_t k = 0; k < 3; ++k) {
                    p[k] += t * m_axis[k] + half * (cs * m_across1[k] + sn * m_across2[k]);
                }
                top.push_back({p[0], p[1]});
                side.push_back({p[0], p[2]});
            }
        }
        out.top.push_back({hull(std::move(top)), true});
        out.side.push_back({hull(std::move(side)), true});
        return out;
    }
    if (m_spec.kind == ShapeKind::Lane) {
        const double half = m_spec.width / 2;
        OutlinePath strip;
        for (const auto& [t, s] :
             {std::pair{0.0, -half}, {m_length, -half}, {m_length, half}, {0.0, half}}) {
            strip.points.push_back(
                {c.x + t * m_axis[0] + s * m_across1[0], c.y + t * m_axis[1] + s * m_across1[1]});
        }
        out.top.push_back(std::move(strip));
    } else {
        const double inner = m_spec.kind == ShapeKind::Ball ? 0 : m_spec.inner;
        out.top = circles(c.x, c.y, inner, m_spec.outer);
        if (!m_flatZ && m_spec.kind == ShapeKind::Ring) {
            const double z0 = c.z - m_spec.thickness / 2;
            const double z1 = c.z + m_spec.thickness / 2;
            // Seen from the side, the belt covers its whole breadth: the hole is hidden.
            out.side = {box(c.x - m_spec.outer, z0, c.x + m_spec.outer, z1)};
        } else if (!m_flatZ) {
            out.side = circles(c.x, c.z, inner, m_spec.outer);
        }
    }
    if (m_flatZ) {
        // Seen from the side, a flat field is a line at its Z.
        out.side.push_back({{{low.x, *m_flatZ}, {high.x, *m_flatZ}}, false});
    }
    return out;
}

} // namespace talvane
