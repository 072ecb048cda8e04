/*
 * Turns a finding into the sentence shown to the user. describeFinding visits the variant and runs
 * the lambda for the kind it holds; the longer sentences are built by the helpers in the unnamed
 * namespace. Text taken from the checked file goes through quoted() on its way into a sentence,
 * and measured values through numberText or approximateBelow. Nothing is kept between calls, so
 * their order does not matter.
 */
#include "talvane/finding_text.h"

#include "talvane/numbers.h"
#include "talvane/resource_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace talvane {

namespace {

// Gathers the call operators of all the lambdas into one overload set, from which std::visit picks
// by the kind of finding. None of the lambdas below is generic, so a new kind of finding needs one
// of its own before this compiles.
template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

std::string number(std::uint64_t value) {
    return std::to_string(value);
}

// The names follow "a " in the sentences of ControlCharacter, so each must read well after it. A
// character without a name is given by its two hex digits: 0x1B has the halves 1 and 11, which
// pick '1' and 'B'.
std::string controlName(unsigned char c) {
    switch (c) {
    case 0:
        return "NUL";
    case '\t':
        return "tab";
    case '\r':
        return "carriage return (CR)";
    case 0x7F:
        return "DEL";
    default:
        break;
    }
    constexpr std::string_view digits = "0123456789ABCDEF";
    // The std::string has to come first: it makes each + append a character, where two chars added
    // to each other would give an int.
    return std::string("control character 0x") + digits[c >> 4] + digits[c & 15];
}

// How a head that names a kind with the wrong number of spaces went wrong, or nothing.
std::string headHint(std::string_view head) {
    constexpr std::string_view word = format::recordWord;
    if (!head.starts_with(word)) {
        return {};
    }
    std::string_view rest = head.substr(word.size());
    // Where nothing but spaces follows the word, the search gives npos; the minimum brings that
    // down to the length of rest, so that remove_prefix stays within it.
    const std::size_t spaces = std::min(rest.find_first_not_of(' '), rest.size());
    rest.remove_prefix(spaces);
    // The hint is given only where the spaces are all that is wrong; no space at all counts too
    // and reads "with 0 spaces". Any other head is left to its quotation.
    if ((rest == format::asteroidName || rest == format::dustCloudName) &&
        spaces != format::headSpaces) {
        return ", with " + number(spaces) + (spaces == 1 ? " space" : " spaces") +
               " after \"Resources\"";
    }
    return {};
}

// For a count other than fieldCount: 14 is explained by a stray comma, 12 by a missing field. The
// 13 in the sentence is plain text, so it has to change along with fieldCount.
std::string describeFieldCount(std::size_t count) {
    std::string text = "the line has " + number(count) + (count == 1 ? " field" : " fields") +
                       " where the game reads 13: ";
    if (count > fieldCount) {
        text += "a comma in the distribution file name, in the regeneration rate or in a number "
                "written with a decimal comma (1,5 for 1.5) splits a field in two";
    } else {
        text += "a field, or the comma before it, is missing";
    }
    return text;
}

// Only the flag "0" is looked at: any other flag gets the sentence for 2048, which also takes the
// rate to be "?" without reading it. The caller must have found the two to disagree.
std::string describeRate(std::string_view flag, std::string_view rate) {
    if (flag == "0") {
        return "the regeneration flag is 0 (no regeneration), but the regeneration rate is " +
               quoted(rate) + " rather than \"?\"; a line with a rate has the flag 2048";
    }
    return "the regeneration flag is 2048 (regeneration on), but the regeneration rate is \"?\" "
           "(none); a line without a rate has the flag 0";
}

// A radius past half the largest number has no twice that a line can hold: the radius is what
// to change, within the largest that doubles.
std::string describeTwiceRadius(double radius, double twice) {
    const std::string text =
        "twice the radius is " + numberText(twice) + ", but the radius is " + numberText(radius);
    // Doubling overflows to infinity once the radius passes half the largest double, about
    // 8.99e307. A radius of 1500 is told that its twice should be 3000; one of 1e308 has no such
    // number, so the limit for the radius is named instead.
    if (std::isfinite(radius + radius)) {
        return text + ": twice the radius should be " + numberText(radius + radius);
    }
    const double largest = std::numeric_limits<double>::max();
    // copysign gives both limits the sign of the radius, so a negative radius is told "at least"
    // and the negative half.
    return text + ", and twice that passes the largest number (" +
           numberText(std::copysign(largest, radius)) + "): the radius should be " +
           (radius > 0 ? "at most " : "at least ") + numberText(std::copysign(largest / 2, radius));
}

} // namespace

std::string_view fieldName(Field field) {
    // Indexed by the value of the enumerator, without a check, so the names must stand in the
    // order of Field. Too many names do not compile, but a missing one would leave an empty name
    // at the end.
    constexpr std::array<std::string_view, fieldCount> names{"head",
                                                             "X coordinate",
                                                             "Y coordinate",
                                                             "Z coordinate",
                                                             "shape",
                                                             "distribution file",
                                                             "count per sphere",
                                                             "radius",
                                                             "twice the radius",
                                                             "10th field",
                                                             "11th field",
                                                             "regeneration flag",
                                                             "regeneration rate"};
    return names[static_cast<std::size_t>(field)];
}

// Keeps a quoted text on one line and its end plain to see: control characters become escapes, and
// quotes and backslashes get a backslash before them. Bytes from 0x80 up pass through as they are.
std::string quoted(std::string_view text) {
    // Counts bytes of the text, not of the output: an escape such as \x1B takes four characters
    // for one byte, so the result can be longer than this.
    constexpr std::size_t shown = 60;
    constexpr std::string_view digits = "0123456789ABCDEF";
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size() && i < shown; ++i) {
        // As a signed char, a byte from 0x80 up would be negative, pass the test for less than
        // 0x20 and be escaped by mistake.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(c);
        }
    }
    if (text.size() > shown) {
        out += "...";
    }
    out += '"';
    return out;
}

// Shortens a value to about six significant digits, yet where it is below the limit, the text
// reads back as below it too. Decimals are added one at a time until that holds: 2.9999999 under a
// limit of 3 rounds to "3" with five and with six decimals, and comes out as "2.9999999" with
// seven.
std::string approximateBelow(double value, double limit) {
    // Whole numbers need no shortening, and infinities, NaN and values from 1e15 up are not for
    // fixed notation; all of them go to numberText.
    if (!std::isfinite(value) || std::fabs(value) >= 1e15 || value == std::trunc(value)) {
        return numberText(value);
    }
    const int magnitude =
        value == 0 ? 0 : static_cast<int>(std::floor(std::log10(std::fabs(value))));
    // Room for the longest case: below 1e15 a value has at most 16 digits before the point once
    // rounded, then the point, 340 decimals and a sign, 358 characters in all. The error code of
    // to_chars is therefore not looked at.
    std::array<char, 400> buffer{};
    // The power of ten sets the first try: 1234.5678 has magnitude 3 and starts with 2 decimals,
    // "1234.57"; 0.00012345678 has magnitude -4 and starts with 9, "0.000123457".
    for (int decimals = std::clamp(5 - magnitude, 0, 340); decimals <= 340; ++decimals) {
        const auto end =
            std::to_chars(buffer.begin(), buffer.end(), value, std::chars_format::fixed, decimals)
                .ptr;
        std::string text(buffer.data(), end);
        // Zeros are dropped only after a point: 199999.6 written without decimals is "200000",
        // whose zeros count.
        if (text.find('.') != std::string::npos) {
            text.erase(text.find_last_not_of('0') + 1);
            if (text.back() == '.') {
                text.pop_back();
            }
        }
        const auto back = parseNumber(text);
        // A value not below the limit has nothing to preserve, so its first rounding is taken. A
        // text that parseNumber does not read counts as not below.
        if (!(value < limit) || (back && *back < limit)) {
            // Below 0.0001 a number is written with an exponent, an approximate one too.
            const bool tiny = back && *back != 0 && std::fabs(*back) < smallestPlainNumber;
            // The number read back is handed on rather than the value, so that the exponent form
            // keeps the few digits of the rounding.
            return tiny ? numberText(*back) : text;
        }
    }
    return numberText(value);
}

// Gives the sentence alone, without file name, line number, severity or line break, which are the
// caller's to add. std::visit needs one return type from all the lambdas, hence the std::string
// around those that are a bare literal.
std::string describeFinding(const Finding& finding) {
    return std::visit(
        Overloaded{
            [](const OverlongLine& f) {
                return "the line is " + number(f.length) +
                       " bytes long; this check reads lines of up to " + number(f.limit) +
                       " bytes, so it cannot tell how the game reads it";
            },
            [](const ControlCharacter& f) {
                const std::string which =
                    controlName(f.character) + " at column " + number(f.column);
                // The character and column are those of the first one, so with several the
                // sentence gives their number and describes that one only.
                if (f.count == 1) {
                    return "the line holds a control character: a " + which +
                           "; resource lines hold printable text only";
                }
                return "the line holds " + number(f.count) + " control characters, the first a " +
                       which + "; resource lines hold printable text only";
            },
            [](const WrongFieldCount& f) { return describeFieldCount(f.count); },
            [](const WrongHead& f) {
                return "the line begins with " + quoted(f.head) + headHint(f.head) +
                       "; a resource line begins with \"Resources\", five spaces and "
                       "\"Asteroid\" or \"DustCloud\"";
            },
            [](const FieldNotNumber& f) {
                // "the radius", but "twice the radius" as it stands.
                const std::string_view field = fieldName(f.field);
                const std::string name =
                    (field.starts_with("twice") ? "" : "the ") + std::string(field);
                // Quoting an empty text would show only a pair of quotes, so an empty field is
                // named as such.
                if (f.text.empty()) {
                    return name + " is empty, where a number belongs (like 1500, -0.5 "
                                  "or 1e3)";
                }
                return name + " is " + quoted(f.text) +
                       ", which is not a number (numbers are written like 1500, -0.5 or 1e3)";
            },
            [](const CutOffLine& f) {
                return std::string("the file ends in the middle of a line: the last line ") +
                       (f.withinHead ? "is only the beginning of \"Resources\" and has no line "
                                       "break"
                                     : "has no line break (CR LF) and its fields do not read") +
                       ", as a write that was cut off leaves it";
            },
            [](const CoordinateBeyondWholeUnits& f) {
                return "the " + std::string(fieldName(f.field)) + " is " + numberText(f.value) +
                       ", 2^53 (9007199254740992) or more from 0: there the game and every tool "
                       "lose whole units";
            },
            [](const TwiceRadiusMismatch& f) {
                return describeTwiceRadius(f.radius, f.twiceRadius);
            },
            [](const ShapeNotSphere& f) {
                return "the shape is " + quoted(f.shape) + ", not \"Sphere\"";
            },
            [](const DistributionWithoutDist& f) {
                return "the distribution file " + quoted(f.file) + " does not end in \".dist\"";
            },
            [](const DistributionDoubleDist& f) {
                return "the distribution file " + quoted(f.file) +
                       " ends in \".dist\" twice: the name was given with its extension "
                       "(belt.dist where belt gives belt.dist)";
            },
            [](const UnknownRegenerationFlag& f) {
                return "the regeneration flag is " + quoted(f.flag) +
                       "; it is 0 without regeneration and 2048 with it";
            },
            [](const FlagDisagreesWithRate& f) { return describeRate(f.flag, f.rate); },
            [](const RateNotWhole& f) {
                return "the regeneration rate " + quoted(f.rate) +
                       " is not a whole number from 0 to 7";
            },
            [](const LfLineEnd&) {
                return std::string("the line ends with LF alone; the game's files end every line "
                                   "with CR LF");
            },
            [](const NoFinalLineBreak&) {
                return std::string("the last line has no line break (CR LF) at its end");
            },
            [](const RepeatedLine& f) {
                return "this line repeats line " + number(f.earlierLine) + " exactly";
            },
            [](const SphereOverlap& f) {
                // The distance stands beside the sum it is below, so it is rounded against that
                // sum: plain rounding could print "3 apart, less than 3".
                return "this sphere overlaps the sphere of line " + number(f.earlierLine) +
                       ": their centres are " + approximateBelow(f.distance, f.radiusSum) +
                       " apart, less than their radii together, " + numberText(f.radiusSum);
            },
        },
        finding);
}

} // namespace talvane
