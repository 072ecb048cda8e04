/*
 * Turns a refusal, a variant holding one reason why a request cannot be met, into an English
 * message that tells the user what to change. describeRefusal tests the alternatives in turn and
 * either builds the sentence itself or hands the details to a describe overload. Field names come
 * from the caller and are put in quotes, while bounds, sizes and counts are formatted so that
 * large numbers stay readable. Nothing is kept between calls.
 */
#include "talvane/refusal_text.h"

#include "talvane/numbers.h"
#include "talvane/wording.h"

#include <cmath>

namespace talvane {

namespace {

// PerSphere leaves the switch instead of returning inside it, so every path ends in a return; a
// value outside the enumerators would get that name too. Having no default label lets a compiler
// warn when a new enumerator is not handled.
std::string_view nameOf(NumericField field, const FieldNames& names) {
    switch (field) {
    case NumericField::ZCoordinate:
        return names.zCoordinate;
    case NumericField::Radius:
        return names.radius;
    case NumericField::SphereCount:
        return names.sphereCount;
    case NumericField::PerSphere:
        break;
    }
    return names.perSphere;
}

std::string quoted(std::string_view name) {
    std::string text;
    text.reserve(name.size() + 2);
    text += '"';
    text += name;
    text += '"';
    return text;
}

std::string describe(const NotANumber& refusal, const FieldNames& names) {
    const auto& fields = refusal.fields;
    if (fields.size() == 1) {
        return quoted(nameOf(fields.front(), names)) +
               " does not hold a number. Please type a number, such as 20 or 1500.5.";
    }
    std::string list;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            // The separator goes in before each name but the first, and the last one gets the
            // "and": three fields read "A", "B" and "C", two read "A" and "B".
            list += i + 1 == fields.size() ? " and " : ", ";
        }
        list += quoted(nameOf(fields[i], names));
    }
    return list + " do not hold numbers. Please type a number, such as 20 or 1500.5, into each.";
}

// A bound as a map maker reads it: 100,000 grouped, 1.7976931348623157e+308 as it is.
std::string boundText(double bound) {
    // Only whole bounds below 2^53, where a double holds every integer exactly, are grouped;
    // 1500.5 goes to numberText. The sign is written apart because the magnitude is what gets
    // grouped: -100000 gives "-100,000".
    const double magnitude = std::fabs(bound);
    if (magnitude < 0x1p53 && std::trunc(magnitude) == magnitude) {
        std::string text(bound < 0 ? "-" : "");
        text += groupedDigits(magnitude);
        return text;
    }
    return numberText(bound);
}

std::string describe(const NumberTooLarge& refusal, const FieldNames& names) {
    const std::string field = quoted(nameOf(refusal.field, names));
    // The sign of the bound tells which end of the range was passed: a negative one is the lowest
    // number allowed, zero or more the largest.
    if (refusal.bound < 0) {
        return field + " is too far below zero: the lowest number it takes is " +
               boundText(refusal.bound) + ". Please type a number nearer to zero.";
    }
    return field + " is too large: the largest number it takes is " + boundText(refusal.bound) +
           ". Please type a smaller number.";
}

// Counts on at least one flag being set: after the first test, a false distributionName is taken
// to mean that the regeneration rate holds the break.
std::string describe(const LineBreakInText& refusal, const FieldNames& names) {
    if (refusal.distributionName && refusal.regenerationRate) {
        return quoted(names.distributionName) + " and " + quoted(names.regenerationRate) +
               " hold line breaks, which would split every line in two. Please remove them.";
    }
    return quoted(refusal.distributionName ? names.distributionName : names.regenerationRate) +
           " holds a line break, which would split every line in two. Please remove it.";
}

// 40000000 as "40 MB", 100000 as "100 KB": the units a map maker knows from file sizes.
std::string sizeText(std::size_t bytes) {
    // A unit is used only when it divides the size exactly, so nothing is rounded: 1500000 is no
    // whole number of MB and becomes "1,500 KB", 1234 stays "1,234 bytes", and 0 is "0 bytes".
    if (bytes >= 1'000'000 && bytes % 1'000'000 == 0) {
        return groupedDigits(static_cast<double>(bytes / 1'000'000)) + " MB";
    }
    if (bytes >= 1'000 && bytes % 1'000 == 0) {
        return groupedDigits(static_cast<double>(bytes / 1'000)) + " KB";
    }
    return groupedDigits(static_cast<double>(bytes)) + " bytes";
}

std::string textFieldsOr(const FieldNames& names) {
    return quoted(names.distributionName) + " or " + quoted(names.regenerationRate);
}

} // namespace

std::string describeRefusal(const Refusal& refusal, const FieldNames& names) {
    if (std::holds_alternative<ModeNotChosen>(refusal)) {
        return "Please specify if you want them 3D or not.";
    }
    if (const auto* notNumbers = std::get_if<NotANumber>(&refusal)) {
        return describe(*notNumbers, names);
    }
    if (const auto* breaks = std::get_if<LineBreakInText>(&refusal)) {
        return describe(*breaks, names);
    }
    if (const auto* tooLarge = std::get_if<NumberTooLarge>(&refusal)) {
        return describe(*tooLarge, names);
    }
    if (std::holds_alternative<RadiusTooLarge>(refusal)) {
        return quoted(names.radius) +
               " is too large: twice the radius must still be a number. Please type a smaller "
               "radius.";
    }
    if (const auto* tooMany = std::get_if<TooManySpheres>(&refusal)) {
        return quoted(names.sphereCount) + " asks for more than " + groupedDigits(tooMany->limit) +
               " spheres, the most one request can make. Please type a smaller number.";
    }
    if (const auto* tooLong = std::get_if<LineTooLong>(&refusal)) {
        // The flag keeps the message honest: "would" when the excess is certain, "could" when it
        // is only possible. TextTooLarge makes the same choice below.
        return std::string(tooLong->certain ? "Every line would" : "Lines could") +
               " be longer than " + sizeText(tooLong->limit) +
               ", more than the output box can show at once. Please shorten " +
               textFieldsOr(names) + ".";
    }
    if (const auto* noRoom = std::get_if<NoRoomLeft>(&refusal)) {
        // groupedDigits is given doubles, hence the casts; counts up to 2^53 pass through them
        // unchanged.
        return "Only " + groupedDigits(static_cast<double>(noRoom->placed)) + " of " +
               groupedDigits(static_cast<double>(noRoom->wanted)) + " spheres found room: " +
               groupedDigits(static_cast<double>(noRoom->rejectionsInARow)) +
               " positions in a row came too close to other spheres. Please ask for fewer "
               "spheres in " +
               quoted(names.sphereCount) + ", keep a smaller gap, or " +
               (noRoom->inAShape ? "make the shape larger." : "choose a farther band.");
    }
    if (const auto* noWhole = std::get_if<NoWholePosition>(&refusal)) {
        return "Only " + groupedDigits(static_cast<double>(noWhole->placed)) + " of " +
               groupedDigits(static_cast<double>(noWhole->wanted)) + " spheres were placed: " +
               groupedDigits(static_cast<double>(noWhole->missesInARow)) +
               " positions in a row fell outside the shape once rounded to whole units. Please "
               "make the shape at least a unit across.";
    }
    // The last alternative is fetched without a test. If Refusal gains an alternative with no
    // branch above, std::get throws std::bad_variant_access here.
    const auto& tooLarge = std::get<TextTooLarge>(refusal);
    return quoted(names.sphereCount) + (tooLarge.certain ? " would" : " could") +
           " make more than " + sizeText(tooLarge.limit) +
           " of text, more than the output box can show at once. Please ask for fewer spheres, "
           "or shorten " +
           textFieldsOr(names) + ".";
}

} // namespace talvane
