/*
 * Turns a Request, whose numbers, points and file names are still texts as given, into a
 * CheckedRequest or into one message for the user, and turns a Request back into command-line
 * words. A Reading makes one pass: its steps share the result o, and the first problem found ends
 * the pass. Texts and numbers are checked first, then the caller's check of the files runs, then
 * the shape is read, and last the fields for the generator. The checks and commandWords walk the
 * table of requestOptions(), so names and order come from there.
 */
#include "talvane/request.h"

#include "talvane/numbers.h"
#include "talvane/request_options.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace talvane {

namespace {

// Whether a text of numbers X,Y,Z holds one written beyond the largest double.
bool holdsTooLargeNumber(const std::string& text) {
    std::size_t start = 0;
    for (;;) {
        const auto comma = text.find(',', start);
        // After the last comma, comma is npos and the count becomes a huge number, which substr
        // cuts to the end of the text. For "1,2" the second round starts at 2 and takes "2".
        const auto value = parseNumberOrInfinity(text.substr(start, comma - start));
        if (value && std::isinf(*value)) {
            return true;
        }
        // Tested after the number, so that the last part, which no comma ends, is looked at too.
        if (comma == std::string::npos) {
            return false;
        }
        start = comma + 1;
    }
}

std::string largestNumber() {
    return numberText(std::numeric_limits<double>::max());
}

// "really-far, far, close or really-close": every word of a choice.
std::string wordsOf(std::span<const ChoiceRow> choices) {
    std::string list;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        // The test for the first word comes before the test for the last, so a single word gets no
        // " or " before it; two words give "a or b".
        list += i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ";
        list += choices[i].word;
    }
    return list;
}

// One reading of a request, a step a concern, each in its turn taking what the ones before made.
class Reading {
public:
    Reading(const Request& request, FrontEnd words) : r(request), m_words(words) {}

    std::variant<CheckedRequest, std::string> read(const FileCheck& files);

private:
    std::string name(RequestSlot slot) const { return std::string(nameOf(slot, m_words)); }
    bool panel() const { return m_words == FrontEnd::Panel; }

    std::optional<std::string> whereProblem();
    std::optional<std::string> fileNameProblem();
    std::optional<std::string> optionLikeValue() const;
    std::optional<std::string> numberProblem();
    std::optional<std::string> centerProblem();
    std::optional<std::string> pairingProblem();
    std::optional<std::string> shapeProblem();
    void readFields();

    // A reference, so the request must outlive the Reading. It is never changed; what the steps
    // make of it goes into o.
    const Request& r;
    FrontEnd m_words;
    // Half filled while the steps run. A step that reads o relies on an earlier one having set
    // that part.
    CheckedRequest o;
};

std::variant<CheckedRequest, std::string> Reading::read(const FileCheck& files) {
    o.kind = r.kind.value_or(ResourceKind::Asteroid);
    // The default is reached only with a shape, since whereProblem() refuses a request with
    // neither. Later checks therefore ask r.band whether a band was given; o.band cannot tell.
    o.band = r.band.value_or(DistanceBand::ReallyFar);
    o.output = r.output;
    o.append = r.append;
    o.preview = r.preview;
    o.clearOf = r.clearOf;
    o.force = r.force;
    // In this order: each check may take what the one before made of the texts.
    using Step = std::optional<std::string> (Reading::*)();
    for (const Step step : {&Reading::whereProblem, &Reading::fileNameProblem,
                            &Reading::numberProblem, &Reading::pairingProblem}) {
        if (auto problem = (this->*step)()) {
            return *std::move(problem);
        }
    }
    // The caller may pass no check. When it runs, o holds the file names, seed, centre and gap,
    // but not yet the shape or the generator's values, so the check cannot rely on those.
    if (files) {
        if (auto problem = files(o)) {
            return *std::move(problem);
        }
    }
    if (auto problem = shapeProblem()) {
        return *std::move(problem);
    }
    readFields();
    // o is a member, so it would be copied without the move. The move leaves this Reading spent:
    // read() can be called once.
    return std::move(o);
}

std::optional<std::string> Reading::whereProblem() {
    // A band and a shape together pass here; shapeProblem() refuses the pair later.
    if (r.band || r.shape) {
        return std::nullopt;
    }
    if (panel()) {
        return "Please choose where the spheres lie in " + name(&Request::band) + ".";
    }
    return name(&Request::band) + " or " + name(&Request::shape) + " is required: a band " +
           wordsOf(bandChoices()) + ", or a shape " + wordsOf(shapeChoices()) + ".";
}

// File names that are empty, a - where it cannot stand, and a value that is another option.
std::optional<std::string> Reading::fileNameProblem() {
    for (const OptionRow& option : requestOptions()) {
        // The slot holds a pointer to a member of Request, so file points to that pointer and
        // r.**file is the text itself. For a slot of another type, such as the list in clearOf,
        // file is null; that list is checked after the loop.
        const auto* file = std::get_if<std::optional<std::string> Request::*>(&option.slot);
        if (option.value == ValueKind::File && file != nullptr && r.**file && (r.**file)->empty()) {
            return name(option.slot) + " needs a file name.";
        }
    }
    if (std::ranges::any_of(r.clearOf, &std::string::empty)) {
        return name(&Request::clearOf) + " needs a file name.";
    }
    // Standard output is where the lines go without --output anyway.
    if (o.output && isStandardStream(*o.output)) {
        // Cleared in o alone, so the file check and the caller see a request without an output
        // file and need no case for a -.
        o.output.reset();
    }
    if (o.append && isStandardStream(*o.append)) {
        return name(&Request::append) +
               " - cannot add to standard output: without --output and --append the lines go "
               "there; a file named - is ./-.";
    }
    // Last, so that an empty or misplaced file name is told first.
    return optionLikeValue();
}

// A text given as --distribution=--x: the command line reads no value that starts with --, so
// that an option left without its value is not taken for one.
std::optional<std::string> Reading::optionLikeValue() const {
    for (const OptionRow& option : requestOptions()) {
        const auto* text = std::get_if<std::optional<std::string> Request::*>(&option.slot);
        // Only texts and file names are looked at; numbers and points are judged where they are
        // parsed. The null test must come before text is used.
        if ((option.value != ValueKind::Text && option.value != ValueKind::File) ||
            text == nullptr || !(r.**text) || !(r.**text)->starts_with("--")) {
            continue;
        }
        if (panel()) {
            return name(option.slot) +
                   " cannot begin with --: the command line would take it for an option.";
        }
        // With --distribution=--flat this says "--distribution needs a value, but is followed by
        // the option --flat.", the same words missingValue() uses when the two stand apart.
        return name(option.slot) + " needs a value, but is followed by the option " + *(r.**text) +
               ".";
    }
    return std::nullopt;
}

// The numbers read here rather than by the generator: the seed, the centre and the gap.
std::optional<std::string> Reading::numberProblem() {
    if (r.seed) {
        o.seed = parseWholeNumber(*r.seed);
        // An empty o.seed after this step means that no seed was given, as a text that cannot be
        // read is refused here. The upper bound in the message is 2^64 - 1.
        if (!o.seed) {
            return name(&Request::seed) +
                   " must be a whole number from 0 to 18446744073709551615, not \"" + *r.seed +
                   "\".";
        }
    }
    if (auto problem = centerProblem()) {
        return problem;
    }
    if (r.minGap) {
        const std::string gap = name(&Request::minGap);
        o.minGap = parseNumber(*r.minGap);
        // Tells a number that is too large from a text that is no number. For 1e999,
        // parseNumberOrInfinity gives infinity, which is above 0, while parseNumber gives nothing.
        // For -1e999 the value is below 0, so it goes on to the next message, which asks for 0 or
        // more.
        if (const auto value = parseNumberOrInfinity(*r.minGap); value && *value > 0 && !o.minGap) {
            return gap + " is too large: the largest number it takes is " + largestNumber() + ".";
        }
        // A gap of 0 is accepted. isfinite also turns away NaN, which would pass the test for less
        // than 0 because comparisons with NaN are false.
        if (!o.minGap || !std::isfinite(*o.minGap) || *o.minGap < 0) {
            return gap + " must be a number of 0 or more, not \"" + *r.minGap + "\".";
        }
    }
    return std::nullopt;
}

std::optional<std::string> Reading::centerProblem() {
    if (!r.center) {
        return std::nullopt;
    }
    o.center = readPoint(*r.center);
    // Asked only once readPoint() has refused the text, to choose between two messages: 1e999,0,0
    // is told that a number is too large, other refused texts are shown the form X,Y,Z.
    if (!o.center && holdsTooLargeNumber(*r.center)) {
        return name(&Request::center) + " holds a number too large: X, Y and Z each take at most " +
               largestNumber() + " either side of 0, not \"" + *r.center + "\".";
    }
    if (!o.center) {
        return name(&Request::center) +
               " must be three numbers X,Y,Z such as 80000,-20000,0, not \"" + *r.center + "\".";
    }
    return std::nullopt;
}

// Options that mean something only beside another. CLI11's needs() would say only "--force
// requires --append", and before the missing --count or --radius: these say why.
std::optional<std::string> Reading::pairingProblem() {
    // numberProblem() has already refused a gap it cannot read, so an empty o.minGap here means
    // that none was given.
    if (!o.clearOf.empty() && !o.minGap) {
        return name(&Request::clearOf) + " needs " + name(&Request::minGap) +
               ": how far the new spheres keep from those of the file.";
    }
    if (o.force && !o.append) {
        return name(&Request::force) + " needs " + name(&Request::append) +
               ": it adds the lines even to a file that does not look like a resource file.";
    }
    return std::nullopt;
}

std::optional<std::string> Reading::shapeProblem() {
    if (!r.shape) {
        for (const OptionRow& option : requestOptions()) {
            // std::get throws if the slot is not an optional text, so each row of the table that
            // has a size must belong to such a member.
            if (option.size && r.*std::get<std::optional<std::string> Request::*>(option.slot)) {
                return name(option.slot) + " needs " + name(&Request::shape) +
                       ": it gives a size of a shape.";
            }
        }
        return std::nullopt;
    }
    // Names the choice in the front end's words, "--shape ball" or "Ball", for the message that
    // refuses a band beside it.
    const std::string shape(choiceNameOf(&Request::shape, static_cast<int>(*r.shape), m_words));
    if (r.band) {
        return name(&Request::band) + " and " + name(&Request::shape) +
               " both say where the spheres lie; give one of them: " + shape +
               " takes the band's place.";
    }
    const ShapeTexts sizes{r.inner, r.outer, r.thickness, r.to, r.width};
    // A missing centre becomes a default SpherePosition, the same one shapeOf() uses when it makes
    // the shape. Of --flat only its presence is passed on, since its number is not read until
    // readFields().
    auto read = readShape(*r.shape, sizes, o.center.value_or(SpherePosition{}), bool(r.flat),
                          shapeNamesOf(m_words));
    if (auto* refusal = std::get_if<ShapeRefusal>(&read)) {
        return std::move(refusal->message);
    }
    o.shape = std::get<ShapeSpec>(read);
    return std::nullopt;
}

// The window's fields, as the generator reads them.
void Reading::readFields() {
    GeneratorInputs texts;
    // A text that was not given becomes an empty one, and readInputs() makes the values of them
    // all.
    texts.distributionName = r.distribution.value_or("");
    texts.perSphere = r.perSphere.value_or("");
    texts.sphereCount = r.count.value_or("");
    texts.radius = r.radius.value_or("");
    texts.regenerationRate = r.rate.value_or("");
    texts.zCoordinate = r.flat.value_or("0");
    // The mode follows from whether --flat was given, not from its text: --flat 0 and no --flat
    // both leave "0" as the Z text, but the first is Flat and the second ThreeD.
    texts.mode = r.flat ? PlacementMode::Flat : PlacementMode::ThreeD;
    o.values = readInputs(texts);
    o.radiusText = texts.radius;
    o.flatZText = texts.zCoordinate;
}

// The words of one option given in a request, none when it is not.
void addWords(std::vector<std::string>& words, const Request& r, const OptionRow& option) {
    const std::string name(option.name);
    // The type of the member decides the form: a flag writes its name alone, a list repeats the
    // name before each value, a text writes name and value as two words, and a choice writes its
    // word instead of its number.
    std::visit(
        [&](auto slot) {
            const auto& value = r.*slot;
            using Value = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, bool>) {
                if (value) {
                    words.push_back(name);
                }
            } else if constexpr (std::is_same_v<Value, std::vector<std::string>>) {
                for (const std::string& each : value) {
                    words.insert(words.end(), {name, each});
                }
            } else if constexpr (std::is_same_v<Value, std::optional<std::string>>) {
                if (value) {
                    words.insert(words.end(), {name, *value});
                }
            } else if (value) {
                // The result is used without a test for the end, so the value must be one of the
                // row's choices.
                const auto choice =
                    std::ranges::find(option.choices, static_cast<int>(*value), &ChoiceRow::value);
                words.insert(words.end(), {name, std::string(choice->word)});
            }
        },
        option.slot);
}

} // namespace

std::variant<CheckedRequest, std::string> readRequest(const Request& request, FrontEnd words,
                                                      const FileCheck& files) {
    return Reading(request, words).read(files);
}

std::vector<std::string> commandWords(const Request& request) {
    // Pointers, so that sorting leaves the table in its own order, which is that of --help.
    std::vector<const OptionRow*> written;
    for (const OptionRow& option : requestOptions()) {
        written.push_back(&option);
    }
    // Sorted by place: --radius has 11 and --distribution 12, so the radius is written first
    // although the table lists it later. Options not given add nothing, so a request with a count
    // of 5 and --force gives --count 5 --force.
    std::ranges::sort(written, {}, &OptionRow::place);
    std::vector<std::string> words;
    for (const OptionRow* option : written) {
        addWords(words, request, *option);
    }
    return words;
}

} // namespace talvane
