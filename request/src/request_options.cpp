/*
 * Holds the one table that ties each option's command-line name, panel label, help and choices to
 * a member of Request, and answers questions about it. Reading, writing and parsing of requests
 * all walk this table, and the slot, a pointer to a member, is the key by which a row is found.
 * The names for messages are derived from the table once for each front end and kept, so the views
 * given out stay valid. Indexes into those names are row positions, so names and rows must stay in
 * step.
 */
#include "talvane/request_options.h"

#include "talvane/wording.h"

#include <algorithm>
#include <array>
#include <iomanip>
#include <sstream>

namespace talvane {

namespace {

// Lets choices of different enums share one row type. setChoice() and bandTable() cast the number
// back.
template <class Enum> constexpr int valueOf(Enum e) {
    return static_cast<int>(e);
}

// In each row the first text is the word of the command line and the last the panel's label. Lists
// of the words in the help and in messages such as the one for a missing band follow the order of
// these tables.
constexpr ChoiceRow kindWords[] = {
    {"asteroid", valueOf(ResourceKind::Asteroid), "Asteroids"},
    {"dustcloud", valueOf(ResourceKind::DustCloud), "Dust clouds"},
};
constexpr ChoiceRow bandWords[] = {
    {"really-far", valueOf(DistanceBand::ReallyFar), "Band: really far"},
    {"far", valueOf(DistanceBand::Far), "Band: far"},
    {"close", valueOf(DistanceBand::Close), "Band: close"},
    {"really-close", valueOf(DistanceBand::ReallyClose), "Band: really close"},
};
// The value of a shape also serves as an index into ShapeNames::kinds, so it must fit there.
constexpr ChoiceRow shapeWords[] = {
    {"ball", valueOf(ShapeKind::Ball), "Ball"},
    {"shell", valueOf(ShapeKind::Shell), "Shell"},
    {"ring", valueOf(ShapeKind::Ring), "Ring"},
    {"lane", valueOf(ShapeKind::Lane), "Lane"},
};

using R = Request;
using V = ValueKind;

// In the order of --help: the window's fields, where the spheres lie and the draws that place
// them, then the spheres kept clear of and the files. `place` orders a written command.
const OptionRow rows[] = {
    {.name = "--kind",
     .value = V::Choice,
     .slot = &R::kind,
     .help = "the kind of every line: asteroid (the default) or dustcloud",
     .choices = kindWords,
     .field = "&Kind",
     .place = 0},
    {.name = "--band",
     .value = V::Choice,
     .slot = &R::band,
     .help = "how far from the map's centre the spheres lie: the window's four buttons (see the "
             "table below)",
     .choices = bandWords,
     .field = "&Where",
     .place = 1},
    {.name = "--distribution",
     .value = V::Text,
     .slot = &R::distribution,
     .help = "distribution file name without its extension: belt gives belt.dist",
     .field = "&Distribution",
     .place = 12},
    {.name = "--per-sphere",
     .value = V::Number,
     .slot = &R::perSphere,
     .help = "asteroids or dust clouds per sphere",
     .field = "&Per sphere",
     .place = 10},
    {.name = "--count",
     .value = V::Number,
     .slot = &R::count,
     .help = "number of spheres, one line each; 0 or less gives one, 2.5 gives three",
     .field = "Co&unt",
     .place = 9},
    {.name = "--radius",
     .value = V::Number,
     .slot = &R::radius,
     .help = "radius of each sphere",
     .field = "&Radius",
     .place = 11},
    {.name = "--rate",
     .value = V::Text,
     .slot = &R::rate,
     .help = "regeneration rate 0 - 7; without it the spheres do not regenerate",
     .field = "Regeneration r&ate",
     .place = 13},
    {.name = "--flat",
     .value = V::Number,
     .slot = &R::flat,
     .help = "put every sphere at this Z (the window's answer No to 3D?); without it every "
             "sphere gets a random Z",
     .field = "Flat at &Z",
     .place = 14},
    {.name = "--center",
     .value = V::Point,
     .slot = &R::center,
     .help = "put the spheres around this point instead of the map's centre, such as a planet; "
             "a flat Z stays as given",
     .field = "&Centre (X,Y,Z)",
     .place = 8},
    {.name = "--shape",
     .value = V::Choice,
     .slot = &R::shape,
     .help = "instead of --band: fill this shape around the centre (see the table below)",
     .choices = shapeWords,
     .field = "&Where",
     .place = 2},
    {.name = "--inner",
     .value = V::Number,
     .slot = &R::inner,
     .help = "shell and ring: the inner radius",
     .field = "&Inner radius",
     .place = 3,
     .size = ShapeSize::Inner},
    {.name = "--outer",
     .value = V::Number,
     .slot = &R::outer,
     .help = "ball, shell and ring: the outer radius",
     .field = "&Outer radius",
     .place = 4,
     .size = ShapeSize::Outer},
    {.name = "--thickness",
     .value = V::Number,
     .slot = &R::thickness,
     .help = "ring: how far across the X-Y plane it reaches, half each side; without it 0",
     .field = "Thickness",
     .place = 5,
     .size = ShapeSize::Thickness},
    {.name = "--to",
     .value = V::Point,
     .slot = &R::to,
     .help = "lane: the point it runs to from the centre",
     .field = "Lane &to (X,Y,Z)",
     .place = 6,
     .size = ShapeSize::To},
    {.name = "--width",
     .value = V::Number,
     .slot = &R::width,
     .help = "lane: its diameter",
     .field = "Lane width",
     .place = 7,
     .size = ShapeSize::Width},
    {.name = "--seed",
     .value = V::Number,
     .slot = &R::seed,
     .help = "a whole number from 0 to 18446744073709551615: the same seed and options make the "
             "same lines again; without it the draws follow the clock",
     .field = "&Seed",
     .place = 16},
    {.name = "--min-gap",
     .value = V::Number,
     .slot = &R::minGap,
     .help = "keep at least this much space between the surface of every new sphere and every "
             "other new one, those already in the --append file and those of every --clear-of "
             "file",
     .field = "&Min gap",
     .place = 15},
    {.name = "--clear-of",
     .value = V::File,
     .slot = &R::clearOf,
     .help = "with --min-gap: also keep clear of the spheres of this resource file (may be "
             "given more than once)",
     .noField = "the panel keeps clear of the map shown only",
     .place = 18},
    {.name = "--output",
     .value = V::File,
     .slot = &R::output,
     .help = "write the lines to FILE, replacing it only once they are all written",
     .noField = "the panel adds the lines to the map shown",
     .place = 19},
    // The panel adds to the map it shows.
    {.name = "--append",
     .value = V::File,
     .slot = &R::append,
     .help = "add the lines to the end of the resource file FILE, safely; runs on one file take "
             "turns",
     .place = 17,
     .excludes = "--output"},
    {.name = "--force",
     .value = V::Flag,
     .slot = &R::force,
     .help = "with --append: add the lines even to a file whose first bytes are not text, such "
             "as a picture, which is no resource file",
     .noField = "the panel adds only to a map it has read",
     .place = 20},
    {.name = "--preview",
     .value = V::File,
     .slot = &R::preview,
     .help = "also draw the spheres of this run into an SVG picture, a top and a side view; "
             "with --append, the map's spheres too, in grey",
     .noField = "the panel draws the preview in the views",
     .place = 21},
};

// A field's label as messages name it: without the mark of its key.
std::string withoutKey(std::string_view label) {
    std::string name(label);
    // Takes out each & wherever it stands: "Co&unt" gives "Count" and "Regeneration r&ate" gives
    // "Regeneration rate". A label can therefore not show an & of its own in a message.
    std::erase(name, '&');
    return name;
}

// The names of every option and choice in one front end's words, made once and kept: the
// refusals' names point into them.
struct Wording {
    std::vector<std::string> options;              // by row
    std::vector<std::vector<std::string>> choices; // by row, then by choice
    // Filled from options, into which its names point. A copy of a Wording would keep pointing
    // into the first one, so it is handed out by reference only.
    FieldNames fields;
    ShapeNames shapes;

    // The order of the steps matters. options and choices must be complete before of() is first
    // called, because adding to a vector can move its strings and leave earlier views dangling.
    explicit Wording(FrontEnd words) {
        for (const OptionRow& row : rows) {
            // A row without a field keeps its command-line name even in the panel, so --append is
            // called --append in both.
            const bool panel = words == FrontEnd::Panel && !row.field.empty();
            options.push_back(panel ? withoutKey(row.field) : std::string(row.name));
            // Added for rows without choices as well, as an empty list, so that choices[i] stays
            // the list of row i.
            std::vector<std::string>& named = choices.emplace_back();
            for (const ChoiceRow& choice : row.choices) {
                // For the ring this gives "Ring" in the panel and "--shape ring" on the command
                // line, so a message can use either as it stands.
                named.push_back(words == FrontEnd::Panel
                                    ? std::string(choice.label)
                                    : std::string(row.name) + " " + std::string(choice.word));
            }
        }
        // Matched by position: a changed order here would put a name on the wrong field.
        fields = {of(&R::flat),      of(&R::radius),       of(&R::count),
                  of(&R::perSphere), of(&R::distribution), of(&R::rate)};
        for (const OptionRow& row : rows) {
            if (row.size) {
                // The size itself is the index, so the rows may change their order without mixing
                // up the names.
                shapes.sizes[static_cast<std::size_t>(*row.size)] = of(row.slot);
            }
        }
        const std::size_t shape = index(&R::shape);
        for (std::size_t i = 0; i < rows[shape].choices.size(); ++i) {
            // Two different indexes: kinds goes by the value of the enum, choices by the position
            // in the table. They need not agree, so the shapes may be listed in another order.
            shapes.kinds[static_cast<std::size_t>(rows[shape].choices[i].value)] =
                choices[shape][i];
        }
        shapes.center = of(&R::center);
        shapes.flat = of(&R::flat);
    }
    std::string_view of(RequestSlot slot) const { return options[index(slot)]; }
    static std::size_t index(RequestSlot slot) {
        // The distance from the start of the table is the row's position: 0 for --kind, 1 for
        // --band. This holds because optionOf() returns a reference into rows itself, not into a
        // copy.
        return static_cast<std::size_t>(&optionOf(slot) - rows);
    }
};

const Wording& wordingOf(FrontEnd words) {
    // Both are built on the first call, which C++ guards against threads arriving together, and
    // they last until the program ends. The string views that nameOf() and choiceNameOf() return
    // rely on that.
    static const Wording commandLine(FrontEnd::CommandLine);
    static const Wording panel(FrontEnd::Panel);
    return words == FrontEnd::Panel ? panel : commandLine;
}

template <class Enum> std::string wordOf(std::span<const ChoiceRow> choices, Enum value) {
    for (const ChoiceRow& choice : choices) {
        if (choice.value == valueOf(value)) {
            return std::string(choice.word);
        }
    }
    // A value that is not in the table gives an empty word instead of an error.
    return {};
}

} // namespace

std::span<const OptionRow> requestOptions() {
    // A view of the table itself, which lives as long as the program. Callers may therefore keep
    // pointers to its rows, as readCommand() does in given.
    return rows;
}

const OptionRow& optionOf(RequestSlot slot) {
    // Slots are equal when they hold the same type of member pointer and point to the same member.
    // The result is used without a test for the end, so each slot asked for must have a row; a new
    // member of Request needs one before its name can be asked for.
    return *std::ranges::find(rows, slot, &OptionRow::slot);
}

namespace {

// Whether a slot's value is a choice: none of the texts and the flag.
template <class Value>
constexpr bool isChoice =
    !std::is_same_v<Value, bool> && !std::is_same_v<Value, std::vector<std::string>> &&
    !std::is_same_v<Value, std::optional<std::string>>;

} // namespace

// Gives nothing both for a choice that was not made and for a slot that is no choice, so a caller
// cannot tell the two apart from the answer.
std::optional<int> choiceIn(const Request& request, RequestSlot slot) {
    return std::visit(
        [&request](auto member) -> std::optional<int> {
            const auto& value = request.*member;
            // Has to be decided at compile time: the visitor is compiled for each type of slot,
            // and a flag has no *value to take.
            if constexpr (isChoice<std::decay_t<decltype(value)>>) {
                if (value) {
                    return static_cast<int>(*value);
                }
            }
            return std::nullopt;
        },
        slot);
}

// Does nothing for a slot that is no choice.
void setChoice(Request& request, RequestSlot slot, int chosen) {
    std::visit(
        [&request, chosen](auto member) {
            auto& value = request.*member;
            using Value = std::decay_t<decltype(value)>;
            if constexpr (isChoice<Value>) {
                // The number is cast without a check, so it should come from choiceValue(), as it
                // does in addNotingOption(). value_type is the enum inside the optional.
                value = static_cast<typename Value::value_type>(chosen);
            }
        },
        slot);
}

// The placeholder for an option's value in the help. For a choice it is the words themselves:
// --kind gives asteroid|dustcloud.
std::string valueName(const OptionRow& option) {
    switch (option.value) {
    case ValueKind::Choice: {
        std::string words;
        for (const ChoiceRow& choice : option.choices) {
            // An empty list so far means that this is the first word, which takes no bar before
            // it.
            if (!words.empty()) {
                words += '|';
            }
            words += choice.word;
        }
        return words;
    }
    case ValueKind::Number:
        return "NUMBER";
    case ValueKind::Text:
        return "TEXT";
    case ValueKind::Point:
        return "X,Y,Z";
    case ValueKind::File:
        return "FILE";
    // A flag has no value and so gets the empty name at the end. The cases are listed without a
    // default, so a compiler that warns of unhandled enum values can point to a new kind.
    case ValueKind::Flag:
        break;
    }
    return {};
}

std::optional<int> choiceValue(const OptionRow& option, std::string_view word) {
    for (const ChoiceRow& choice : option.choices) {
        // Takes the exact word or the number as text; "Ring" with a capital is refused. The number
        // has to pass because choiceOf() puts it in the place of the word. For an option without
        // choices the loop finds nothing.
        if (word == choice.word || word == std::to_string(choice.value)) {
            return choice.value;
        }
    }
    return std::nullopt;
}

std::span<const ChoiceRow> kindChoices() {
    return kindWords;
}
std::span<const ChoiceRow> bandChoices() {
    return bandWords;
}
std::span<const ChoiceRow> shapeChoices() {
    return shapeWords;
}

std::string bandName(DistanceBand band) {
    return wordOf(bandWords, band);
}

std::string shapeName(ShapeKind shape) {
    return wordOf(shapeWords, shape);
}

// The rate is "--rate" on the command line and "Regeneration rate" in the panel.
std::string_view nameOf(RequestSlot slot, FrontEnd words) {
    return wordingOf(words).of(slot);
}

std::string_view choiceNameOf(RequestSlot slot, int value, FrontEnd words) {
    const OptionRow& row = optionOf(slot);
    const auto found = std::ranges::find(row.choices, value, &ChoiceRow::value);
    const auto& named = wordingOf(words).choices[Wording::index(slot)];
    // The names were made in the order of the row's choices, so the position found in the one is
    // the index into the other. The value must be among the row's choices; otherwise the index
    // would lie past the end of the names.
    return named[static_cast<std::size_t>(found - row.choices.begin())];
}

const FieldNames& fieldNamesOf(FrontEnd words) {
    return wordingOf(words).fields;
}

const ShapeNames& shapeNamesOf(FrontEnd words) {
    return wordingOf(words).shapes;
}

// One line for each band, in table order: the word, then the reach in X and Y, then the reach in
// Z, each from its step to its full extent.
std::string bandTable() {
    std::ostringstream table;
    for (const ChoiceRow& choice : bandWords) {
        const BandExtent reach = bandExtent(static_cast<DistanceBand>(choice.value));
        // setw holds for the next item only and is therefore repeated, while left and right stay
        // in force, so right has to be set again after the word. A text longer than its width is
        // not cut but pushes the rest along; the longest word, really-close, has 12 characters and
        // leaves two of the 14 free.
        table << "  " << std::left << std::setw(14) << choice.word << std::right << std::setw(4)
              << groupedDigits(reach.xyStep) << " to " << std::setw(9) << groupedDigits(reach.xy)
              << std::setw(8) << groupedDigits(reach.zStep) << " to " << std::setw(6)
              << groupedDigits(reach.z) << '\n';
    }
    return table.str();
}

} // namespace talvane
