// 100,000 spheres with the program's clock-reseeding generator, beside the bare clock readings
// that generation cannot do without (one per draw), so the two can be compared in one run.
#include "talvane/generator.h"
#include "talvane/random_source.h"

#include <benchmark/benchmark.h>
#include <chrono>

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

} // namespace
