#pragma once

// A field's shape around a centre: where the spheres of a belt, a shell or a cluster may lie.
//   ShapeSpec + centre (+ flat Z) -> Shape -> drawWhole (unit values -> a whole-unit position
//   inside the shape) and outline (what a picture draws of it).
// Every draw is uniform in the shape's volume (its area when flat), by inverse transforms of
// unit values and never by drawing in a box and throwing away what falls outside. Only basic
// arithmetic and square roots are used, so a seed gives the same bits on every machine.

#include "talvane/generator.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace talvane {

class RandomSource;
class SeededRandomSource;
class ClockRandomSource;

enum class ShapeKind { Ball, Shell, Ring, Lane };

// Sizes in game units. Ball: outer. Shell and ring: 0 <= inner < outer; a ring lies in the X-Y
// plane, thickness (0 or more) across it. Lane: a cylinder of diameter width from the centre to
// `to` (a point of the map, not an offset). What makes one valid is at Shape::make.
struct ShapeSpec {
    ShapeKind kind = ShapeKind::Ball;
    double inner = 0;
    double outer = 0;
    double thickness = 0;
    SpherePosition to;
    double width = 0;
};

// Why no shape can be made of a spec or of the texts of its sizes, in the words of ShapeNames.
struct ShapeRefusal {
    std::string message;
    bool operator==(const ShapeRefusal&) const = default;
};

// The sizes of a shape as typed, each empty when not given.
struct ShapeTexts {
    std::optional<std::string> inner{}, outer{}, thickness{}, to{}, width{};
};

enum class ShapeSize { Inner, Outer, Thickness, To, Width };

// Whether a shape of this kind takes the size, and whether it cannot do without it.
bool takesSize(ShapeKind kind, ShapeSize size);
bool needsSize(ShapeKind kind, ShapeSize size);

// What the refusals call the sizes, the kinds and the choices beside them: a front end's words
// for them. Without others, the command line's options.
struct ShapeNames {
    // By ShapeSize.
    std::array<std::string_view, 5> sizes{"--inner", "--outer", "--thickness", "--to", "--width"};
    // By ShapeKind.
    std::array<std::string_view, 4> kinds{"--shape ball", "--shape shell", "--shape ring",
                                          "--shape lane"};
    std::string_view center = "--center";
    std::string_view flat = "--flat";
};

// Reads the sizes a shape of this kind takes, each a number from its least (a unit for the outer
// radius and the width, else 0) to 1e12, beyond any map; `to` as three numbers X,Y,Z. A size the
// kind does not take, or one it needs and lacks, is refused, and so is every spec that
// Shape::make refuses around this centre, flat or not; the first problem is the refusal.
std::variant<ShapeSpec, ShapeRefusal> readShape(ShapeKind kind, const ShapeTexts& texts,
                                                const SpherePosition& center, bool flat,
                                                const ShapeNames& names = {});

// Three finite numbers X,Y,Z, as numeric fields are written.
std::optional<SpherePosition> readPoint(std::string_view text);

// A path of one view of a picture: horizontal and vertical coordinates in game units.
struct OutlinePath {
    std::vector<std::array<double, 2>> points;
    bool closed = true;
};
// The top view shows X against Y, the side view X against Z.
struct ShapeOutline {
    std::vector<OutlinePath> top;
    std::vector<OutlinePath> side;
};

class Shape {
public:
    // How many positions in a row may round to a point outside the shape before drawWhole gives
    // up: a shape thinner than a unit, or one around a centre between whole units, may hold
    // few whole-unit points or none.
    static constexpr std::size_t maxMissesInARow = 1000;

    // With a flat Z the shape is laid in the plane at that Z: a ball or a shell becomes a disc or
    // an annulus of the same radii, a ring its annulus, a lane the strip of its width from the
    // centre's X and Y to those of `to`. The only way to a shape: every size the kind takes from
    // its least to 1e12, the radii at least a unit apart, a ring's thickness 0 or at least 1 and
    // none when flat, a ring of no thickness at a whole Z, a lane from 1 to 1e12 long (in X and Y
    // when flat); a shape at least a unit across in every direction, so that rounding to whole
    // units leaves positions inside. A spec made here was read before, by readShape in its front
    // end's words: what is refused here is said in the command line's.
    static std::variant<Shape, ShapeRefusal>
    make(const ShapeSpec& spec, const SpherePosition& center, std::optional<double> flatZ);

    // Unit values drawn for one position: ball and shell 3 (2 flat), ring 2 and one more for a
    // thickness, lane 3 (2 flat).
    std::size_t drawsPerPosition() const;
    // One position uniform in the shape, from drawsPerPosition() draws.
    SpherePosition draw(RandomSource& random) const;
    bool contains(const SpherePosition& at) const;
    // Draws until a position rounded to whole units (a flat Z stays as given) lies inside the
    // shape; nothing after maxMissesInARow misses in a row.
    std::optional<SpherePosition> drawWhole(RandomSource& random) const;
    // The same for the program's own sources, with their draws as inline calls.
    std::optional<SpherePosition> drawWhole(SeededRandomSource& random) const;
    std::optional<SpherePosition> drawWhole(ClockRandomSource& random) const;

    ShapeOutline outline() const;
    // The box around the shape: lowest and highest X, Y and Z.
    std::array<SpherePosition, 2> bounds() const;

private:
    template <class Source> SpherePosition drawFrom(Source& random) const;
    template <class Source> std::optional<SpherePosition> drawWholeFrom(Source& random) const;

    Shape(const ShapeSpec& spec, const SpherePosition& center, std::optional<double> flatZ);

    ShapeSpec m_spec;
    SpherePosition m_center;
    std::optional<double> m_flatZ;
    // Lane: the unit vector along the axis, two across it, its length (in the plane when flat).
    std::array<double, 3> m_axis{}, m_across1{}, m_across2{};
    double m_length = 0;
};

} // namespace talvane
