#include "talvane/generator.h"

#include "talvane/numbers.h"
#include "talvane/random_source.h"
#include "talvane/shape.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <type_traits>

namespace talvane {

namespace {

struct BandRow {
    std::int16_t xyRange;
    int xyFactor;
    std::string_view xySuffix;
    std::int16_t zRange;
    std::string_view zSuffix;
};

constexpr BandRow bandRow(DistanceBand band) {
    switch (band) {
    case DistanceBand::ReallyFar:
        return {9500, 5, "00", 100, "00"};
    case DistanceBand::Far:
        return {9500, 5, "0", 950, "0"};
    case DistanceBand::Close:
        return {950, 1, "0", 950, "0"};
    case DistanceBand::ReallyClose:
        break;
    }
    return {100, 1, "0", 100, "0"};
}

// Sign, number text of the scaled draw, suffix: "-6000" for a draw of 12 with factor 5, "00".
// The product of a draw and a factor is a whole number well below 2^53, so its number text is
// its digits.
class Coordinate {
public:
    Coordinate(std::int16_t draw, int factor, std::string_view suffix)
        : m_magnitude(draw * factor), m_suffix(suffix) {}

    void applySign(std::int16_t signDraw) { m_negative = signDraw == 2; }

    // A sign, five digits and a suffix of two.
    static constexpr std::size_t longestText = 8;

    // The text lives in the coordinate itself, so it costs no allocation.
    std::string_view text() {
        char* const end = writeTo(m_text.data());
        return {m_text.data(), static_cast<std::size_t>(end - m_text.data())};
    }

    // Writes the text at out, which has room for longestText characters; returns its end.
    char* writeTo(char* out) const {
        *out = '-';
        out += m_negative; // signs are random: no branch to mispredict
        out = std::to_chars(out, out + longestText - 1, m_magnitude).ptr;
        // Every suffix is zeros, one or two: writing two and keeping the first if need be
        // spares a loop.
        out[0] = '0';
        out[1] = '0';
        return out + m_suffix.size();
    }

    double value() const {
        const double scale = m_suffix.size() == 2 ? 100 : 10;
        return (m_negative ? -scale : scale) * m_magnitude;
    }

private:
    int m_magnitude;
    std::string_view m_suffix;
    bool m_negative = false;
    std::array<char, longestText> m_text; // written before it is read: no zeroing per draw
};

// First of all checks: a line break makes the request wrong whatever the other fields hold, it
// needs no conversion, and the command line refuses it before anything else too.
std::optional<LineBreakInText> lineBreaks(const RequestValues& values) {
    const auto breaks = [](std::string_view text) {
        return text.find_first_of("\r\n") != std::string_view::npos;
    };
    const LineBreakInText found{breaks(values.distributionName), breaks(values.regenerationRate)};
    if (!found.distributionName && !found.regenerationRate) {
        return std::nullopt;
    }
    return found;
}

class TextSink final : public LineSink {
public:
    explicit TextSink(std::string& text) : m_text(text) {}
    void begin(std::size_t lineCount, std::size_t longestLine) override {
        m_text.reserve(lineCount * longestLine);
    }
    void write(std::string_view line, const SpherePosition&) override { m_text += line; }

private:
    std::string& m_text;
};

std::size_t lineCount(double count) {
    return count <= 1 ? 1 : static_cast<std::size_t>(std::ceil(count));
}

} // namespace

RequestValues readInputs(const GeneratorInputs& inputs) {
    return {inputs.distributionName,
            parseNumberOrInfinity(inputs.perSphere),
            parseNumberOrInfinity(inputs.sphereCount),
            parseNumberOrInfinity(inputs.radius),
            inputs.regenerationRate,
            parseNumberOrInfinity(inputs.zCoordinate),
            inputs.mode};
}

PlannedRequest planRequest(const RequestValues& values, double countLimit) {
    if (auto breaks = lineBreaks(values)) {
        return *std::move(breaks);
    }
    const auto& z = values.zCoordinate;
    const auto& r = values.radius;
    const auto& c = values.sphereCount;
    const auto& p = values.perSphere;

    NotANumber missing;
    const std::pair<const std::optional<double>&, NumericField> fields[] = {
        {z, NumericField::ZCoordinate},
        {r, NumericField::Radius},
        {c, NumericField::SphereCount},
        {p, NumericField::PerSphere},
    };
    for (const auto& [value, field] : fields) {
        if (!value) {
            missing.fields.push_back(field);
        }
    }
    if (!missing.fields.empty()) {
        return missing;
    }
    if (!values.mode) {
        return ModeNotChosen{};
    }
    constexpr double largest = std::numeric_limits<double>::max();
    // What each field takes, in the order of the fields: any count of 0 or less gives one line.
    const std::pair<double, double> rangeOf[] = {{-largest, largest},
                                                 {-largest / 2, largest / 2},
                                                 {-largest, countLimit},
                                                 {-largest, largest}};
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        if (const double value = *fields[i].first; std::isinf(value)) {
            return NumberTooLarge{fields[i].second,
                                  value > 0 ? rangeOf[i].second : rangeOf[i].first};
        }
    }
    if (!std::isfinite(*r + *r)) {
        return RadiusTooLarge{};
    }
    if (*c > countLimit) {
        return TooManySpheres{countLimit};
    }
    return GenerationRequest{values.distributionName, *p,           *c, *r,
                             values.regenerationRate, *values.mode, *z};
}

PlannedRequest planRequest(const GeneratorInputs& inputs, double countLimit) {
    return planRequest(readInputs(inputs), countLimit);
}

BandExtent bandExtent(DistanceBand band) {
    const BandRow row = bandRow(band);
    // The largest draw is the range + 1, with a plus sign.
    const auto largest = [](std::int16_t range) { return static_cast<std::int16_t>(range + 1); };
    return {Coordinate(largest(row.xyRange), row.xyFactor, row.xySuffix).value(),
            Coordinate(largest(row.zRange), 1, row.zSuffix).value(),
            Coordinate(1, row.xyFactor, row.xySuffix).value(),
            Coordinate(1, 1, row.zSuffix).value()};
}

namespace {

// What the output box can take: the window's text has these limits, a stream of lines none.
struct SizeLimits {
    std::size_t line;
    std::size_t text;
};

// The shortest and the longest a line of a request can be, CR LF included.
struct LineLengths {
    std::size_t shortest;
    std::size_t longest;
};

// Known before the draws: fixed is the length of everything but the coordinates. A band's
// coordinate is at its shortest at the smallest magnitude with no sign, at its longest at the
// largest with a minus; a flat Z is always its own text. A shifted coordinate is any number
// text.
LineLengths lineLengths(std::size_t fixed, DistanceBand band, bool flat, std::size_t flatZ,
                        bool shifted) {
    if (shifted) {
        return {fixed + 3, fixed + 3 * longestNumberText};
    }
    const BandExtent extent = bandExtent(band);
    const auto lengths = [](double step, double largest) {
        return std::pair{numberText(step).size(), numberText(-largest).size()};
    };
    const auto [xyShortest, xyLongest] = lengths(extent.xyStep, extent.xy);
    const auto [zShortest, zLongest] =
        flat ? std::pair{flatZ, flatZ} : lengths(extent.zStep, extent.z);
    return {fixed + 2 * xyShortest + zShortest, fixed + 2 * xyLongest + zLongest};
}

// A request whose longest line or text would pass a limit is refused; the refusal says whether
// even the shortest would (every draw would pass it) or only the longest could.
std::optional<Refusal> sizeRefusal(std::size_t lines, const LineLengths& length,
                                   const SizeLimits& limits) {
    if (length.longest > limits.line) {
        return LineTooLong{limits.line, length.shortest > limits.line};
    }
    // lines * length > text, without the product's overflow
    if (lines > limits.text / length.longest) {
        return TextTooLarge{limits.text, lines > limits.text / length.shortest};
    }
    return std::nullopt;
}

// Holds lines back until every position of a request has passed the placement test.
class HeldLines final : public LineSink {
public:
    void write(std::string_view line, const SpherePosition& at) override {
        m_text.append(line);
        m_ends.push_back(m_text.size());
        m_positions.push_back(at);
    }
    std::size_t count() const { return m_ends.size(); }
    void release(LineSink& sink, std::size_t longest) const {
        sink.begin(m_ends.size(), longest);
        std::size_t start = 0;
        for (std::size_t i = 0; i < m_ends.size(); ++i) {
            sink.write(std::string_view(m_text).substr(start, m_ends[i] - start), m_positions[i]);
            start = m_ends[i];
        }
    }

private:
    std::string m_text;
    std::vector<std::size_t> m_ends;
    std::vector<SpherePosition> m_positions;
};

// The three number texts of a position, with commas between them.
char* writeNumbers(char* out, const SpherePosition& at) {
    out = writeNumberText(out, at.x);
    *out++ = ',';
    out = writeNumberText(out, at.y);
    *out++ = ',';
    return writeNumberText(out, at.z);
}

struct BandCoordinates {
    Coordinate x;
    Coordinate y;
    std::optional<Coordinate> z; // none when flat
};

// The draws of one band position, in the order the window makes them: X, Y, Z, then the signs
// of X, Z and Y.
template <class Source>
[[gnu::always_inline]] inline BandCoordinates drawBandCoordinates(Source& random,
                                                                  const BandRow& row, bool flat) {
    BandCoordinates c{Coordinate(drawScaledFrom(random, row.xyRange), row.xyFactor, row.xySuffix),
                      Coordinate(drawScaledFrom(random, row.xyRange), row.xyFactor, row.xySuffix),
                      std::nullopt};
    if (flat) {
        c.x.applySign(drawSignFrom(random));
        c.y.applySign(drawSignFrom(random));
    } else {
        c.z.emplace(drawScaledFrom(random, row.zRange), 1, row.zSuffix);
        c.x.applySign(drawSignFrom(random));
        c.z->applySign(drawSignFrom(random));
        c.y.applySign(drawSignFrom(random));
    }
    return c;
}

// The texts of every draw of one band's X and Y, or of its Z: the digits of the draw times the
// factor, then the suffix, as Coordinate writes them. A draw runs from 1 to range + 1, so each
// text is a table look-up, with no division and no branch on the number of digits.
template <std::int16_t range, int factor, std::size_t zeros> struct DrawTexts {
    static constexpr std::size_t count = static_cast<std::size_t>(range) + 2;
    std::array<std::array<char, Coordinate::longestText>, count> text{};
    std::array<std::uint8_t, count> size{};

    DrawTexts() {
        for (std::size_t draw = 1; draw < count; ++draw) {
            std::array<char, Coordinate::longestText> reversed{};
            std::size_t n = 0;
            for (int v = static_cast<int>(draw) * factor; v > 0; v /= 10) {
                reversed[n++] = static_cast<char>('0' + v % 10);
            }
            for (std::size_t i = 0; i < n; ++i) {
                text[draw][i] = reversed[n - 1 - i];
            }
            for (std::size_t i = 0; i < zeros; ++i) {
                text[draw][n + i] = '0';
            }
            size[draw] = static_cast<std::uint8_t>(n + zeros);
        }
    }
};

struct DrawTextView {
    const std::array<char, Coordinate::longestText>* text;
    const std::uint8_t* size;

    // Every text is copied whole, so out needs room for a sign and longestText characters.
    [[gnu::always_inline]] char* write(char* out, std::int16_t draw, std::int16_t signDraw) const {
        *out = '-';
        out += signDraw == 2;
        const auto index = static_cast<std::size_t>(draw);
        std::memcpy(out, text[index].data(), Coordinate::longestText);
        return out + size[index];
    }
};

template <DistanceBand band> struct BandTexts {
    static constexpr BandRow row = bandRow(band);
    DrawTexts<row.xyRange, row.xyFactor, row.xySuffix.size()> xy;
    DrawTexts<row.zRange, 1, row.zSuffix.size()> z;
};

template <DistanceBand band> std::array<DrawTextView, 2> viewsOf() {
    // Worked out at the first request of the band, once: some compilers' limits on work done
    // while compiling fall short of a table this size.
    static const BandTexts<band> texts;
    return {DrawTextView{texts.xy.text.data(), texts.xy.size.data()},
            DrawTextView{texts.z.text.data(), texts.z.size.data()}};
}

// X and Y, then Z.
std::array<DrawTextView, 2> drawTexts(DistanceBand band) {
    switch (band) {
    case DistanceBand::ReallyFar:
        return viewsOf<DistanceBand::ReallyFar>();
    case DistanceBand::Far:
        return viewsOf<DistanceBand::Far>();
    case DistanceBand::Close:
        return viewsOf<DistanceBand::Close>();
    case DistanceBand::ReallyClose:
        break;
    }
    return viewsOf<DistanceBand::ReallyClose>();
}

// A coordinate's value: its draw times the factor, times the scale of its suffix, signed.
double valueOf(std::int16_t draw, std::int16_t signDraw, double scale) {
    return (signDraw == 2 ? -scale : scale) * draw;
}

// The draws of one band line in the order of drawBandCoordinates, and their texts written at
// out; the position, as drawBandCoordinates gives it, into at.
struct PlainLine {
    DrawTextView xyTexts;
    DrawTextView zTexts;
    double xyScale;
    double zScale;
    std::int16_t xyRange;
    std::int16_t zRange;
};

template <bool flat, class Source>
[[gnu::always_inline]] inline void drawPlainLine(Source& random, const PlainLine& line,
                                                 std::int16_t (&draws)[6]) {
    draws[0] = drawScaledFrom(random, line.xyRange);
    draws[1] = drawScaledFrom(random, line.xyRange);
    if constexpr (flat) {
        draws[3] = drawSignFrom(random);
        draws[4] = drawSignFrom(random);
    } else {
        draws[2] = drawScaledFrom(random, line.zRange);
        draws[3] = drawSignFrom(random);
        draws[5] = drawSignFrom(random);
        draws[4] = drawSignFrom(random);
    }
}

// The common case, a band around the map's centre with nothing to test: each line's
// coordinates are written straight into the formatter's line, in a loop with no other work.
template <bool flat, class Source>
void writePlainBandLines(Source& random, const PlainLine& line, const GenerationRequest& request,
                         std::string_view flatZ, LineFormatter& formatter, LineSink& sink) {
    // The flat Z is copied whole from a padded copy, like the draws' texts.
    std::array<char, longestNumberText> paddedZ{};
    std::copy(flatZ.begin(), flatZ.end(), paddedZ.begin());
    formatter.reserveCoordinates(2 * (Coordinate::longestText + 1) + 2 +
                                 std::max(Coordinate::longestText + 1, paddedZ.size()));
    double c = request.count;
    do {
        c = c - 1;
        // X, Y, Z, then the signs of X, Y and Z.
        std::int16_t draws[6] = {};
        if constexpr (std::is_same_v<Source, ClockRandomSource>) {
            ReadingsAhead<flat ? 4 : 6> ahead(random);
            drawPlainLine<flat>(ahead, line, draws);
        } else {
            drawPlainLine<flat>(random, line, draws);
        }
        const SpherePosition at{valueOf(draws[0], draws[3], line.xyScale),
                                valueOf(draws[1], draws[4], line.xyScale),
                                flat ? request.z : valueOf(draws[2], draws[5], line.zScale)};
        sink.write(formatter.renderWith([&](char* out) {
            out = line.xyTexts.write(out, draws[0], draws[3]);
            *out++ = ',';
            out = line.xyTexts.write(out, draws[1], draws[4]);
            *out++ = ',';
            if constexpr (flat) {
                std::memcpy(out, paddedZ.data(), paddedZ.size());
                return out + flatZ.size();
            }
            return line.zTexts.write(out, draws[2], draws[5]);
        }),
                   at);
    } while (c > 0);
}

template <class Source>
void writePlainBandLines(Source& random, DistanceBand band, const GenerationRequest& request,
                         std::string_view flatZ, LineFormatter& formatter, LineSink& sink) {
    const BandRow row = bandRow(band);
    const auto [xyTexts, zTexts] = drawTexts(band);
    const PlainLine line{xyTexts,
                         zTexts,
                         (row.xySuffix.size() == 2 ? 100.0 : 10.0) * row.xyFactor,
                         row.zSuffix.size() == 2 ? 100.0 : 10.0,
                         row.xyRange,
                         row.zRange};
    if (request.mode == PlacementMode::Flat) {
        writePlainBandLines<true>(random, line, request, flatZ, formatter, sink);
    } else {
        writePlainBandLines<false>(random, line, request, flatZ, formatter, sink);
    }
}

// One copy for each of the program's own sources, whose draws are then inline calls, and one
// for any other source (tests feed exact values through it).
template <class Source>
std::optional<Refusal>
writeLines(ResourceKind kind, DistanceBand band, const GenerationRequest& request, Source& random,
           LineSink& finalSink, std::optional<SizeLimits> limits, const Placement& placement) {
    const BandRow row = bandRow(band);
    const bool flat = request.mode == PlacementMode::Flat;
    const std::string flatZ = numberText(request.z);

    ResourceLine common;
    common.kind = kind;
    common.distributionName = request.distributionName;
    common.perSphere = request.perSphere;
    common.radius = request.radius;
    common.regenerationRate = request.regenerationRate;
    LineFormatter formatter(common);
    const bool shifted = placement.center || placement.shape;
    const std::size_t fixed = formatter.render({}, {}, {}).size();
    const LineLengths length = lineLengths(fixed, band, flat, flatZ.size(), shifted);
    const std::size_t longest = length.longest;
    const std::size_t lines = lineCount(request.count);
    if (limits) {
        if (auto refusal = sizeRefusal(lines, length, *limits)) {
            return refusal;
        }
    }
    HeldLines held;
    LineSink& sink = placement.accept ? held : finalSink;
    const std::optional<SpherePosition>& center = placement.center;
    if (!placement.accept) {
        sink.begin(lines, longest);
    }

    if (!placement.shape && !center && !placement.accept) {
        writePlainBandLines(random, band, request, flatZ, formatter, sink);
        return std::nullopt;
    }

    if (shifted) {
        formatter.reserveCoordinates(3 * longestNumberText + 2);
    }
    double c = request.count;
    std::size_t rejected = 0;
    std::size_t placed = 0;
    do {
        c = c - 1;
        while (placement.shape) {
            const auto at = placement.shape->drawWhole(random);
            if (!at) {
                return NoWholePosition{placed, lines, Shape::maxMissesInARow};
            }
            if (placement.accept && !placement.accept(*at)) {
                if (++rejected >= placement.maxRejectionsInARow) {
                    return NoRoomLeft{held.count(), lines, rejected, true};
                }
                continue;
            }
            rejected = 0;
            sink.write(formatter.renderWith([&](char* out) { return writeNumbers(out, *at); }),
                       *at);
            ++placed;
            break;
        }
        while (!placement.shape) {
            auto [x, y, z] = drawBandCoordinates(random, row, flat);
            SpherePosition at{x.value(), y.value(), z ? z->value() : request.z};
            if (center) {
                at.x += center->x;
                at.y += center->y;
                if (z) {
                    at.z += center->z;
                }
            }
            if (placement.accept && !placement.accept(at)) {
                if (++rejected >= placement.maxRejectionsInARow) {
                    return NoRoomLeft{held.count(), lines, rejected};
                }
                continue;
            }
            rejected = 0;
            if (center) {
                // A flat Z stays as given, and its number text is the flat Z's text.
                sink.write(formatter.renderWith([&](char* out) { return writeNumbers(out, at); }),
                           at);
            } else {
                sink.write(
                    formatter.render(x.text(), y.text(), z ? z->text() : std::string_view(flatZ)),
                    at);
            }
            break;
        }
    } while (c > 0);
    if (placement.accept) {
        held.release(finalSink, longest);
    }
    return std::nullopt;
}

std::optional<Refusal> writeLines(ResourceKind kind, DistanceBand band,
                                  const GenerationRequest& request, RandomSource& random,
                                  LineSink& finalSink, std::optional<SizeLimits> limits,
                                  const Placement& placement) {
    if (auto* seeded = dynamic_cast<SeededRandomSource*>(&random)) {
        return writeLines(kind, band, request, *seeded, finalSink, limits, placement);
    }
    if (auto* clock = dynamic_cast<ClockRandomSource*>(&random)) {
        return writeLines(kind, band, request, *clock, finalSink, limits, placement);
    }
    return writeLines<RandomSource>(kind, band, request, random, finalSink, limits, placement);
}

} // namespace

std::optional<Refusal> generateResourceLines(ResourceKind kind, DistanceBand band,
                                             const GenerationRequest& request, RandomSource& random,
                                             LineSink& sink, const Placement& placement) {
    return writeLines(kind, band, request, random, sink, std::nullopt, placement);
}

std::optional<Refusal> generateResourceLines(ResourceKind kind, DistanceBand band,
                                             const GeneratorInputs& inputs, RandomSource& random,
                                             LineSink& sink, double countLimit,
                                             const Placement& placement) {
    auto planned = planRequest(inputs, countLimit);
    if (auto* refusal = std::get_if<Refusal>(&planned)) {
        return *refusal;
    }
    return generateResourceLines(kind, band, std::get<GenerationRequest>(planned), random, sink,
                                 placement);
}

GenerationResult generateResourceText(ResourceKind kind, DistanceBand band,
                                      const GenerationRequest& request, RandomSource& random) {
    std::string text;
    TextSink sink(text);
    if (auto refusal = writeLines(kind, band, request, random, sink,
                                  SizeLimits{maxLineBytes, maxTextBytes}, Placement{})) {
        return *std::move(refusal);
    }
    return text;
}

std::optional<Refusal> writeResourceText(ResourceKind kind, DistanceBand band,
                                         const GeneratorInputs& inputs, RandomSource& random,
                                         LineSink& sink) {
    auto planned = planRequest(inputs, maxSphereCount);
    if (auto* refusal = std::get_if<Refusal>(&planned)) {
        return *std::move(refusal);
    }
    return writeLines(kind, band, std::get<GenerationRequest>(planned), random, sink,
                      SizeLimits{maxLineBytes, maxTextBytes}, Placement{});
}

GenerationResult generateResourceText(ResourceKind kind, DistanceBand band,
                                      const GeneratorInputs& inputs, RandomSource& random) {
    auto planned = planRequest(inputs, maxSphereCount);
    if (auto* refusal = std::get_if<Refusal>(&planned)) {
        return *std::move(refusal);
    }
    return generateResourceText(kind, band, std::get<GenerationRequest>(planned), random);
}

} // namespace talvane
