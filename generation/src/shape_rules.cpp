/*
 * Turns the sizes of a shape into a checked spec or shape, or into a refusal worded for the first
 * rule broken. Two tables drive the checks: one holds each size's text, value and least, the other
 * the sizes each kind needs or may take. readShape starts from typed texts and Shape::make from a
 * filled spec. Both check each size alone first, then pass the spec to specProblem for the rules
 * between sizes, which can so count on numbers in range.
 */
#include "talvane/numbers.h"
#include "talvane/shape.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace talvane {

namespace {

// Sizes beyond any map: their squares and cubes would lose the unit.
constexpr double largestSize = 1e12;

// Each size: where its text and value are, and its least; a size below a unit would leave
// hardly any whole-unit positions.
struct SizeRow {
    ShapeSize size;
    // Pointers to members let one loop over the rows read any text and fill any value.
    std::optional<std::string> ShapeTexts::*text;
    double ShapeSpec::*value; // none for the point `to`
    double least;
};
// Both entry points check in this order, so it decides which problem is told first: a shell with
// neither radius typed is refused for the inner one.
const SizeRow sizeRows[] = {
    {ShapeSize::Inner, &ShapeTexts::inner, &ShapeSpec::inner, 0},
    {ShapeSize::Outer, &ShapeTexts::outer, &ShapeSpec::outer, 1},
    {ShapeSize::Thickness, &ShapeTexts::thickness, &ShapeSpec::thickness, 0},
    {ShapeSize::To, &ShapeTexts::to, nullptr, 0},
    {ShapeSize::Width, &ShapeTexts::width, &ShapeSpec::width, 1}};

// The sizes each kind needs, then those it takes besides.
struct KindRow {
    ShapeKind kind;
    std::vector<ShapeSize> required, optional;
};
const KindRow kindRows[] = {
    {ShapeKind::Ball, {ShapeSize::Outer}, {}},
    {ShapeKind::Shell, {ShapeSize::Inner, ShapeSize::Outer}, {}},
    {ShapeKind::Ring, {ShapeSize::Inner, ShapeSize::Outer}, {ShapeSize::Thickness}},
    {ShapeKind::Lane, {ShapeSize::To, ShapeSize::Width}, {}},
};

// The match is dereferenced unchecked, so a new kind must have its row in kindRows before it gets
// here.
const KindRow& rowOf(ShapeKind kind) {
    return *std::find_if(std::begin(kindRows), std::end(kindRows),
                         [kind](const KindRow& r) { return r.kind == kind; });
}

// With alsoOptional false this asks whether the kind needs the size, with true whether it accepts
// it at all.
bool takes(const KindRow& row, ShapeSize size, bool alsoOptional) {
    return std::ranges::find(row.required, size) != row.required.end() ||
           (alsoOptional && std::ranges::find(row.optional, size) != row.optional.end());
}

// The words a refusal names things by.
struct Words {
    // Held by reference: the names must outlive this object.
    const ShapeNames& names;
    // The enum value is the index, so names.sizes must follow the order of ShapeSize, and
    // names.kinds that of ShapeKind.
    std::string operator()(ShapeSize size) const {
        return std::string(names.sizes[static_cast<std::size_t>(size)]);
    }
    std::string operator()(ShapeKind kind) const {
        return std::string(names.kinds[static_cast<std::size_t>(kind)]);
    }
    // "--inner, --outer and --thickness": every size the kind takes.
    std::string takenBy(const KindRow& row) const {
        std::vector<ShapeSize> all = row.required;
        all.insert(all.end(), row.optional.begin(), row.optional.end());
        std::string list;
        for (std::size_t i = 0; i < all.size(); ++i) {
            // Of three sizes, i = 1 gets a comma and i = 2 gets " and "; of two, i = 1 is already
            // the last and gets " and ".
            list += i == 0 ? "" : i + 1 == all.size() ? " and " : ", ";
            list += (*this)(all[i]);
        }
        return list;
    }
};

// A size of `text` that is not a number, or one outside what the size takes.
std::optional<ShapeRefusal> sizeProblem(const SizeRow& row, std::optional<double> value,
                                        const std::string& text, const Words& name) {
    // Tested first so that infinity is told it is too large, not that it is no number.
    if (value && *value > largestSize) {
        return ShapeRefusal{name(row.size) +
                            " is too large: the largest number it takes is 1e12, beyond any map, "
                            "not \"" +
                            text + "\"."};
    }
    // NaN needs its own test, since comparing it with the least is false either way.
    if (!value || std::isnan(*value) || *value < row.least || *value > largestSize) {
        return ShapeRefusal{name(row.size) + " must be a number from " + numberText(row.least) +
                            " to 1e12, not \"" + text + "\"" +
                            (row.least > 0 ? ": a shape must be at least a unit across." : ".")};
    }
    return std::nullopt;
}

// What the radii of a shell or a ring must be together.
std::optional<ShapeRefusal> radiiProblem(const ShapeSpec& spec, const ShapeTexts* typed,
                                         const Words& name) {
    // Quotes what was typed, if anything was; Shape::make passes no texts, so there the value
    // itself is written out.
    const auto text = [typed](std::optional<std::string> ShapeTexts::*size, double value) {
        return typed != nullptr && typed->*size ? *(typed->*size) : numberText(value);
    };
    const std::string inner = name(ShapeSize::Inner), outer = name(ShapeSize::Outer);
    // Comes before the gap test, which reversed radii would fail too, with a less telling message.
    if (spec.inner >= spec.outer) {
        return ShapeRefusal{inner + " must be below " + outer + ": the inner radius " +
                            text(&ShapeTexts::inner, spec.inner) + " is not below the outer " +
                            text(&ShapeTexts::outer, spec.outer) + "."};
    }
    // Radii 10 and 10.5 are refused here, 10 and 11 pass.
    if (spec.outer - spec.inner < 1) {
        return ShapeRefusal{inner + " and " + outer +
                            " must be at least 1 apart: a shape must be at least a unit across."};
    }
    return std::nullopt;
}

// What a ring's thickness must be, flat or around this centre.
std::optional<ShapeRefusal> thicknessProblem(const ShapeSpec& spec, const SpherePosition& center,
                                             bool flat, const ShapeTexts* typed,
                                             const Words& name) {
    const std::string thickness = name(ShapeSize::Thickness);
    // A typed "0" counts as given and is refused with a flat ring; in a bare spec, 0 can only mean
    // that none was given.
    const bool thicknessGiven = typed != nullptr ? bool(typed->thickness) : spec.thickness != 0;
    if (thicknessGiven && flat) {
        return ShapeRefusal{thickness + " cannot be given with " + std::string(name.names.flat) +
                            ": a flat ring lies at the one Z."};
    }
    // The table's least is 0, as 0 is allowed, so a thickness such as 0.5 gets past sizeProblem
    // and is caught here.
    if (spec.thickness > 0 && spec.thickness < 1) {
        const std::string typedText =
            typed != nullptr && typed->thickness ? *typed->thickness : numberText(spec.thickness);
        return ShapeRefusal{thickness + " must be 0 or at least 1, not \"" + typedText +
                            "\": a shape must be at least a unit across."};
    }
    // Without this, Shape::drawWhole could only miss: around a Z of 0.5 each draw is rounded to 1,
    // which is 0.5 off a ring that allows no distance in Z.
    if (spec.thickness == 0 && !flat && center.z != std::round(center.z)) {
        return ShapeRefusal{name(ShapeKind::Ring) + " without a " + thickness +
                            " puts every sphere at the Z of " + std::string(name.names.center) +
                            ", " + numberText(center.z) + ", which is no whole number: give a " +
                            "whole Z, a " + thickness + " of 1 or more, or " +
                            std::string(name.names.flat) + "."};
    }
    return std::nullopt;
}

// How long a lane is from the centre to its end.
std::optional<ShapeRefusal> laneProblem(const ShapeSpec& spec, const SpherePosition& center,
                                        bool flat, const Words& name) {
    const std::string to = name(ShapeSize::To);
    const double dx = spec.to.x - center.x, dy = spec.to.y - center.y;
    // A flat lane is measured as Shape's constructor does, without Z: from 0,0,0 to 0,0,500 it has
    // length 0.
    const double dz = flat ? 0 : spec.to.z - center.z;
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Written as a negation so that a NaN length is refused as well. The constructor divides by
    // this length.
    if (!(length >= 1)) {
        return ShapeRefusal{
            to + " must lie at least 1 from the centre" +
            (flat ? " in X and Y (with " + std::string(name.names.flat) + ")" : std::string()) +
            ": the lane runs from the centre to " + to + " and would have no length."};
    }
    // The table bounds no coordinate of the end point, so this is the upper limit for a lane; it
    // also catches squares that overflow to infinity.
    if (length > largestSize) {
        return ShapeRefusal{to + " lies farther than 1e12 from the centre, beyond any map."};
    }
    return std::nullopt;
}

// What the sizes must be together; the words quote a size as typed where there is a text.
std::optional<ShapeRefusal> specProblem(const ShapeSpec& spec, const SpherePosition& center,
                                        bool flat, const ShapeTexts* typed, const Words& name) {
    switch (spec.kind) {
    case ShapeKind::Shell:
        return radiiProblem(spec, typed, name);
    case ShapeKind::Ring:
        // Radii go first, so a ring wrong in both is told of its radii.
        if (auto problem = radiiProblem(spec, typed, name)) {
            return problem;
        }
        return thicknessProblem(spec, center, flat, typed, name);
    case ShapeKind::Lane:
        return laneProblem(spec, center, flat, name);
    // A ball has a single size, already checked alone.
    case ShapeKind::Ball:
        break;
    }
    return std::nullopt;
}

std::string pointText(const SpherePosition& at) {
    return numberText(at.x) + "," + numberText(at.y) + "," + numberText(at.z);
}

// The point `to` of a lane: three numbers X,Y,Z.
ShapeRefusal notAPoint(const std::string& text, const Words& name) {
    return ShapeRefusal{name(ShapeSize::To) + " must be three numbers X,Y,Z such as 90000,0,0, " +
                        "not \"" + text + "\"."};
}

} // namespace

std::optional<SpherePosition> readPoint(std::string_view text) {
    double values[3] = {};
    std::size_t count = 0;
    std::size_t start = 0;
    for (;;) {
        const auto comma = text.find(',', start);
        // For the last number comma is npos, and substr cuts the huge count down to the end of the
        // text.
        const auto value = parseNumber(text.substr(start, comma - start));
        // The count is tested before storing, so the fourth number of "1,2,3,4" ends the read
        // instead of landing past the array.
        if (!value || !std::isfinite(*value) || count == std::size(values)) {
            return std::nullopt;
        }
        values[count++] = *value;
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    // Too few numbers, as in "1,2".
    if (count != std::size(values)) {
        return std::nullopt;
    }
    return SpherePosition{values[0], values[1], values[2]};
}

bool takesSize(ShapeKind kind, ShapeSize size) {
    return takes(rowOf(kind), size, true);
}

bool needsSize(ShapeKind kind, ShapeSize size) {
    return takes(rowOf(kind), size, false);
}

std::variant<ShapeSpec, ShapeRefusal> readShape(ShapeKind kind, const ShapeTexts& texts,
                                                const SpherePosition& center, bool flat,
                                                const ShapeNames& names) {
    const Words name{names};
    const KindRow& row = rowOf(kind);
    ShapeSpec spec;
    spec.kind = kind;
    for (const SizeRow& size : sizeRows) {
        const auto& text = texts.*size.text;
        if (text && !takes(row, size.size, true)) {
            return ShapeRefusal{name(size.size) + " is not an option of " + name(kind) +
                                ", which takes " + name.takenBy(row) + "."};
        }
        if (!text && takes(row, size.size, false)) {
            return ShapeRefusal{name(kind) + " needs " + name(size.size) + "."};
        }
        // An optional size left out keeps the spec's default; the end point has no single number
        // and is read after the loop.
        if (!text || size.value == nullptr) {
            continue;
        }
        // Infinity is let through so that sizeProblem can word its refusal.
        const auto value = parseNumberOrInfinity(*text);
        if (auto problem = sizeProblem(size, value, *text, name)) {
            return *std::move(problem);
        }
        spec.*size.value = *value;
    }
    if (kind == ShapeKind::Lane) {
        // The text is there: a lane needs this size, and the loop has returned if it was missing.
        const auto to = readPoint(*texts.to);
        if (!to) {
            return notAPoint(*texts.to, name);
        }
        spec.to = *to;
    }
    if (auto problem = specProblem(spec, center, flat, &texts, name)) {
        return *std::move(problem);
    }
    return spec;
}

// Checks the spec afresh, whoever filled it. Sizes the kind does not take are passed over here,
// where readShape refuses them.
std::variant<Shape, ShapeRefusal> Shape::make(const ShapeSpec& spec, const SpherePosition& center,
                                              std::optional<double> flatZ) {
    const ShapeNames options;
    const Words name{options};
    const KindRow& row = rowOf(spec.kind);
    for (const SizeRow& size : sizeRows) {
        if (size.value == nullptr || !takes(row, size.size, true)) {
            continue;
        }
        const double value = spec.*size.value;
        if (auto problem = sizeProblem(size, value, numberText(value), name)) {
            return *std::move(problem);
        }
    }
    // The loop skips the end point, so its coordinates are checked here, before a length is worked
    // out from them.
    if (spec.kind == ShapeKind::Lane &&
        !(std::isfinite(spec.to.x) && std::isfinite(spec.to.y) && std::isfinite(spec.to.z))) {
        return notAPoint(pointText(spec.to), name);
    }
    // bool(flatZ) asks whether a Z was given, so a flat shape at Z 0 still counts as flat.
    if (auto problem = specProblem(spec, center, bool(flatZ), nullptr, name)) {
        return *std::move(problem);
    }
    return Shape(spec, center, flatZ);
}

} // namespace talvane
