// Arbitrary field texts, kinds, bands and modes: nothing may crash, and every line must keep the
// record's shape whenever the free-text fields cannot break it.
#include "talvane/generator.h"
#include "talvane/random_source.h"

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

bool canSplitARecord(std::string_view text) {
    return text.find_first_of(",\r\n") != text.npos;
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

    SeededRandomSource random(choice);
    const auto result = generateResourceText(kind, band, inputs, random);
    const auto* text = std::get_if<std::string>(&result);
    if (text == nullptr) {
        return 0;
    }
    const std::string_view head =
        kind == ResourceKind::Asteroid ? "Resources     Asteroid," : "Resources     DustCloud,";
    const bool shapeIsFixed =
        !canSplitARecord(inputs.distributionName) && !canSplitARecord(inputs.regenerationRate);
    std::string_view rest = *text;
    check(!rest.empty());
    while (!rest.empty()) {
        check(rest.starts_with(head));
        const auto end = shapeIsFixed ? rest.find("\r\n") : rest.find("\r\n", head.size());
        check(end != rest.npos);
        const std::string_view line = rest.substr(0, end);
        if (shapeIsFixed) {
            check(count(line, ',') == 12);
            check(line.find('\n') == line.npos);
        }
        rest.remove_prefix(end + 2);
        if (!shapeIsFixed) {
            break; // the free text may hold CR LF of its own: only the first line is known
        }
    }
    check(text->ends_with("\r\n"));
    return 0;
}
