#include "talvane/cli/generate_command.h"

#include "talvane/buffered_writer.h"
#include "talvane/cli/map_reading.h"
#include "talvane/gap_keeper.h"
#include "talvane/interrupt_cleanup.h"
#include "talvane/numbers.h"
#include "talvane/output_file.h"
#include "talvane/random_source.h"
#include "talvane/refusal_text.h"
#include "talvane/request_lines.h"
#include "talvane/request_options.h"
#include "talvane/resource_format.h"
#include "talvane/shape.h"
#include "talvane/sphere_index.h"
#include "talvane/svg_picture.h"
#include "talvane/wording.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sys/stat.h>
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
    return {failureText("standard output", "cannot be written", code), fileError};
}

// Sends lines to standard output or to the resource file, and each sphere to the preview. The
// files are opened only once the request is known to be good, just before the first line.
class Output final : public LineSink {
public:
    using Opener = std::function<void()>;
    Output(BufferedWriter& out, Opener open) : m_stdout(out), m_open(std::move(open)) {}

    OutputFile* file = nullptr;
    SvgPicture* preview = nullptr;
    double radius = 0;
    MapLayer layer = MapLayer::Asteroid;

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
            preview->add({at.x, at.y, at.z, radius, layer});
        }
    }

private:
    BufferedWriter& m_stdout;
    Opener m_open;
};

// Whether bytes read as text: no NUL, and UTF-8 throughout, but for a character that `cutShort`
// bytes end in the middle of (the file goes on past them).
bool looksLikeText(std::string_view bytes, bool cutShort) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead == 0) {
            return false;
        }
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The length a lead byte gives, and the range of the byte after it that rules out
        // overlong forms, surrogates and code points beyond U+10FFFF.
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            low = lead == 0xe0 ? 0xa0 : 0x80;
            high = lead == 0xed ? 0x9f : 0xbf;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf;
        } else {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if (i + k == bytes.size()) {
                return cutShort;
            }
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xbf)) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

// Lines added to a picture or an archive would damage it, and the game would not read them:
// the first 4 KiB of the file must read as text.
void refuseUnlessText(int fd, const std::string& name) {
    constexpr std::size_t examined = 4096;
    std::string start(examined, '\0');
    std::size_t got = 0;
    while (got < examined) {
        const ssize_t n = ::pread(fd, start.data() + got, examined - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw RunFailure{name + ": cannot be read (" + std::strerror(errno) + ")", fileError};
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    start.resize(got);
    struct stat status {};
    const bool goesOn = ::fstat(fd, &status) == 0 && status.st_size > static_cast<off_t>(got);
    if (!looksLikeText(start, goesOn)) {
        throw RunFailure{name + ": does not look like a resource file: its first bytes are not "
                                "text, and lines added to it would damage it; --force adds them "
                                "anyway",
                         fileError};
    }
}

// The window writes such lines too, so they are written; but the game may not read them as meant.
void warnAboutOddText(const RequestValues& inputs) {
    for (const std::string& warning : oddTextWarnings(inputs, FrontEnd::CommandLine)) {
        std::cerr << warning << '\n';
    }
}

std::string shapeText(const ShapeSpec& s) {
    const auto n = [](double v) { return readableNumber(v); };
    switch (s.kind) {
    case ShapeKind::Ball:
        return "ball of radius " + n(s.outer);
    case ShapeKind::Shell:
        return "shell " + n(s.inner) + " to " + n(s.outer);
    case ShapeKind::Ring:
        return "ring " + n(s.inner) + " to " + n(s.outer) +
               (s.thickness > 0 ? ", " + n(s.thickness) + " thick" : "");
    case ShapeKind::Lane:
        break;
    }
    return "lane to " + numberText(s.to.x) + "," + numberText(s.to.y) + "," + numberText(s.to.z) +
           ", " + n(s.width) + " wide";
}

std::string titleOf(const CheckedRequest& o, std::size_t count) {
    std::string title = std::string(format::nameOf(o.kind)) + ", " +
                        (o.shape ? shapeText(*o.shape) : bandName(o.band)) + ", " +
                        std::to_string(count) + " spheres of radius " + o.radiusText + ", " +
                        o.values.distributionName + std::string(format::distributionSuffix);
    if (o.values.mode == PlacementMode::Flat) {
        title += ", flat at Z " + o.flatZText;
    }
    if (o.seed) {
        title += ", seed " + std::to_string(*o.seed);
    }
    return title;
}

// Where a run's spheres can land: the band or the shape around the centre, to the spheres'
// surfaces.
MapBounds frameOf(const CheckedRequest& o, const GenerationRequest& request, const Shape* shape) {
    const double r = request.radius;
    const bool flat = request.mode == PlacementMode::Flat;
    if (shape != nullptr) {
        const auto [low, high] = shape->bounds();
        MapBounds frame;
        frame.include(low.x, low.y, low.z, r);
        frame.include(high.x, high.y, high.z, r);
        frame.latticeStep = {1, 1, flat ? 0.0 : 1.0};
        return frame;
    }
    const BandExtent band = bandExtent(o.band);
    const SpherePosition c = o.center.value_or(SpherePosition{});
    const double z = flat ? request.z : c.z;
    const double zReach = flat ? 0 : band.z;
    MapBounds frame;
    frame.include(c.x - band.xy, c.y - band.xy, z - zReach, r);
    frame.include(c.x + band.xy, c.y + band.xy, z + zReach, r);
    frame.latticeOrigin = {c.x, c.y, c.z};
    frame.latticeStep = {band.xyStep, band.xyStep, flat ? 0 : band.zStep};
    return frame;
}

// Says why a request is refused, in the words of the command line's options.
int refuse(const CheckedRequest& o, const Refusal& refusal) {
    std::cerr << refusalText(o, refusal, FrontEnd::CommandLine) << '\n';
    return usageError;
}

// One generation run, a method a concern: the maps kept clear of, the files opened under the
// lock, the preview, the placement, and the files put in place.
class GenerateRun {
public:
    explicit GenerateRun(const CheckedRequest& options);
    int run();

private:
    using SphereTaker = std::function<void(const MapSphere&)>;

    void makeShape(const GenerationRequest& request);
    void readMapsKeptClearOf();
    void readMap(const SphereTaker& take);
    void keep(const MapSphere& s, bool drawn);
    void openLines();
    void openOutputs();
    Placement placement();
    void finishOutputs();
    void commitOutputs();

    const CheckedRequest& o;
    std::unique_ptr<RandomSource> m_random;
    // The map the lines join: drawn in grey beside them, and kept clear of with --min-gap, as
    // are the --clear-of files.
    bool m_appendsToAMap = false;
    // A map in a regular file is read from the file this run holds locked to add to, so that
    // runs at the same moment take turns whole, each clear of the spheres of the one before. A
    // FIFO or a device cannot be read once it is open for writing: it is read by its name first.
    bool m_mapReadLocked = false;
    double m_radius = 0;
    std::optional<Shape> m_shape;
    MapBounds m_frame;
    std::optional<GapKeeper> m_gap;
    std::optional<OutputFile> m_file;
    std::optional<OutputFile> m_picture;
    std::optional<SvgPicture> m_preview;
    bool m_linesOpened = false;
    BufferedWriter m_stdout{STDOUT_FILENO};
    Output m_sink{m_stdout, [this] { openOutputs(); }};
};

GenerateRun::GenerateRun(const CheckedRequest& options)
    : o(options), m_random(randomSourceOf(options.seed)) {}

int GenerateRun::run() {
    warnAboutOddText(o.values);
    // A refused request is said once the files kept clear of have been read, as they would be
    // for a sound one.
    const PlannedRequest planned = planRequest(o.values, countLimitOf(o));
    const GenerationRequest* const request = std::get_if<GenerationRequest>(&planned);
    installInterruptCleanup();
    m_appendsToAMap = o.append && ::access(o.append->c_str(), F_OK) == 0;
    struct stat mapStatus {};
    m_mapReadLocked =
        m_appendsToAMap && ::stat(o.append->c_str(), &mapStatus) == 0 && S_ISREG(mapStatus.st_mode);
    try {
        if (request != nullptr) {
            makeShape(*request);
            m_frame = frameOf(o, *request, m_shape ? &*m_shape : nullptr);
        }
        readMapsKeptClearOf();
        if (request == nullptr) {
            return refuse(o, std::get<Refusal>(planned));
        }
        m_radius = request->radius;
        if (const auto refusal =
                generateResourceLines(o.kind, o.band, *request, *m_random, m_sink, placement())) {
            return refuse(o, *refusal);
        }
        finishOutputs();
        commitOutputs();
    } catch (const RunFailure& failure) {
        std::cerr << failure.message << '\n';
        return failure.status;
    }
    return 0;
}

void GenerateRun::makeShape(const GenerationRequest& request) {
    auto made = shapeOf(o, request);
    if (auto* message = std::get_if<std::string>(&made)) {
        throw RunFailure{std::move(*message), usageError};
    }
    m_shape = std::move(std::get<std::optional<Shape>>(made));
}

// The spheres kept clear of, and those of a map drawn beside the new ones, that are read before
// any file is opened: every --clear-of file, and a map that cannot be read under the lock.
void GenerateRun::readMapsKeptClearOf() {
    std::vector<std::string> keptClearOf = o.clearOf;
    if (o.minGap) {
        m_gap.emplace(*o.minGap, o.values.sphereCount.value_or(1));
        if (m_appendsToAMap && !m_mapReadLocked) {
            keptClearOf.push_back(*o.append);
        }
    }
    std::string error;
    for (const std::string& other : keptClearOf) {
        const bool drawn = o.preview && m_appendsToAMap && other == *o.append;
        if (!forEachSphere(
                other, true, [&](const MapSphere& s) { keep(s, drawn); }, error)) {
            throw RunFailure{error, fileError};
        }
    }
    if (o.preview && m_appendsToAMap && !m_mapReadLocked && !o.minGap) {
        if (!forEachSphere(
                *o.append, true, [&](const MapSphere& s) { keep(s, true); }, error)) {
            throw RunFailure{error, fileError};
        }
    }
}

// A sphere already there: kept clear of with --min-gap, and inside the picture when drawn.
void GenerateRun::keep(const MapSphere& s, bool drawn) {
    if (m_gap) {
        m_gap->keep(s);
    }
    if (drawn) {
        m_frame.include(s.x, s.y, s.z, s.radius);
    }
}

// The map's spheres, read again from the locked file each time they are needed.
void GenerateRun::readMap(const SphereTaker& take) {
    std::string readError;
    const bool read =
        m_mapReadLocked ? m_file->lockedFile() >= 0 &&
                              forEachSphere(m_file->lockedFile(), *o.append, true, take, readError)
                        : forEachSphere(*o.append, true, take, readError);
    if (!read) {
        throw RunFailure{readError.empty() ? *o.append + ": cannot be read" : readError, fileError};
    }
}

// The lines file is opened once: at the first position drawn when it holds the map kept clear
// of, which is then read under its lock, otherwise just before the first line.
void GenerateRun::openLines() {
    if (m_linesOpened || (!o.output && !o.append)) {
        return;
    }
    m_linesOpened = true;
    m_file.emplace(o.output ? *o.output : *o.append,
                   o.output ? OutputFile::Mode::Replace : OutputFile::Mode::Append);
    if (!m_file->ok()) {
        throw RunFailure{m_file->error(), fileError};
    }
    if (o.append && !o.force && m_file->lockedFile() >= 0) {
        refuseUnlessText(m_file->lockedFile(), *o.append);
    }
    if (m_mapReadLocked && (m_gap || o.preview)) {
        readMap([this](const MapSphere& s) { keep(s, o.preview.has_value()); });
    }
}

// Just before the first line: the lines file, if not open yet, and the picture.
void GenerateRun::openOutputs() {
    openLines();
    m_sink.file = m_file ? &*m_file : nullptr;
    if (!o.preview) {
        return;
    }
    // A picture for standard output is written there whole at the end.
    if (!isStandardStream(*o.preview)) {
        m_picture.emplace(*o.preview, OutputFile::Mode::Replace);
        if (!m_picture->ok()) {
            throw RunFailure{m_picture->error(), fileError};
        }
    }
    m_sink.preview = &m_preview.emplace(m_frame);
    if (m_shape) {
        m_preview->setOutline(m_shape->outline());
    }
    m_sink.radius = m_radius;
    if (m_appendsToAMap) {
        readMap([this](const MapSphere& s) { m_preview->add(s); });
    }
    m_sink.layer = o.kind == ResourceKind::Asteroid ? MapLayer::Asteroid : MapLayer::DustCloud;
}

Placement GenerateRun::placement() {
    Placement placement;
    placement.center = o.center;
    placement.shape = m_shape ? &*m_shape : nullptr;
    if (m_gap) {
        placement.accept = [this](const SpherePosition& at) {
            if (m_mapReadLocked) {
                openLines();
            }
            return m_gap->accept(at, m_radius);
        };
    }
    return placement;
}

// Every line written: the lines file made complete, or standard output flushed; the picture
// written whole.
void GenerateRun::finishOutputs() {
    if (m_file && !m_file->finish()) {
        throw RunFailure{m_file->error(), fileError};
    }
    if (!m_file && !m_stdout.flush()) {
        throw standardOutputFailure(m_stdout.error());
    }
    if (m_picture) {
        if (!m_picture->write(m_preview->render(titleOf(o, m_preview->count(m_sink.layer)))) ||
            !m_picture->finish()) {
            throw RunFailure{m_picture->error(), fileError};
        }
    } else if (m_preview) {
        // Standard output cannot be put back, so it is written before the lines are put in
        // place: a failure here leaves the map as it was.
        if (!m_stdout.write(m_preview->render(titleOf(o, m_preview->count(m_sink.layer)))) ||
            !m_stdout.flush()) {
            throw standardOutputFailure(m_stdout.error());
        }
    }
}

void GenerateRun::commitOutputs() {
    // Both files are complete. The picture goes first and keeps its old content aside: if the
    // lines then cannot be put in place, the picture is put back too, so that a retry finds both
    // as they were and does not add the lines twice.
    SignalsHeld held;
    if (m_picture && !m_picture->commit(true)) {
        throw RunFailure{m_picture->error(), fileError};
    }
    if (m_file && !m_file->commit()) {
        if (m_picture) {
            m_picture->undo();
        }
        throw RunFailure{m_file->error(), fileError};
    }
    // Every file is in place: a signal that came meanwhile no longer ends the run, which did
    // what was asked and says so, so that a retry does not add the lines twice.
    if (const int signal = held.take(); signal != 0) {
        for (const auto& [done, what] :
             {std::pair{&m_file, "the new lines"}, std::pair{&m_picture, "the new picture"}}) {
            if (*done) {
                std::cerr << (*done)->name() << ": " << signalName(signal)
                          << " came while it was being put in place; the run completed that "
                             "first, so it holds "
                          << what << '\n';
            }
        }
    }
}

} // namespace

int runGenerate(const CheckedRequest& options) {
    return GenerateRun(options).run();
}

} // namespace talvane::cli
