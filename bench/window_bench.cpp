// A generate click with 100,000 spheres until the text is in the output box, beside Qt's own
// setPlainText of the same text on a fresh box of the same size: the floor for showing it.
// Then the output box taking in the largest texts the generation lets through, which is what
// its size limits were chosen by. Runs offscreen unless QT_QPA_PLATFORM asks for another
// platform (xcb under Xvfb, say).
#include "talvane/generator_window.h"
#include "talvane/output_box.h"
#include "talvane/random_source.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <benchmark/benchmark.h>

namespace {

using namespace talvane;

void fill(GeneratorWindow& window) {
    const std::pair<const char*, const char*> fields[] = {
        {"Text2", "belt"}, {"Text3", "20"}, {"Text4", "100000"}, {"Text5", "1500"}};
    for (const auto& [name, text] : fields) {
        window.findChild<QLineEdit*>(QLatin1String(name))->setText(QLatin1String(text));
    }
}

// Each click goes to a freshly opened window, as the floor's text goes to a fresh box.
void BM_GenerateClick(benchmark::State& state) {
    ClockRandomSource random;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<GeneratorWindow>(windowDesign(WindowId::Form1), random);
        window->show();
        fill(*window);
        auto* button = window->findChild<QPushButton*>(QStringLiteral("Command1"));
        auto* output = window->findChild<OutputBox*>(QStringLiteral("Text1"));
        state.ResumeTiming();
        QTest::mouseClick(button, Qt::LeftButton);
        benchmark::DoNotOptimize(output->document()->blockCount());
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}

// A second click replaces 100,000 lines with 100,000 others.
void BM_GenerateClickAgain(benchmark::State& state) {
    ClockRandomSource random;
    GeneratorWindow window(windowDesign(WindowId::Form1), random);
    window.show();
    fill(window);
    auto* button = window.findChild<QPushButton*>(QStringLiteral("Command1"));
    QTest::mouseClick(button, Qt::LeftButton);
    for (auto _ : state) {
        QTest::mouseClick(button, Qt::LeftButton);
    }
}

void BM_SetPlainTextFloor(benchmark::State& state) {
    ClockRandomSource random;
    GeneratorInputs inputs{"belt", "20", "100000", "1500", "", "0", PlacementMode::ThreeD};
    const auto text = QString::fromStdString(std::get<std::string>(
        generateResourceText(ResourceKind::Asteroid, DistanceBand::ReallyFar, inputs, random)));
    QWidget window;
    window.resize(668, 485);
    window.show();
    for (auto _ : state) {
        state.PauseTiming();
        auto box = std::make_unique<QPlainTextEdit>(&window);
        box->setGeometry(8, 80, 545, 209);
        box->show();
        state.ResumeTiming();
        box->setPlainText(text);
        benchmark::DoNotOptimize(box->document()->blockCount());
        state.PauseTiming();
        box.reset();
        state.ResumeTiming();
    }
}

// The output box of a fresh window taking in a text at the limits: arguments are the sphere
// count and the lengths of the distribution name and the rate.
void BM_OutputBoxAtTheLimits(benchmark::State& state) {
    ClockRandomSource random;
    GeneratorInputs inputs{std::string(static_cast<std::size_t>(state.range(1)), 'b'),
                           "20",
                           std::to_string(state.range(0)),
                           "1500",
                           std::string(static_cast<std::size_t>(state.range(2)), '7'),
                           "0",
                           PlacementMode::ThreeD};
    const auto text = QString::fromStdString(std::get<std::string>(
        generateResourceText(ResourceKind::Asteroid, DistanceBand::ReallyFar, inputs, random)));
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<GeneratorWindow>(windowDesign(WindowId::Form1), random);
        window->show();
        auto* output = window->findChild<OutputBox*>(QStringLiteral("Text1"));
        state.ResumeTiming();
        output->setPlainText(text);
        benchmark::DoNotOptimize(output->document()->blockCount());
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}

BENCHMARK(BM_GenerateClick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetPlainTextFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateClickAgain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutputBoxAtTheLimits)
    ->ArgNames({"spheres", "name", "rate"})
    ->Args({100'000, 4, 0})     // the click's text, "belt": the box's part of the click
    ->Args({100'000, 300, 0})   // the most lines, near 40 MB
    ->Args({3, 99'900, 0})      // the longest lines: two are wrapped on the first screen
    ->Args({400, 99'900, 0})    // both limits at once
    ->Args({3, 32'767, 32'767}) // maximal pastes into both text fields
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char* argv[]) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
