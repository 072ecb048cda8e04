#pragma once

// One request becomes a block of resource lines:
//   window fields -> GeneratorInputs -> planRequest -> GenerationRequest (or a Refusal)
//     -> generateResourceText -> text (or a Refusal) -> output box;
//   the command line's options, read once -> RequestValues -> planRequest -> the same request
//     -> generateResourceLines -> its sink.
// The generation reads and writes no controls; all state lives with the caller, except the
// random generator, which the caller owns and passes in.

#include "talvane/resource_line.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace talvane {

class RandomSource;
class Shape;

enum class DistanceBand { ReallyFar, Far, Close, ReallyClose };
enum class PlacementMode { Flat, ThreeD };

// The texts of the window's fields exactly as typed; the numeric ones are converted here.
struct GeneratorInputs {
    std::string distributionName;
    std::string perSphere;
    std::string sphereCount;
    std::string radius;
    std::string regenerationRate;
    std::string zCoordinate;
    std::optional<PlacementMode> mode;
};

// The most spheres one request of the window may ask for: 100,000 lines are about 8 MB of text.
inline constexpr double maxSphereCount = 100'000;
// From 2^53 on, subtracting one no longer changes a double and a count would never run out.
inline constexpr double maxCountableSphereCount = 0x1p53 - 1;
// The most text one request of the window may make, and its longest line, both in bytes: what
// the output box takes in within about a second (measured offscreen and under Xvfb). Taking in
// text costs about 5 ns a byte and 2.5 us a line; wrapping a line costs the square of its
// length, and only the lines on screen are wrapped: a line of 100 KB takes 0.3 s, the two on the
// first screen 0.6 s, and 400 such lines, both limits at once, 0.74 s.
inline constexpr std::size_t maxTextBytes = 40'000'000;
inline constexpr std::size_t maxLineBytes = 100'000;

enum class NumericField { ZCoordinate, Radius, SphereCount, PerSphere };

// Which of the two text fields hold a CR or LF: either would end the record early.
struct LineBreakInText {
    bool distributionName = false;
    bool regenerationRate = false;
    bool operator==(const LineBreakInText&) const = default;
};
struct ModeNotChosen {
    bool operator==(const ModeNotChosen&) const = default;
};
// Every numeric field that does not hold a number, in the order above.
struct NotANumber {
    std::vector<NumericField> fields;
    bool operator==(const NotANumber&) const = default;
};
// A numeric field holds a number written beyond what a double holds ("1e999", hundreds of
// digits): the first such field, in the order above, and the bound it passed, the largest
// value the field takes, or its negative for a number below zero.
struct NumberTooLarge {
    NumericField field = NumericField::ZCoordinate;
    double bound = 0.0;
    bool operator==(const NumberTooLarge&) const = default;
};
// Twice the radius goes into every line and must be a finite number too.
struct RadiusTooLarge {
    bool operator==(const RadiusTooLarge&) const = default;
};
struct TooManySpheres {
    double limit = maxSphereCount;
    bool operator==(const TooManySpheres&) const = default;
};
// The text could hold a line too long, or too much text, for the window's output box: certain
// when whatever the draws it would, else only with the longest coordinates the band gives.
struct LineTooLong {
    std::size_t limit = maxLineBytes;
    bool certain = true;
    bool operator==(const LineTooLong&) const = default;
};
struct TextTooLarge {
    std::size_t limit = maxTextBytes;
    bool certain = true;
    bool operator==(const TextTooLarge&) const = default;
};
// A placement test turned down this many drawn positions in a row: there is no room left.
struct NoRoomLeft {
    std::size_t placed = 0;
    std::size_t wanted = 0;
    std::size_t rejectionsInARow = 0;
    bool inAShape = false;
    bool operator==(const NoRoomLeft&) const = default;
};
// A shape drew this many positions in a row that all fell outside it once rounded to whole
// units. Shapes of a whole unit or more across do not come to this (see Placement::shape).
struct NoWholePosition {
    std::size_t placed = 0;
    std::size_t wanted = 0;
    std::size_t missesInARow = 0;
    bool operator==(const NoWholePosition&) const = default;
};
using Refusal =
    std::variant<ModeNotChosen, NotANumber, NumberTooLarge, RadiusTooLarge, TooManySpheres,
                 LineBreakInText, LineTooLong, TextTooLarge, NoRoomLeft, NoWholePosition>;

// A request's fields once read: the numbers as read (nothing for a text that is no number, an
// infinity for one written beyond a double) and the two text fields as typed. The window's
// texts become these in readInputs; the command line fills them from its options, read once.
struct RequestValues {
    std::string distributionName;
    std::optional<double> perSphere;
    std::optional<double> sphereCount;
    std::optional<double> radius;
    std::string regenerationRate;
    std::optional<double> zCoordinate;
    std::optional<PlacementMode> mode;
};
RequestValues readInputs(const GeneratorInputs& inputs);

// A request that passed every check: what the lines are made of.
struct GenerationRequest {
    std::string distributionName;
    double perSphere = 0.0;
    double count = 0.0;
    double radius = 0.0;
    std::string regenerationRate;
    PlacementMode mode = PlacementMode::ThreeD;
    double z = 0.0; // the Z of every line when flat
};
using PlannedRequest = std::variant<GenerationRequest, Refusal>;

// Checks a request before anything is drawn, in this order, the first that fails being the
// refusal: LineBreakInText, NotANumber, ModeNotChosen, NumberTooLarge, RadiusTooLarge,
// TooManySpheres. The count takes at most countLimit, the radius half the largest double (twice
// the radius goes into every line), the other two fields any double.
[[nodiscard]] PlannedRequest planRequest(const RequestValues& values,
                                         double countLimit = maxSphereCount);
[[nodiscard]] PlannedRequest planRequest(const GeneratorInputs& inputs,
                                         double countLimit = maxSphereCount);

// Where a sphere landed, in the game's units.
struct SpherePosition {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// The largest coordinate magnitudes a band can give: X and Y, and Z in 3D; every magnitude is a
// whole multiple of the band's step, from one step up.
struct BandExtent {
    double xy = 0.0;
    double z = 0.0;
    double xyStep = 0.0;
    double zStep = 0.0;
};
BandExtent bandExtent(DistanceBand band);

// Receives the lines of a request one at a time, each with its closing CR LF.
class LineSink {
public:
    virtual ~LineSink() = default;
    // Called once before the first line: how many lines follow and how long the longest is.
    virtual void begin(std::size_t /*lineCount*/, std::size_t /*longestLine*/) {}
    virtual void write(std::string_view line, const SpherePosition& at) = 0;
};

// What the command line may add to a request: a centre other than the map's, added to every
// drawn coordinate (a flat Z stays as typed), and a test that every drawn position must pass; a
// position it turns down is dropped and drawn again, the draws going on as they would have.
//
// With a shape, the band is not used: every position is drawn in the shape, which was built
// around the same centre (the map's without one) and, in flat mode, at the request's Z; its
// coordinates are whole numbers. The shape should be at least a unit across in every direction
// it has, and a ring of no thickness lie at a whole Z, so that rounding leaves plenty of
// positions inside; NoWholePosition would otherwise come after lines were written.
struct Placement {
    std::optional<SpherePosition> center;
    std::function<bool(const SpherePosition&)> accept;
    std::size_t maxRejectionsInARow = 1000;
    const Shape* shape = nullptr;
};

// Writes max(1, ceil(count)) lines of a planned request into the sink. The lines are streamed,
// so their size has no limit here. With a placement test, every position is settled before the
// sink sees the first line, so that NoRoomLeft, too, writes nothing.
[[nodiscard]] std::optional<Refusal> generateResourceLines(ResourceKind kind, DistanceBand band,
                                                           const GenerationRequest& request,
                                                           RandomSource& random, LineSink& sink,
                                                           const Placement& placement = {});
// The same from the window's texts, planned first with countLimit: a refused request draws
// nothing and writes nothing.
[[nodiscard]] std::optional<Refusal> generateResourceLines(ResourceKind kind, DistanceBand band,
                                                           const GeneratorInputs& inputs,
                                                           RandomSource& random, LineSink& sink,
                                                           double countLimit = maxSphereCount,
                                                           const Placement& placement = {});

using GenerationResult = std::variant<std::string, Refusal>;

// The complete text of a request for the output box: at most maxSphereCount lines (a request
// planned from numbers is taken at the count it was planned with), none longer than
// maxLineBytes, maxTextBytes in all. After the checks of planRequest come
// LineTooLong and TextTooLarge, both reckoned before anything is drawn or the text is allocated
// from the line count and the exact length of the longest line the band's draws can give: a
// request is refused only if that line, or that many of it, passes a limit. A line too long
// comes first: fewer spheres would not mend it.
[[nodiscard]] GenerationResult generateResourceText(ResourceKind kind, DistanceBand band,
                                                    const GeneratorInputs& inputs,
                                                    RandomSource& random);
[[nodiscard]] GenerationResult generateResourceText(ResourceKind kind, DistanceBand band,
                                                    const GenerationRequest& request,
                                                    RandomSource& random);
// The lines of generateResourceText, after the same checks, handed to the sink one at a time
// instead of joined: for a caller that keeps the text in a form of its own. A refused request
// writes nothing.
[[nodiscard]] std::optional<Refusal> writeResourceText(ResourceKind kind, DistanceBand band,
                                                       const GeneratorInputs& inputs,
                                                       RandomSource& random, LineSink& sink);

} // namespace talvane
