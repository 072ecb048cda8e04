#pragma once

// What the check of a resource file can find on a line. Each finding carries what its message
// needs; texts point into the line and are valid as long as the line is.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

namespace talvane {

// The thirteen fields of a resource line, in their order.
enum class Field {
    Head,
    X,
    Y,
    Z,
    Shape,
    DistributionFile,
    PerSphere,
    Radius,
    TwiceRadius,
    Reserved1,
    Reserved2,
    RegenerationFlag,
    RegenerationRate,
};
inline constexpr std::size_t fieldCount = 13;

// Errors: the game would misread the line.

// Longer than the reader keeps, so the rest of it cannot be checked.
struct OverlongLine {
    std::uint64_t length = 0;
    std::size_t limit = 0;
};
// The first control character, its column (from 1) and how many the line holds.
struct ControlCharacter {
    unsigned char character = 0;
    std::size_t column = 0;
    std::size_t count = 0;
};
struct WrongFieldCount {
    std::size_t count = 0;
};
// The first field is not "Resources", five spaces and "Asteroid" or "DustCloud".
struct WrongHead {
    std::string_view head;
};
// One of the six numeric fields does not hold a number.
struct FieldNotNumber {
    Field field = Field::X;
    std::string_view text;
};

// The file ends in the middle of a resource line, as a write that was cut off leaves it: the
// last line has no line end and is only the start of "Resources", or its fields do not read.
struct CutOffLine {
    bool withinHead = false;
};

// Warnings: the line reads, but something looks wrong.

// A coordinate 2^53 or more from 0: from there on doubles skip whole numbers.
struct CoordinateBeyondWholeUnits {
    Field field = Field::X;
    double value = 0.0;
};

struct TwiceRadiusMismatch {
    double radius = 0.0;
    double twiceRadius = 0.0;
};
struct ShapeNotSphere {
    std::string_view shape;
};
struct DistributionWithoutDist {
    std::string_view file;
};
struct DistributionDoubleDist {
    std::string_view file;
};
// A regeneration flag other than 0 or 2048.
struct UnknownRegenerationFlag {
    std::string_view flag;
};
// Flag 0 with a rate, or flag 2048 with "?".
struct FlagDisagreesWithRate {
    std::string_view flag;
    std::string_view rate;
};
// A rate other than "?" that is not a whole number from 0 to 7.
struct RateNotWhole {
    std::string_view rate;
};
struct LfLineEnd {};
struct NoFinalLineBreak {};
struct RepeatedLine {
    std::uint64_t earlierLine = 0;
};
// The spheres of this line and of an earlier one overlap: distance < radiusSum.
struct SphereOverlap {
    std::uint64_t earlierLine = 0;
    double distance = 0.0;
    double radiusSum = 0.0;
};

using Finding =
    std::variant<OverlongLine, ControlCharacter, WrongFieldCount, WrongHead, FieldNotNumber,
                 CutOffLine, CoordinateBeyondWholeUnits, TwiceRadiusMismatch, ShapeNotSphere,
                 DistributionWithoutDist, DistributionDoubleDist, UnknownRegenerationFlag,
                 FlagDisagreesWithRate, RateNotWhole, LfLineEnd, NoFinalLineBreak, RepeatedLine,
                 SphereOverlap>;

enum class Severity { Error, Warning };

// The errors come first in the variant.
inline Severity severityOf(const Finding& finding) {
    return finding.index() <= 5 ? Severity::Error : Severity::Warning;
}

} // namespace talvane
