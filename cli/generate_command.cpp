#include "generate_command.h"

#include "buffered_writer.h"
#include "interrupt_cleanup.h"
#include "output_file.h"
#include "preview.h"
#include "talvane/numbers.h"
#include "talvane/random_source.h"
#include "talvane/refusal_text.h"

#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <unistd.h>

namespace talvane::cli {

namespace {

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

// Sends lines to standard output or to the resource file, and each sphere to the preview. The
// files are opened only once the request is known to be good, just before the first line.
class Output final : public LineSink {
public:
    using Opener = std::function<void()>;
    Output(BufferedWriter& out, Opener open) : m_stdout(out), m_open(std::move(open)) {}

    OutputFile* file = nullptr;
    PreviewPicture* preview = nullptr;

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
    BufferedWriter& m_stdout;
    Opener m_open;
};

// The window writes such lines too, so they are written; but the game may not read them as meant.
void warnAboutOddText(const GeneratorInputs& inputs) {
    const std::string& rate = inputs.regenerationRate;
    if (!rate.empty() && !(rate.size() == 1 && rate[0] >= '0' && rate[0] <= '7')) {
        std::cerr << "warning: --rate \"" << rate
                  << "\" is not a whole number from 0 to 7; the lines carry it as given.\n";
    }
    const std::string& name = inputs.distributionName;
    if (name.empty()) {
        std::cerr << "warning: --distribution is empty, so every line names the file \".dist\".\n";
    } else if (name.ends_with(".dist")) {
        std::cerr << "warning: --distribution \"" << name << "\" already ends in .dist; the lines "
                  << "name \"" << name << ".dist\".\n";
    }
}

std::string titleOf(const GenerateOptions& o, std::size_t count) {
    std::string title = std::string(o.kind == ResourceKind::Asteroid ? "Asteroid" : "DustCloud") +
                        ", " + bandName(o.band) + ", " + std::to_string(count) +
                        " spheres of radius " + o.inputs.radius + ", " + o.inputs.distributionName +
                        ".dist";
    if (o.inputs.mode == PlacementMode::Flat) {
        title += ", flat at Z " + o.inputs.zCoordinate;
    }
    if (o.seed) {
        title += ", seed " + std::to_string(*o.seed);
    }
    return title;
}

} // namespace

int runGenerate(const GenerateOptions& o) {
    std::unique_ptr<RandomSource> random;
    if (o.seed) {
        random = std::make_unique<SeededRandomSource>(*o.seed);
    } else {
        random = std::make_unique<ClockRandomSource>();
    }
    warnAboutOddText(o.inputs);

    installInterruptCleanup();
    std::optional<OutputFile> file;
    std::optional<OutputFile> picture;
    std::optional<PreviewPicture> preview;
    BufferedWriter standardOutput(STDOUT_FILENO);

    Output sink(standardOutput, [&] {
        const auto opened = [](std::optional<OutputFile>& f) {
            if (!f->ok()) {
                throw RunFailure{f->error(), fileError};
            }
            return &*f;
        };
        if (o.output || o.append) {
            file.emplace(o.output ? *o.output : *o.append,
                         o.output ? OutputFile::Mode::Replace : OutputFile::Mode::Append);
            sink.file = opened(file);
        }
        if (o.preview) {
            picture.emplace(*o.preview, OutputFile::Mode::Replace);
            opened(picture);
            sink.preview = &preview.emplace(o.band);
        }
    });

    Placement placement;
    placement.center = o.center;
    try {
        if (const auto refusal = generateResourceLines(o.kind, o.band, o.inputs, *random, sink,
                                                       maxCountableSphereCount, placement)) {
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
            if (!picture->write(preview->render(titleOf(o, preview->count()))) ||
                !picture->finish()) {
                throw RunFailure{picture->error(), fileError};
            }
        }
        // Both files are complete; the picture goes first, so that if the lines cannot be put
        // in place the map is as it was, and a retry does not add them twice.
        const SignalsHeld held;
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

} // namespace talvane::cli
