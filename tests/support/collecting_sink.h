#pragma once

#include "talvane/generator.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace talvane::testing {

// Keeps every line a generation writes, with its position, and counts how often it was begun.
class CollectingSink final : public LineSink {
public:
    void begin(std::size_t, std::size_t) override { ++begun; }
    void write(std::string_view line, const SpherePosition& at) override {
        lines.emplace_back(line);
        positions.push_back(at);
    }

    int begun = 0;
    std::vector<std::string> lines;
    std::vector<SpherePosition> positions;
};

} // namespace talvane::testing
