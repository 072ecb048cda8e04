// talvane-resgen-cli: the window's lines from the command line, streamed as they are made.
#include "preview.h"
#include "safe_file.h"
#include "talvane/generator.h"
#include "talvane/random_source.h"
#include "talvane/refusal_text.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <optional>

namespace {

using namespace talvane;

const std::map<std::string, ResourceKind> kinds{{"asteroid", ResourceKind::Asteroid},
                                                {"dustcloud", ResourceKind::DustCloud}};
const std::map<std::string, DistanceBand> bands{{"really-far", DistanceBand::ReallyFar},
                                                {"far", DistanceBand::Far},
                                                {"close", DistanceBand::Close},
                                                {"really-close", DistanceBand::ReallyClose}};

constexpr int usageError = 2;
constexpr int fileError = 1;

// Sends lines to standard output or to a safe file, and keeps the positions for a preview.
class Output final : public LineSink {
public:
    Output(cli::SafeFile* file, bool keepPositions) : m_file(file), m_keep(keepPositions) {}
    void write(std::string_view line, const SpherePosition& at) override {
        if (m_file != nullptr) {
            m_file->write(line);
        } else {
            std::fwrite(line.data(), 1, line.size(), stdout);
        }
        if (m_keep) {
            positions.push_back(at);
        }
    }
    std::vector<SpherePosition> positions;

private:
    cli::SafeFile* m_file;
    bool m_keep;
};

std::string bandName(DistanceBand band) {
    for (const auto& [name, b] : bands) {
        if (b == band) {
            return name;
        }
    }
    return {};
}

} // namespace

int main(int argc, char* argv[]) {
    CLI::App app{"Writes Talvane resource file lines that place spheres of asteroids or dust "
                 "clouds at random points, exactly as the Talvane Random Resource Generator "
                 "window does.",
                 "talvane-resgen-cli"};
    app.set_version_flag("--version", "talvane-resgen-cli 1.00");
    // A script may add to a common set of options: the last of each counts.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

    ResourceKind kind = ResourceKind::Asteroid;
    DistanceBand band = DistanceBand::ReallyFar;
    GeneratorInputs inputs;
    inputs.zCoordinate = "0";
    std::optional<std::string> flatZ;
    std::optional<std::uint64_t> seed;
    std::string output, append, preview;

    app.add_option("--kind", kind, "asteroid (default) or dustcloud: the kind of every line")
        ->transform(CLI::CheckedTransformer(kinds));
    app.add_option("--band", band,
                   "how far from the centre the spheres lie: really-far, far, close or "
                   "really-close (the window's four buttons)")
        ->required()
        ->transform(CLI::CheckedTransformer(bands));
    app.add_option("--distribution", inputs.distributionName,
                   "distribution file name without its extension: belt gives belt.dist");
    app.add_option("--per-sphere", inputs.perSphere, "number of asteroids or clouds per sphere")
        ->required();
    app.add_option("--count", inputs.sphereCount,
                   "number of spheres, one line each (0 or less gives one, 2.5 gives three)")
        ->required();
    app.add_option("--radius", inputs.radius, "radius of each sphere")->required();
    app.add_option("--rate", inputs.regenerationRate,
                   "regeneration rate 0 - 7; without it the spheres do not regenerate");
    app.add_option("--flat", flatZ,
                   "put every sphere at this Z (the window's answer No to 3D?); without it every "
                   "sphere gets a random Z");
    app.add_option("--seed", seed,
                   "make the same lines again for the same seed and options; without it the "
                   "draws follow the clock");
    auto* out = app.add_option("--output", output,
                               "write the lines to FILE, replacing it only once they are all "
                               "written");
    app.add_option("--append", append, "add the lines to the end of the resource file FILE, safely")
        ->excludes(out);
    app.add_option("--preview", preview,
                   "also draw the spheres of this run into an SVG picture: a top and a side view");
    app.footer("Numbers are written with a point: 20, 1500, 0.5, 1e3. Lines go to standard output "
               "unless --output or --append is given.");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return usageError;
    }

    if (flatZ) {
        inputs.zCoordinate = *flatZ;
    }
    inputs.mode = flatZ ? PlacementMode::Flat : PlacementMode::ThreeD;
    for (const auto& [text, option] : {std::pair{&inputs.distributionName, "--distribution"},
                                       std::pair{&inputs.regenerationRate, "--rate"}}) {
        if (text->find_first_of("\r\n") != std::string::npos) {
            std::cerr << option << " holds a line break, which would split the line in two.\n";
            return usageError;
        }
    }

    std::unique_ptr<RandomSource> random;
    if (seed) {
        random = std::make_unique<SeededRandomSource>(*seed);
    } else {
        random = std::make_unique<ClockRandomSource>();
    }

    cli::removeTemporaryFilesOnInterrupt();
    std::optional<cli::SafeFile> file;
    if (!output.empty() || !append.empty()) {
        file.emplace(output.empty() ? append : output,
                     output.empty() ? cli::SafeFile::Mode::Append : cli::SafeFile::Mode::Replace);
        if (!file->ok()) {
            std::cerr << file->error() << '\n';
            return fileError;
        }
    }
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);

    Output sink(file ? &*file : nullptr, !preview.empty());
    if (const auto refusal =
            generateResourceLines(kind, band, inputs, *random, sink, maxCountableSphereCount)) {
        const FieldNames names{"--flat",       "--radius",       "--count",
                               "--per-sphere", "--distribution", "--rate"};
        std::cerr << describeRefusal(*refusal, names) << '\n';
        return usageError;
    }
    if (file && !file->commit()) {
        std::cerr << file->error() << '\n';
        return fileError;
    }
    if (std::fflush(stdout) != 0) {
        std::perror("standard output");
        return fileError;
    }
    if (!preview.empty()) {
        const std::string title =
            std::string(kind == ResourceKind::Asteroid ? "Asteroid" : "DustCloud") + ", " +
            bandName(band) + ", " + std::to_string(sink.positions.size()) + " spheres";
        cli::SafeFile picture(preview, cli::SafeFile::Mode::Replace);
        picture.write(cli::renderPreview(title, band, sink.positions));
        if (!picture.commit()) {
            std::cerr << picture.error() << '\n';
            return fileError;
        }
    }
    return 0;
}
