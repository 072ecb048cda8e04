/*
 * Splits a resource line at its commas, judges the fields and builds a typed record from them.
 * readResourceLine does not stop at the first fault: it gathers findings in a fixed order, from
 * control characters to the line end, and leaves the record empty only when the field count, the
 * head or a number fails. toResourceLine turns a record into the shorter form without the fields
 * that follow from others.
 */
#include "talvane/resource_record.h"

#include "talvane/numbers.h"
#include "talvane/resource_format.h"

#include <array>
#include <cmath>

namespace talvane {

namespace {

// The game's coordinates are doubles: from here on they skip whole numbers.
constexpr double beyondWholeUnits = 0x1p53;

// The parameter is unsigned so that bytes from 0x80 up, negative in a signed char, do not pass for
// values below 0x20. A tab, 0x09, counts as a control character.
bool isControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// Gives one finding a line at most: the first such character with its column, counted from 1, and
// the number of them all. Two tabs in "a\tb\t" give column 2 and count 2.
void findControlCharacters(std::string_view text, std::vector<Finding>& findings) {
    ControlCharacter found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (isControl(c)) {
            if (found.count++ == 0) {
                found.character = c;
                found.column = i + 1;
            }
        }
    }
    if (found.count > 0) {
        findings.emplace_back(found);
    }
}

// The first thirteen fields, and how many there are in all.
struct Fields {
    std::array<std::string_view, fieldCount> text;
    std::size_t count = 0;
};

// An empty field counts: "a,,b" has three, and an empty line has one. Quotes have no meaning here.
// The views point into the given line.
Fields splitFields(std::string_view line) {
    Fields fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        if (fields.count < fieldCount) {
            // At the last field comma is npos, and the length is then more than what is left;
            // substr cuts it to the end of the line.
            fields.text[fields.count] = line.substr(start, comma - start);
        }
        // Counted past the end of the array too, so that the finding can tell how many fields a
        // line with too many has.
        ++fields.count;
        if (comma == std::string_view::npos) {
            return fields;
        }
        start = comma + 1;
    }
}

// The enum's value is the field's place in the line. A field the line is too short for comes back
// empty.
std::string_view fieldOf(const Fields& fields, Field field) {
    return fields.text[static_cast<std::size_t>(field)];
}

} // namespace

bool isResourceLine(std::string_view text) {
    return text.starts_with(format::recordWord);
}

// The text must be a beginning of the record word, but not the whole word, with no line break
// after it. Empty text is ruled out by itself, since each word starts with it.
bool isCutOffHead(const FileLine& line) {
    return line.end == LineEnd::None && !line.text.empty() && line.complete() &&
           format::recordWord.starts_with(line.text) && !isResourceLine(line.text);
}

ResourceLineReading readResourceLine(std::string_view text, LineEnd end) {
    ResourceLineReading reading;
    auto& findings = reading.findings;
    findControlCharacters(text, findings);

    const Fields fields = splitFields(text);
    const std::string_view head = fieldOf(fields, Field::Head);
    if (head == format::asteroidHead) {
        reading.kind = ResourceKind::Asteroid;
    } else if (head == format::dustCloudHead) {
        reading.kind = ResourceKind::DustCloud;
    }
    if (fields.count != fieldCount) {
        findings.emplace_back(WrongFieldCount{fields.count});
    }
    if (!reading.kind) {
        findings.emplace_back(WrongHead{head});
    }

    // With a field too many or too few, the places no longer tell which field is which, so none is
    // judged and no record is made.
    if (fields.count == fieldCount) {
        // The order matters twice: the first three must be the coordinates for the i < 3 test, and
        // the names bound to numbers below go by place.
        constexpr std::array numeric{Field::X,         Field::Y,      Field::Z,
                                     Field::PerSphere, Field::Radius, Field::TwiceRadius};
        std::array<std::optional<double>, numeric.size()> numbers;
        bool allNumbers = true;
        for (std::size_t i = 0; i < numeric.size(); ++i) {
            numbers[i] = parseNumber(fieldOf(fields, numeric[i]));
            if (!numbers[i]) {
                allNumbers = false;
                findings.emplace_back(FieldNotNumber{numeric[i], fieldOf(fields, numeric[i])});
            } else if (i < 3 && std::fabs(*numbers[i]) >= beyondWholeUnits) {
                // Only a finding: allNumbers stays true, so the line still gives a record.
                findings.emplace_back(CoordinateBeyondWholeUnits{numeric[i], *numbers[i]});
            }
        }
        const auto& [x, y, z, perSphere, radius, twice] = numbers;
        // Doubling a double does not round, so an exact comparison is fair: 1500 agrees with 3000
        // but not with 3001. If either is no number, that is already reported.
        if (radius && twice && *twice != *radius + *radius) {
            findings.emplace_back(TwiceRadiusMismatch{*radius, *twice});
        }

        const std::string_view shape = fieldOf(fields, Field::Shape);
        const std::string_view file = fieldOf(fields, Field::DistributionFile);
        const std::string_view flag = fieldOf(fields, Field::RegenerationFlag);
        const std::string_view rate = fieldOf(fields, Field::RegenerationRate);
        if (shape != format::sphereShape) {
            findings.emplace_back(ShapeNotSphere{shape});
        }
        using format::distributionSuffix;
        // A name gets one of the two findings at most: the suffix is missing, or what is left
        // after taking it off once still ends with it.
        if (!file.ends_with(distributionSuffix)) {
            findings.emplace_back(DistributionWithoutDist{file});
        } else if (file.substr(0, file.size() - distributionSuffix.size())
                       .ends_with(distributionSuffix)) {
            findings.emplace_back(DistributionDoubleDist{file});
        }
        // The flag and the rate must both say that nothing regenerates, or neither. An unknown
        // flag is reported alone, as there is nothing to compare the rate with.
        if (flag != format::notRegeneratingFlag && flag != format::regeneratingFlag) {
            findings.emplace_back(UnknownRegenerationFlag{flag});
        } else if ((flag == format::notRegeneratingFlag) != (rate == format::noRate)) {
            findings.emplace_back(FlagDisagreesWithRate{flag, rate});
        }
        // Asked whatever the flag says, so one rate can bring both this finding and the
        // disagreement above.
        if (rate != format::noRate && !isWholeRegenerationRate(rate)) {
            findings.emplace_back(RateNotWhole{rate});
        }

        // Findings on shape, file name, flag or rate do not keep the record back; the head and the
        // six numbers decide.
        if (reading.kind && allNumbers) {
            reading.record = ResourceRecord{*reading.kind,
                                            {*x, *y, *z},
                                            shape,
                                            file,
                                            *perSphere,
                                            *radius,
                                            *twice,
                                            fieldOf(fields, Field::Reserved1),
                                            fieldOf(fields, Field::Reserved2),
                                            flag,
                                            rate};
        }
    }

    if (end == LineEnd::Lf) {
        findings.emplace_back(LfLineEnd{});
    } else if (end == LineEnd::None && !reading.record) {
        // Without a line break, a line that gives no record is taken as cut off; one that does
        // lacks only its break.
        findings.emplace_back(CutOffLine{});
    } else if (end == LineEnd::None) {
        findings.emplace_back(NoFinalLineBreak{});
    }
    return reading;
}

// Takes off one suffix at most, so a doubled one leaves one in the name. The rate is kept only
// under the regenerating flag; otherwise, even for an unknown flag, it is empty.
ResourceLine toResourceLine(const ResourceRecord& record) {
    std::string_view name = record.distributionFile;
    if (name.ends_with(format::distributionSuffix)) {
        name.remove_suffix(format::distributionSuffix.size());
    }
    const bool regenerates = record.regenerationFlag == format::regeneratingFlag;
    return {record.kind,
            numberText(record.position.x),
            numberText(record.position.y),
            numberText(record.position.z),
            std::string(name),
            record.perSphere,
            record.radius,
            regenerates ? std::string(record.regenerationRate) : std::string()};
}

} // namespace talvane
