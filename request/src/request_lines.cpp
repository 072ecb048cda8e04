/*
 * Takes a checked request on to its finished lines. The caller first gets a plan from planOf() and
 * hands it to generateLines(), which makes the shape, sets up the gap and collects the text and
 * positions. Either step can end in a message instead; refusals of the plan and of the generator
 * both go through refusalText(), so they are worded alike. oddTextWarnings() stands beside this
 * path: it refuses nothing and only tells of texts that the lines will carry as given.
 */
#include "talvane/request_lines.h"

#include "talvane/gap_keeper.h"
#include "talvane/random_source.h"
#include "talvane/refusal_text.h"
#include "talvane/request_options.h"
#include "talvane/resource_format.h"

#include <algorithm>

namespace talvane {

// planOf() passes this limit to planRequest(), so it applies before generateLines() draws
// anything.
double countLimitOf(const CheckedRequest& o) {
    // With a gap every line is held until the last is placed (about 140 bytes a sphere), so the
    // count stays within what memory holds.
    return o.minGap ? maxSettledSphereCount : maxCountableSphereCount;
}

std::string refusalText(const CheckedRequest& o, const Refusal& refusal, FrontEnd words) {
    std::string text = describeRefusal(refusal, fieldNamesOf(words));
    // The hint is added only when the gap is what lowered the limit. On the command line it ends
    // in "add more with further --append runs."; the panel has no field for --append, so there it
    // says "further additions".
    if (o.minGap && std::holds_alternative<TooManySpheres>(refusal)) {
        const std::string more = words == FrontEnd::Panel
                                     ? std::string("additions")
                                     : std::string(nameOf(&Request::append, words)) + " runs";
        text += " With " + std::string(nameOf(&Request::minGap, words)) +
                " every sphere is placed before the first line is written; add more with "
                "further " +
                more + ".";
    }
    return text;
}

std::vector<std::string> oddTextWarnings(const RequestValues& inputs, FrontEnd words) {
    const std::string distribution(nameOf(&Request::distribution, words));
    const std::string rateName(nameOf(&Request::rate, words));
    std::vector<std::string> warnings;
    const std::string& rate = inputs.regenerationRate;
    // An empty rate means that none was given, which is not worth a warning.
    if (!rate.empty() && !isWholeRegenerationRate(rate)) {
        warnings.push_back("warning: " + rateName + " \"" + rate +
                           "\" is not a whole number from 0 to 7; the lines carry it as given.");
    }
    // Pairs of pointers, so the texts are not copied. One text can earn several warnings: a rate
    // of 9,9 is told of above as no whole number and here for its comma.
    for (const auto& [text, option] : {std::pair{&inputs.distributionName, &distribution},
                                       std::pair{&inputs.regenerationRate, &rateName}}) {
        if (text->find(',') != std::string::npos) {
            warnings.push_back("warning: " + *option +
                               " holds a comma, which splits the field in two: the game reads "
                               "one field more than the line has.");
        }
        // The cast matters where char is signed: byte 0xC3 of a UTF-8 letter would be -61 there,
        // below 0x20, and so count as a control character. 0x7f is the delete character.
        if (std::any_of(text->begin(), text->end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
            warnings.push_back("warning: " + *option + " holds a control character.");
        }
    }
    const std::string& name = inputs.distributionName;
    const std::string suffix(format::distributionSuffix);
    // The suffix is added to whatever name is given. An empty name leaves the suffix alone as the
    // file name, and a name that already ends in it gets it twice, as in belt.dist.dist. Both are
    // warned of, not corrected.
    if (name.empty()) {
        warnings.push_back("warning: " + distribution +
                           " is empty, so every line names the file \"" + suffix + "\".");
    } else if (name.ends_with(format::distributionSuffix)) {
        warnings.push_back("warning: " + distribution + " \"" + name + "\" already ends in " +
                           suffix + "; the lines name \"" + name + suffix + "\".");
    }
    return warnings;
}

std::variant<GenerationRequest, std::string> planOf(const CheckedRequest& o, FrontEnd words) {
    PlannedRequest planned = planRequest(o.values, countLimitOf(o));
    // A pointer into planned, which stays in place until the text has been made; on success the
    // plan is moved out instead.
    if (const auto* refusal = std::get_if<Refusal>(&planned)) {
        return refusalText(o, *refusal, words);
    }
    return std::get<GenerationRequest>(std::move(planned));
}

std::variant<std::optional<Shape>, std::string> shapeOf(const CheckedRequest& o,
                                                        const GenerationRequest& request) {
    if (!o.shape) {
        // An empty optional is a success: no shape was asked for and the band places the spheres.
        // Only the string means a refusal.
        return std::optional<Shape>{};
    }
    std::optional<double> flatZ;
    // In the other mode request.z comes from the "0" that readFields() fills in, so it must not
    // reach the shape as if it had been chosen.
    if (request.mode == PlacementMode::Flat) {
        flatZ = request.z;
    }
    // Uses the same default centre as the reading of the sizes, so both judge the shape around the
    // same point.
    auto made = Shape::make(*o.shape, o.center.value_or(SpherePosition{}), flatZ);
    if (auto* refusal = std::get_if<ShapeRefusal>(&made)) {
        return std::move(refusal->message);
    }
    return std::optional<Shape>(std::get<Shape>(std::move(made)));
}

namespace {

// Collects the generated lines in memory. Text and positions grow together, so at[i] belongs to
// line i.
class TextSink final : public LineSink {
public:
    explicit TextSink(GeneratedLines& into) : m_into(into) {}
    void begin(std::size_t lineCount, std::size_t longestLine) override {
        // Makes room once for the longest case, so that the text need not be moved to a larger
        // block while lines are added.
        m_into.text.reserve(lineCount * longestLine);
        m_into.at.reserve(lineCount);
    }
    void write(std::string_view line, const SpherePosition& at) override {
        // Nothing is put between lines here, so a line must bring its own line end.
        m_into.text += line;
        m_into.at.push_back(at);
    }

private:
    GeneratedLines& m_into;
};

} // namespace

std::variant<GeneratedLines, std::string> generateLines(const CheckedRequest& o,
                                                        const GenerationRequest& planned,
                                                        std::span<const MapSphere> map,
                                                        RandomSource& random, FrontEnd words) {
    GeneratedLines lines;
    auto shape = shapeOf(o, planned);
    if (auto* message = std::get_if<std::string>(&shape)) {
        return std::move(*message);
    }
    // Moved into lines before placement takes its address below. The pointer goes to this copy, so
    // lines must not be moved until the generator has returned.
    lines.shape = std::move(std::get<std::optional<Shape>>(shape));
    lines.radius = planned.radius;
    Placement placement;
    placement.center = o.center;
    placement.shape = lines.shape ? &*lines.shape : nullptr;
    // Without a gap this stays empty, the spheres of the map are not looked at, and
    // placement.accept is left unset.
    std::optional<GapKeeper> gap;
    if (o.minGap) {
        gap.emplace(*o.minGap, o.values.sphereCount.value_or(1));
        // The map's spheres go in before the first draw, so that the new ones are held against
        // them from the start.
        for (const MapSphere& s : map) {
            gap->keep(s);
        }
        // Holds the keeper by reference and the radius by value. The keeper is a local declared
        // outside the if, so it lives until the generator is done.
        placement.accept = [&gap, radius = planned.radius](const SpherePosition& at) {
            return gap->accept(at, radius);
        };
    }
    TextSink sink(lines);
    if (const auto refusal =
            generateResourceLines(o.kind, o.band, planned, random, sink, placement)) {
        // The lines written so far go with the local variable; the caller gets the message alone.
        return refusalText(o, *refusal, words);
    }
    return lines;
}

} // namespace talvane
