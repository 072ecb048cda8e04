/*
 * Turns the size options of a shape into a ShapeSpec and decides whether a spec and its centre may
 * become a Shape, answering with the result or with a ShapeRefusal that says why not. Two tables
 * drive it: one ties each option to its text, its number and its least value, the other says which
 * options a kind requires or allows. readShape starts from typed texts and Shape::make from
 * numbers already in a spec. Both check each size alone with sizeProblem before specProblem
 * compares the sizes, which relies on them being real numbers in range.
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

// Each size, by the option that gives it; a size below a unit would leave hardly any whole-unit
// positions.
struct SizeRow {
    const char* name;
    std::optional<std::string> ShapeTexts::*text;
    double ShapeSpec::*value; // none for the point `to`
    // Inclusive: an inner radius of exactly 0 passes, and so does an outer one of exactly 1.
    double least;
};
// The order of the rows is the order of the checks, so with several bad options the refusal names
// the first one here.
const SizeRow sizeRows[] = {{"--inner", &ShapeTexts::inner, &ShapeSpec::inner, 0},
                            {"--outer", &ShapeTexts::outer, &ShapeSpec::outer, 1},
                            {"--thickness", &ShapeTexts::thickness, &ShapeSpec::thickness, 0},
                            {"--to", &ShapeTexts::to, nullptr, 0},
                            {"--width", &ShapeTexts::width, &ShapeSpec::width, 1}};

struct KindRow {
    ShapeKind kind;
    const char* name;
    // Matched as text against the names in sizeRows, so the spelling must be the same in both
    // tables.
    std::vector<std::string_view> required, optional;
    const char* takes;
};
const KindRow kindRows[] = {
    {ShapeKind::Ball, "ball", {"--outer"}, {}, "--outer"},
    {ShapeKind::Shell, "shell", {"--inner", "--outer"}, {}, "--inner and --outer"},
    {ShapeKind::Ring,
     "ring",
     {"--inner", "--outer"},
     {"--thickness"},
     "--inner, --outer and --thickness"},
    {ShapeKind::Lane, "lane", {"--to", "--width"}, {}, "--to and --width"},
};

// Precondition: the kind has a row in kindRows, because the result of the search is dereferenced
// at once. A new kind needs its row before it is used.
const KindRow& rowOf(ShapeKind kind) {
    return *std::find_if(std::begin(kindRows), std::end(kindRows),
                         [kind](const KindRow& r) { return r.kind == kind; });
}

// With alsoOptional false this asks whether the kind requires the size, with true whether it may
// be given at all. For a ring, --thickness gives false and then true.
bool takes(const KindRow& row, std::string_view size, bool alsoOptional) {
    return std::ranges::find(row.required, size) != row.required.end() ||
           (alsoOptional && std::ranges::find(row.optional, size) != row.optional.end());
}

// A size of `text` that is not a number, or one outside what the size takes.
std::optional<ShapeRefusal> sizeProblem(const SizeRow& row, std::optional<double> value,
                                        const std::string& text) {
    // Tested first so that a huge number gets its own words. Infinity ends here as well, while NaN
    // compares false and falls through to the next test.
    if (value && *value > largestSize) {
        return ShapeRefusal{std::string(row.name) +
                            " is too large: the largest number it takes is 1e12, beyond any map, "
                            "not \"" +
                            text + "\"."};
    }
    // NaN needs its own test because each comparison with it is false. An --outer of 0.5 is
    // refused here for being below 1, an --inner of 0.5 passes.
    if (!value || std::isnan(*value) || *value < row.least || *value > largestSize) {
        return ShapeRefusal{std::string(row.name) + " must be a number from " +
                            numberText(row.least) + " to 1e12, not \"" + text + "\"" +
                            (row.least > 0 ? ": a shape must be at least a unit across." : ".")};
    }
    return std::nullopt;
}

// What the sizes must be together; the words quote a size as typed where there is a text.
std::optional<ShapeRefusal> specProblem(const ShapeSpec& spec, const SpherePosition& center,
                                        bool flat, const ShapeTexts* typed) {
    // Shape::make has no texts and passes null, so its refusals quote the number itself.
    const auto text = [typed](std::optional<std::string> ShapeTexts::*size, double value) {
        return typed != nullptr && typed->*size ? *(typed->*size) : numberText(value);
    };
    const ShapeKind kind = spec.kind;
    if (kind == ShapeKind::Shell || kind == ShapeKind::Ring) {
        // Equal radii are refused here too. Radii of 500 and 500.5 pass this test and are stopped
        // by the next one, being only 0.5 apart.
        if (spec.inner >= spec.outer) {
            return ShapeRefusal{"--inner must be below --outer: the inner radius " +
                                text(&ShapeTexts::inner, spec.inner) + " is not below the outer " +
                                text(&ShapeTexts::outer, spec.outer) + "."};
        }
        if (spec.outer - spec.inner < 1) {
            return ShapeRefusal{"--inner and --outer must be at least 1 apart: a shape must be at "
                                "least a unit across."};
        }
    }
    // A typed "--thickness 0" counts as given, so it is refused with --flat. A bare spec holds
    // only the number, where 0 cannot be told from a thickness left out.
    const bool thicknessGiven = typed != nullptr ? bool(typed->thickness) : spec.thickness != 0;
    if (kind == ShapeKind::Ring && thicknessGiven && flat) {
        return ShapeRefusal{"--thickness cannot be given with --flat: a flat ring lies at the one "
                            "Z."};
    }
    // Exactly 0 stays allowed and means a ring at a single Z. Negative values never get this far,
    // as sizeProblem has refused them.
    if (kind == ShapeKind::Ring && spec.thickness > 0 && spec.thickness < 1) {
        return ShapeRefusal{"--thickness must be 0 or at least 1, not \"" +
                            text(&ShapeTexts::thickness, spec.thickness) +
                            "\": a shape must be at least a unit across."};
    }
    // A centre at Z 10.5 is refused and one at 10 passes. With --flat the Z of the centre is not
    // used for this, so the test is skipped.
    if (kind == ShapeKind::Ring && spec.thickness == 0 && !flat &&
        center.z != std::round(center.z)) {
        return ShapeRefusal{
            "--shape ring without a --thickness puts every sphere at the Z of --center, " +
            numberText(center.z) +
            ", which is no whole number: give a whole Z, a --thickness of 1 or more, or --flat."};
    }
    if (kind == ShapeKind::Lane) {
        const double dx = spec.to.x - center.x, dy = spec.to.y - center.y;
        // A flat lane is measured in X and Y alone: from 0,0,0 to 0,0,500 the length is 500, but 0
        // with --flat.
        const double dz = flat ? 0 : spec.to.z - center.z;
        const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
        // Written as a negation so that a NaN length, for which each comparison is false, is
        // refused too.
        if (!(length >= 1)) {
            return ShapeRefusal{"--to must lie at least 1 from the centre" +
                                std::string(flat ? " in X and Y (with --flat)" : "") +
                                ": the lane runs from the centre to --to and would have no "
                                "length."};
        }
        // The coordinates of --to have no limit of their own, so this is what bounds a lane. A
        // difference of 1e200 overflows to infinity when squared and is caught here as well.
        if (length > largestSize) {
            return ShapeRefusal{"--to lies farther than 1e12 from the centre, beyond any map."};
        }
    }
    return std::nullopt;
}

std::string pointText(const SpherePosition& at) {
    return numberText(at.x) + "," + numberText(at.y) + "," + numberText(at.z);
}

} // namespace

// Takes exactly three finite numbers with commas between them: "1,2" fails the count after the
// loop, "1,2,3,4" fails inside it at the fourth number.
std::optional<SpherePosition> readPoint(std::string_view text) {
    double values[3] = {};
    std::size_t count = 0;
    std::size_t start = 0;
    for (;;) {
        const auto comma = text.find(',', start);
        // The last field has no comma, so the length comes from npos and substr clips it to the
        // end of the text. After a trailing comma start equals the size, which substr still
        // accepts.
        const auto value = parseNumber(text.substr(start, comma - start));
        // The count is tested before the store below, which keeps the index inside the array.
        if (!value || !std::isfinite(*value) || count == std::size(values)) {
            return std::nullopt;
        }
        values[count++] = *value;
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    if (count != std::size(values)) {
        return std::nullopt;
    }
    return SpherePosition{values[0], values[1], values[2]};
}

std::variant<ShapeSpec, ShapeRefusal> readShape(ShapeKind kind, const ShapeTexts& texts,
                                                const SpherePosition& center, bool flat) {
    const KindRow& row = rowOf(kind);
    const std::string name = row.name;
    ShapeSpec spec;
    spec.kind = kind;
    for (const SizeRow& size : sizeRows) {
        const auto& text = texts.*size.text;
        // An option the kind has no use for is refused rather than ignored, so a typed size is
        // never dropped silently.
        if (text && !takes(row, size.name, true)) {
            return ShapeRefusal{std::string(size.name) + " is not an option of --shape " + name +
                                ", which takes " + row.takes + "."};
        }
        if (!text && takes(row, size.name, false)) {
            return ShapeRefusal{"--shape " + name + " needs " + size.name + "."};
        }
        // A missing text is an optional size here, and the spec keeps its default. The point --to
        // has no single number and is read after the loop.
        if (!text || size.value == nullptr) {
            continue;
        }
        const auto value = parseNumberOrInfinity(*text);
        if (auto problem = sizeProblem(size, value, *text)) {
            return *std::move(problem);
        }
        // The value is present, since sizeProblem refuses an empty one.
        spec.*size.value = *value;
    }
    if (kind == ShapeKind::Lane) {
        // The text is present: a lane requires --to, so the loop has already returned if it was
        // missing.
        const auto to = readPoint(*texts.to);
        if (!to) {
            return ShapeRefusal{"--to must be three numbers X,Y,Z such as 90000,0,0, not \"" +
                                *texts.to + "\"."};
        }
        spec.to = *to;
    }
    if (auto problem = specProblem(spec, center, flat, &texts)) {
        return *std::move(problem);
    }
    return spec;
}

std::variant<Shape, ShapeRefusal> Shape::make(const ShapeSpec& spec, const SpherePosition& center,
                                              std::optional<double> flatZ) {
    const KindRow& row = rowOf(spec.kind);
    for (const SizeRow& size : sizeRows) {
        // Sizes the kind does not take are skipped, not refused as in readShape, because a number
        // in a spec does not show whether anyone set it.
        if (size.value == nullptr || !takes(row, size.name, true)) {
            continue;
        }
        const double value = spec.*size.value;
        if (auto problem = sizeProblem(size, value, numberText(value))) {
            return *std::move(problem);
        }
    }
    // readPoint makes this check for typed points. It is needed here because specProblem leaves
    // out the Z of --to for a flat shape and would let an infinite one through.
    if (spec.kind == ShapeKind::Lane &&
        !(std::isfinite(spec.to.x) && std::isfinite(spec.to.y) && std::isfinite(spec.to.z))) {
        return ShapeRefusal{"--to must be three numbers X,Y,Z such as 90000,0,0, not \"" +
                            pointText(spec.to) + "\"."};
    }
    if (auto problem = specProblem(spec, center, bool(flatZ), nullptr)) {
        return *std::move(problem);
    }
    return Shape(spec, center, flatZ);
}

} // namespace talvane
