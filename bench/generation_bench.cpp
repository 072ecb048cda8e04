// 100,000 spheres with the program's clock-reseeding generator, beside the bare clock readings
// that generation cannot do without (one per draw), so the two can be compared in one run; and
// the floor of seeded lines, six integers a line formatted with to_chars.
#include "talvane/generator.h"
#include "talvane/random_source.h"

#include <benchmark/benchmark.h>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <vector>

namespace {

using namespace talvane;

constexpr int spheres = 100'000; // as typed into the inputs below

void generateFrom(benchmark::State& state, PlacementMode mode, RandomSource& random) {
    const GeneratorInputs inputs{"belt", "20", "100000", "1500", "", "0", mode};
    for (auto _ : state) {
        auto result =
            generateResourceText(ResourceKind::Asteroid, DistanceBand::ReallyFar, inputs, random);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * spheres);
}

void generate(benchmark::State& state, PlacementMode mode) {
    ClockRandomSource random;
    generateFrom(state, mode, random);
}

// The same with a seed: no clock readings, so this is the work of the lines alone.
void generateSeeded(benchmark::State& state, PlacementMode mode) {
    SeededRandomSource random(42);
    generateFrom(state, mode, random);
}

void clockReadings(benchmark::State& state, int perLine) {
    for (auto _ : state) {
        for (int i = 0; i < spheres * perLine; ++i) {
            auto now = std::chrono::high_resolution_clock::now();
            benchmark::DoNotOptimize(now);
        }
    }
    state.SetItemsProcessed(state.iterations() * spheres);
}

// The floor of seeded lines: six integers a line, of up to seven digits and either sign as a
// band's coordinates are, formatted with to_chars into a buffer, for 10,000,000 lines.
void BM_SixIntegersFloor(benchmark::State& state) {
    constexpr int lines = 10'000'000;
    std::vector<char> buffer(1 << 16);
    std::uint64_t bits = 42;
    for (auto _ : state) {
        char* out = buffer.data();
        for (int line = 0; line < lines; ++line) {
            if (out > buffer.data() + buffer.size() - 6 * 9) {
                out = buffer.data();
            }
            for (int i = 0; i < 6; ++i) {
                bits = bits * 6364136223846793005ULL + 1442695040888963407ULL;
                const auto value = static_cast<std::int32_t>(bits >> 40) % 4'750'501;
                out = std::to_chars(out, out + 8, value).ptr;
                *out++ = ',';
            }
        }
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * lines);
}

void BM_GenerateThreeD(benchmark::State& state) {
    generate(state, PlacementMode::ThreeD);
}
void BM_ClockFloorThreeD(benchmark::State& state) {
    clockReadings(state, 6);
}
void BM_GenerateFlat(benchmark::State& state) {
    generate(state, PlacementMode::Flat);
}
void BM_ClockFloorFlat(benchmark::State& state) {
    clockReadings(state, 4);
}

void BM_GenerateSeededThreeD(benchmark::State& state) {
    generateSeeded(state, PlacementMode::ThreeD);
}
void BM_GenerateSeededFlat(benchmark::State& state) {
    generateSeeded(state, PlacementMode::Flat);
}

BENCHMARK(BM_GenerateThreeD)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClockFloorThreeD)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateFlat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClockFloorFlat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateSeededThreeD)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateSeededFlat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SixIntegersFloor)->Unit(benchmark::kMillisecond);

} // namespace
