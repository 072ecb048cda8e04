// Arbitrary field texts, kinds, bands and modes: nothing may crash; a line break in a text field
// is always refused; a refused request draws and writes nothing; the window's text stays within
// the output box's limits, and every line keeps the record's shape whenever the free-text
// fields cannot break it.
#include "talvane/generator.h"
#include "talvane/numbers.h"
#include "talvane/random_source.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace talvane;

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool holdsLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != text.npos;
}

std::size_t count(std::string_view text, char c) {
    std::size_t n = 0;
    for (const char d : text) {
        n += d == c;
    }
    return n;
}

// The first byte chooses kind, band and mode; the rest are the six fields, split at NUL.
GeneratorInputs inputsFrom(std::string_view data) {
    GeneratorInputs in;
    std::string* fields[] = {&in.distributionName, &in.perSphere,        &in.sphereCount,
                             &in.radius,           &in.regenerationRate, &in.zCoordinate};
    std::size_t i = 0;
    for (const char c : data) {
        if (c == '\0' && i + 1 < std::size(fields)) {
            ++i;
        } else {
            *fields[i] += c;
        }
    }
    return in;
}

// Counts the unit values taken, so that a refusal can be seen to have drawn nothing.
class CountingSource final : public RandomSource {
public:
    explicit CountingSource(std::uint64_t seed) : m_seeded(seed) {}
    void reseedFromClock() override { m_seeded.reseedFromClock(); }
    float nextUnit() override {
        ++units;
        return m_seeded.nextUnit();
    }
    std::size_t units = 0;

private:
    SeededRandomSource m_seeded;
};

class TouchedSink final : public LineSink {
public:
    void begin(std::size_t, std::size_t) override { touched = true; }
    void write(std::string_view, const SpherePosition&) override { touched = true; }
    bool touched = false;
};

bool isSizeRefusal(const Refusal& refusal) {
    return std::holds_alternative<LineTooLong>(refusal) ||
           std::holds_alternative<TextTooLarge>(refusal);
}

void checkRefusal(const Refusal& refusal, ResourceKind kind, DistanceBand band,
                  const GeneratorInputs& inputs, std::uint64_t seed) {
    // Size refusals belong to the window's text; a stream of the same lines may be huge.
    if (isSizeRefusal(refusal)) {
        return;
    }
    CountingSource random(seed);
    TouchedSink sink;
    const auto streamed = generateResourceLines(kind, band, inputs, random, sink);
    check(streamed.has_value() && streamed->index() == refusal.index());
    check(!sink.touched);
    check(random.units == 0);
}

void checkText(std::string_view text, ResourceKind kind, const GeneratorInputs& inputs) {
    check(text.size() <= maxTextBytes);
    check(text.ends_with("\r\n"));
    const std::string_view head =
        kind == ResourceKind::Asteroid ? "Resources     Asteroid," : "Resources     DustCloud,";
    // A comma in a free-text field adds fields to the line, but a line break never gets here.
    const bool shapeIsFixed = inputs.distributionName.find(',') == std::string::npos &&
                              inputs.regenerationRate.find(',') == std::string::npos;
    std::size_t lines = 0;
    while (!text.empty()) {
        check(text.starts_with(head));
        const auto end = text.find("\r\n");
        check(end != text.npos && end + 2 <= maxLineBytes);
        const std::string_view line = text.substr(0, end);
        check(line.find_first_of("\r\n") == line.npos);
        if (shapeIsFixed) {
            check(count(line, ',') == 12);
        }
        text.remove_prefix(end + 2);
        ++lines;
    }
    const double c = *parseNumber(inputs.sphereCount);
    check(lines == (c <= 1 ? 1 : static_cast<std::size_t>(std::ceil(c))));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint8_t choice = data[0];
    const auto kind = (choice & 1) ? ResourceKind::DustCloud : ResourceKind::Asteroid;
    const auto band = static_cast<DistanceBand>((choice >> 1) & 3);
    GeneratorInputs inputs =
        inputsFrom(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    switch ((choice >> 3) & 3) {
    case 0:
        inputs.mode = PlacementMode::Flat;
        break;
    case 1:
        inputs.mode = PlacementMode::ThreeD;
        break;
    default:
        break;
    }

    CountingSource random(choice);
    const auto result = generateResourceText(kind, band, inputs, random);
    const bool nameBreaks = holdsLineBreak(inputs.distributionName);
    const bool rateBreaks = holdsLineBreak(inputs.regenerationRate);
    if (const auto* refusal = std::get_if<Refusal>(&result)) {
        check(random.units == 0);
        const auto* breaks = std::get_if<LineBreakInText>(refusal);
        check((breaks != nullptr) == (nameBreaks || rateBreaks));
        if (breaks != nullptr) {
            check(breaks->distributionName == nameBreaks);
            check(breaks->regenerationRate == rateBreaks);
        }
        checkRefusal(*refusal, kind, band, inputs, choice);
        return 0;
    }
    check(!nameBreaks && !rateBreaks);
    checkText(std::get<std::string>(result), kind, inputs);
    return 0;
}
