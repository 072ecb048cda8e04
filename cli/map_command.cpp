/*
 * Draws the spheres of one resource file as an SVG picture. runMap goes over the spheres twice:
 * first to gather the bounds and a LatticeGuess per axis, then to add them to a picture built from
 * that frame; input that is not a regular file is replayed from a vector instead. writePicture
 * then renders the result to standard output, or to a file that is committed only once it is
 * completely written. Failures are told on standard error and return fileError.
 */
#include "talvane/cli/map_command.h"

#include "talvane/buffered_writer.h"
#include "talvane/cli/map_reading.h"
#include "talvane/cli/options.h"
#include "talvane/interrupt_cleanup.h"
#include "talvane/output_file.h"
#include "talvane/resource_pass.h"
#include "talvane/svg_picture.h"
#include "talvane/wording.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <numeric>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace talvane::cli {

namespace {

// The step every coordinate of an axis is a whole multiple of, if they all are whole numbers.
class LatticeGuess {
public:
    // Folds the coordinate's size into a running greatest common divisor: 500, -750 and 1250 give
    // 250. A single fractional value ends the guess for good.
    void take(double v) {
        if (!m_whole) {
            return;
        }
        // NaN fails the first test and infinity the second, so the cast below only sees values
        // that fit. From 2^53 on, a double no longer holds every whole number.
        if (v != std::floor(v) || std::fabs(v) >= 0x1p53) {
            m_whole = false;
            return;
        }
        m_step = std::gcd(m_step, static_cast<std::int64_t>(std::fabs(v)));
    }
    // 0 means that no step was found: a value was not whole, or there were none but zeros.
    double step() const { return m_whole ? static_cast<double>(m_step) : 0.0; }

private:
    std::int64_t m_step = 0;
    bool m_whole = true;
};

std::string titleOf(const std::string& file, const SvgPicture& picture) {
    std::string title = (isStandardStream(file) ? std::string(standardInputName)
                                                : std::filesystem::path(file).filename().string()) +
                        ": ";
    const std::size_t asteroids = picture.count(MapLayer::Asteroid);
    const std::size_t clouds = picture.count(MapLayer::DustCloud);
    title += readableNumber(static_cast<double>(asteroids)) + " asteroid " +
             (asteroids == 1 ? "sphere" : "spheres") + ", " +
             readableNumber(static_cast<double>(clouds)) + " dust cloud " +
             (clouds == 1 ? "sphere" : "spheres");
    return title;
}

// Writes the drawn picture where the options say: onto standard output, or safely in place of
// the file there. The exit status.
int writePicture(const MapOptions& o, const SvgPicture& picture) {
    if (isStandardStream(o.svg)) {
        BufferedWriter out(STDOUT_FILENO);
        if (!out.write(picture.render(titleOf(o.file, picture))) || !out.flush()) {
            std::cerr << failureText("standard output", "cannot be written", out.error()) << '\n';
            return fileError;
        }
        return 0;
    }
    OutputFile svg(o.svg, OutputFile::Mode::Replace);
    if (!svg.write(picture.render(titleOf(o.file, picture))) || !svg.finish()) {
        std::cerr << svg.error() << '\n';
        return fileError;
    }
    // Made before the commit, so that a signal arriving during the replacement is picked up by
    // take() below and the status stays 0.
    SignalsHeld held;
    if (!svg.commit()) {
        std::cerr << svg.error() << '\n';
        return fileError;
    }
    if (const int signal = held.take(); signal != 0) {
        std::cerr << svg.name() << ": " << signalName(signal)
                  << " came while it was being put in place; the run completed that first, so it "
                     "holds the new picture\n";
    }
    return 0;
}

} // namespace

int runMap(const MapOptions& o) {
    installInterruptCleanup();
    // The first reading finds the frame and the lattice, the second draws. A pipe can be read
    // only once, and so can standard input: its spheres are kept for the second reading instead.
    // The file is opened once, for both.
    const bool standardInput = isStandardStream(o.file);
    const std::string name = standardInput ? std::string(standardInputName) : o.file;
    OpenedFile file;
    if (!standardInput) {
        file = openResourceFile(o.file, name);
        if (!file.isOpen()) {
            std::cerr << file.error() << '\n';
            return fileError;
        }
    }
    const int fd = standardInput ? STDIN_FILENO : file.fd();
    struct stat status {};
    // Decided by the kind of file, not by its name: standard input redirected from a regular file
    // is read twice like a named one. A failed fstat counts as readable once, which needs no
    // second reading.
    const bool readsOnce = ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode);
    std::vector<MapSphere> kept;
    MapBounds frame;
    std::array<LatticeGuess, 3> lattice;
    std::string error;
    const auto take = [&](const MapSphere& s) {
        frame.include(s.x, s.y, s.z, s.radius);
        lattice[0].take(s.x);
        lattice[1].take(s.y);
        lattice[2].take(s.z);
        if (readsOnce) {
            kept.push_back(s);
        }
    };
    // Passing false keeps each sphere in the layer of its kind, which the title's separate counts
    // rely on.
    if (!(readsOnce ? forEachSphereFromHere(fd, name, false, take, error)
                    : forEachSphere(fd, name, false, take, error))) {
        std::cerr << error << '\n';
        return fileError;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        frame.latticeStep[i] = lattice[i].step();
    }
    // The picture takes the frame here, so the bounds and lattice steps must be complete before it
    // is made.
    SvgPicture picture(frame);
    if (readsOnce) {
        for (const MapSphere& s : kept) {
            picture.add(s);
        }
    } else if (!forEachSphere(
                   fd, name, false, [&](const MapSphere& s) { picture.add(s); }, error)) {
        std::cerr << error << '\n';
        return fileError;
    }
    return writePicture(o, picture);
}

} // namespace talvane::cli
