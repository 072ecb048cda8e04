#pragma once

// The one table of a generation's options: each option's name, value, choices, help words and
// the panel's field. The command line's options and their help, the words of a copied command,
// the reading of a pasted one, the panel's choices and the names in messages all come from it.
// An option is a row here, and its reading in readRequest.

#include "talvane/refusal_text.h"
#include "talvane/request.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace talvane {

// What an option's value is, as --help writes it after the option's name.
enum class ValueKind { Choice, Number, Text, Point, File, Flag };

// One choice of a choice option: its word, the value it stands for, the panel's words for it.
struct ChoiceRow {
    std::string_view word;
    int value;
    std::string_view label;
};

// Where in a Request an option's value goes: a text as typed, texts given any number of times, a
// flag, or a choice (an option choosing among values of a new kind adds its member's type here).
using RequestSlot =
    std::variant<std::optional<std::string> Request::*, std::vector<std::string> Request::*,
                 bool Request::*, std::optional<ResourceKind> Request::*,
                 std::optional<DistanceBand> Request::*, std::optional<ShapeKind> Request::*>;

struct OptionRow {
    std::string_view name;
    ValueKind value;
    RequestSlot slot;
    std::string_view help;
    std::span<const ChoiceRow> choices = {};
    // The label of the panel's field, & before its key; or why the panel does not take the
    // option, for Paste Command to say; neither for the file the panel adds to, its map's.
    std::string_view field = {};
    std::string_view noField = {};
    // Where a command written from a request gives it: the panel's order, then the files.
    int place = 0;
    // The size of a shape it gives.
    std::optional<ShapeSize> size = {};
    // An option that cannot be given with it.
    std::string_view excludes = {};
};

// Every option of a generation, in the order --help lists them.
std::span<const OptionRow> requestOptions();
const OptionRow& optionOf(RequestSlot slot);

// The value of a choice option in a request, none when it is not given; and a value set.
std::optional<int> choiceIn(const Request& request, RequestSlot slot);
void setChoice(Request& request, RequestSlot slot, int value);

// The words --help writes after the option: NUMBER, TEXT, X,Y,Z, FILE or the choices.
std::string valueName(const OptionRow& option);
// The value a word names: the choice's word, or its number as earlier versions took it.
std::optional<int> choiceValue(const OptionRow& option, std::string_view word);

std::span<const ChoiceRow> kindChoices();
std::span<const ChoiceRow> bandChoices();
std::span<const ChoiceRow> shapeChoices();
// The command line's word for a band or a shape.
std::string bandName(DistanceBand band);
std::string shapeName(ShapeKind shape);

// What a front end calls an option: the command line its name (--radius), the panel its field's
// label without the key's mark (Radius); a choice of it "--shape ring" or "Ring".
std::string_view nameOf(RequestSlot slot, FrontEnd words);
std::string_view choiceNameOf(RequestSlot slot, int value, FrontEnd words);
// The same, as the generation's refusals and the shapes' take them.
const FieldNames& fieldNamesOf(FrontEnd words);
const ShapeNames& shapeNamesOf(FrontEnd words);

// The bands as --help tables them: each band's word and its reach in X and Y, then in Z.
std::string bandTable();

} // namespace talvane
