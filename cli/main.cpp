// talvane-resgen-cli: the window's lines from the command line, streamed as they are made.
#include "buffered_writer.h"
#include "file_identity.h"
#include "interrupt_cleanup.h"
#include "output_file.h"
#include "preview.h"
#include "talvane/generator.h"
#include "talvane/random_source.h"
#include "talvane/refusal_text.h"
#include "talvane/version.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <unistd.h>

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

// A failure that ends the run with its message and exit status; thrown out of the generation
// so that the first failed write stops it.
struct RunFailure {
    std::string message;
    int status;
};

RunFailure standardOutputFailure(int code) {
    return {"standard output: cannot be written (" + std::string(std::strerror(code)) + ")",
            fileError};
}

// A closed standard descriptor would be handed to the first file this run opens, and lines
// meant for standard output would land in it. Holding the place with a descriptor that cannot
// be written makes such writes fail and be reported instead.
void holdClosedStandardDescriptors() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) < 0) {
            const int held = ::open("/dev/null", O_RDONLY);
            if (held >= 0 && held != fd) {
                ::dup2(held, fd);
                ::close(held);
            }
        }
    }
}

// Sends lines to standard output or to the resource file, and each sphere to the preview. The
// files are opened only once the request is known to be good, just before the first line.
class Output final : public LineSink {
public:
    using Opener = std::function<void()>;
    Output(cli::BufferedWriter& out, Opener open) : m_stdout(out), m_open(std::move(open)) {}

    cli::OutputFile* file = nullptr;
    cli::PreviewPicture* preview = nullptr;

    void begin(std::size_t, std::size_t) override { m_open(); }
    void write(std::string_view line, const SpherePosition& at) override {
        if (file != nullptr) {
            if (!file->write(line)) {
                throw RunFailure{file->error(), fileError};
            }
        } else if (!m_stdout.write(line)) {
            throw standardOutputFailure(m_stdout.error());
        }
        if (preview != nullptr) {
            preview->add(at);
        }
    }

private:
    cli::BufferedWriter& m_stdout;
    Opener m_open;
};

std::string bandName(DistanceBand band) {
    for (const auto& [name, b] : bands) {
        if (b == band) {
            return name;
        }
    }
    return {};
}

// Only a whole number from 0 to 2^64 - 1: no sign, no wrapping round, no empty seed.
std::optional<std::uint64_t> parseSeed(const std::string& text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

struct Options {
    ResourceKind kind = ResourceKind::Asteroid;
    DistanceBand band = DistanceBand::ReallyFar;
    GeneratorInputs inputs;
    std::optional<std::string> flatZ;
    std::optional<std::string> seed;
    std::optional<std::string> output, append, preview;
};

// The checks CLI11 cannot make: values that mean nothing, and two outputs that are one file.
std::optional<std::string> usageProblem(const Options& o, std::uint64_t* seed) {
    const std::pair<const std::optional<std::string>*, const char*> texts[] = {
        {&o.output, "--output"}, {&o.append, "--append"}, {&o.preview, "--preview"}};
    for (const auto& [value, option] : texts) {
        if (*value && (*value)->empty()) {
            return std::string(option) + " needs a file name.";
        }
    }
    const std::pair<const std::string*, const char*> values[] = {
        {&o.inputs.distributionName, "--distribution"},
        {&o.inputs.regenerationRate, "--rate"},
        {o.output ? &*o.output : nullptr, "--output"},
        {o.append ? &*o.append : nullptr, "--append"},
        {o.preview ? &*o.preview : nullptr, "--preview"}};
    for (const auto& [value, option] : values) {
        if (value != nullptr && value->starts_with("--")) {
            return std::string(option) + " needs a value, but is followed by the option " + *value +
                   ".";
        }
    }
    if (o.seed) {
        const auto parsed = parseSeed(*o.seed);
        if (!parsed) {
            return "--seed must be a whole number from 0 to 18446744073709551615, not \"" +
                   *o.seed + "\".";
        }
        *seed = *parsed;
    }
    const std::optional<std::string>& lines = o.output ? o.output : o.append;
    if (o.preview) {
        const auto picture = cli::FileIdentity::ofName(*o.preview);
        if (lines && cli::FileIdentity::ofName(*lines) == picture) {
            return std::string(o.output ? "--output" : "--append") +
                   " and --preview name the same file, " + *o.preview +
                   "; the picture would replace the lines.";
        }
        if (!lines && cli::FileIdentity::ofDescriptor(STDOUT_FILENO) == picture) {
            return "--preview names the file that standard output goes to, " + *o.preview +
                   "; the picture would replace the lines.";
        }
    }
    return std::nullopt;
}

int run(int argc, char* argv[]) {
    CLI::App app{"Writes Talvane resource file lines that place spheres of asteroids or dust "
                 "clouds at random points, exactly as the Talvane Random Resource Generator "
                 "window does.",
                 "talvane-resgen-cli"};
    app.set_version_flag("--version", "talvane-resgen-cli " TALVANE_VERSION);
    // A script may add to a common set of options: the last of each counts.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

    Options o;
    o.inputs.zCoordinate = "0";
    app.add_option("--kind", o.kind, "asteroid (default) or dustcloud: the kind of every line")
        ->transform(CLI::CheckedTransformer(kinds));
    app.add_option("--band", o.band,
                   "how far from the centre the spheres lie: really-far, far, close or "
                   "really-close (the window's four buttons)")
        ->required()
        ->transform(CLI::CheckedTransformer(bands));
    app.add_option("--distribution", o.inputs.distributionName,
                   "distribution file name without its extension: belt gives belt.dist");
    app.add_option("--per-sphere", o.inputs.perSphere, "number of asteroids or clouds per sphere")
        ->required();
    app.add_option("--count", o.inputs.sphereCount,
                   "number of spheres, one line each (0 or less gives one, 2.5 gives three)")
        ->required();
    app.add_option("--radius", o.inputs.radius, "radius of each sphere")->required();
    app.add_option("--rate", o.inputs.regenerationRate,
                   "regeneration rate 0 - 7; without it the spheres do not regenerate");
    app.add_option("--flat", o.flatZ,
                   "put every sphere at this Z (the window's answer No to 3D?); without it every "
                   "sphere gets a random Z");
    app.add_option("--seed", o.seed,
                   "a whole number from 0 to 18446744073709551615: make the same lines again for "
                   "the same seed and options; without it the draws follow the clock");
    auto* out = app.add_option("--output", o.output,
                               "write the lines to FILE, replacing it only once they are all "
                               "written");
    app.add_option("--append", o.append,
                   "add the lines to the end of the resource file FILE, safely; runs on one file "
                   "take turns")
        ->excludes(out);
    app.add_option("--preview", o.preview,
                   "also draw the spheres of this run into an SVG picture: a top and a side view "
                   "(beyond 20000 spheres, how many fell into each cell)");
    app.footer("Numbers are written with a point: 20, 1500, 0.5, 1e3. Lines go to standard output "
               "unless --output or --append is given. A file is only ever left as it was or "
               "replaced by the complete new one; links are followed.");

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

    std::uint64_t seed = 0;
    if (const auto problem = usageProblem(o, &seed)) {
        std::cerr << *problem << '\n';
        return usageError;
    }
    if (o.flatZ) {
        o.inputs.zCoordinate = *o.flatZ;
    }
    o.inputs.mode = o.flatZ ? PlacementMode::Flat : PlacementMode::ThreeD;
    std::unique_ptr<RandomSource> random;
    if (o.seed) {
        random = std::make_unique<SeededRandomSource>(seed);
    } else {
        random = std::make_unique<ClockRandomSource>();
    }

    cli::installInterruptCleanup();
    std::optional<cli::OutputFile> file;
    std::optional<cli::OutputFile> picture;
    std::optional<cli::PreviewPicture> preview;
    cli::BufferedWriter standardOutput(STDOUT_FILENO);

    Output sink(standardOutput, [&] {
        const auto opened = [](std::optional<cli::OutputFile>& f) {
            if (!f->ok()) {
                throw RunFailure{f->error(), fileError};
            }
            return &*f;
        };
        if (o.output || o.append) {
            file.emplace(o.output ? *o.output : *o.append,
                         o.output ? cli::OutputFile::Mode::Replace : cli::OutputFile::Mode::Append);
            sink.file = opened(file);
        }
        if (o.preview) {
            picture.emplace(*o.preview, cli::OutputFile::Mode::Replace);
            opened(picture);
            sink.preview = &preview.emplace(o.band);
        }
    });

    try {
        if (const auto refusal = generateResourceLines(o.kind, o.band, o.inputs, *random, sink,
                                                       maxCountableSphereCount)) {
            const FieldNames names{"--flat",       "--radius",       "--count",
                                   "--per-sphere", "--distribution", "--rate"};
            std::cerr << describeRefusal(*refusal, names) << '\n';
            return usageError;
        }
        if (file && !file->finish()) {
            throw RunFailure{file->error(), fileError};
        }
        if (!file && !standardOutput.flush()) {
            throw standardOutputFailure(standardOutput.error());
        }
        if (picture) {
            const std::string title =
                std::string(o.kind == ResourceKind::Asteroid ? "Asteroid" : "DustCloud") + ", " +
                bandName(o.band) + ", " + std::to_string(preview->count()) + " spheres";
            if (!picture->write(preview->render(title)) || !picture->finish()) {
                throw RunFailure{picture->error(), fileError};
            }
        }
        // Both files are complete; the picture goes first, so that if the lines cannot be put
        // in place the map is as it was, and a retry does not add them twice.
        const cli::SignalsHeld held;
        for (auto* f : {&picture, &file}) {
            if (*f && !(*f)->commit()) {
                throw RunFailure{(*f)->error(), fileError};
            }
        }
    } catch (const RunFailure& failure) {
        std::cerr << failure.message << '\n';
        return failure.status;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    holdClosedStandardDescriptors();
    return run(argc, argv);
}
