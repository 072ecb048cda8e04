/*
 * Streams the spheres of a resource file to a callback, one by one, so nothing is collected here.
 * The three entry points differ only in where the descriptor comes from and where reading starts;
 * all end in readSpheres, which runs the resource pass with a SphereTaker as its sink. A result of
 * false comes with the reason in error.
 */
#include "talvane/cli/map_reading.h"

#include "talvane/cli/options.h"
#include "talvane/descriptor_reader.h"
#include "talvane/resource_pass.h"

#include <cerrno>
#include <unistd.h>

namespace talvane::cli {

namespace {

// Takes the spheres the pass reads; the findings are check's to report.
class SphereTaker final : public ResourceSink {
public:
    SphereTaker(bool asExisting, const std::function<void(const MapSphere&)>& take)
        : m_asExisting(asExisting), m_take(take) {}

    void line(const FileLine&, const ResourceLineReading& reading, const LineMarks&) override {
        const auto& record = reading.record;
        // A line that gave no record holds no sphere and is passed over without failing the read.
        if (!record) {
            return;
        }
        const MapLayer layer = m_asExisting ? MapLayer::Existing : layerOf(record->kind);
        m_take({record->position.x, record->position.y, record->position.z, record->radius, layer});
    }

private:
    bool m_asExisting;
    // Held by reference, so the caller's function must outlive the taker; readSpheres keeps the
    // taker within one call.
    const std::function<void(const MapSphere&)>& m_take;
};

// The spheres of an open file from where it stands; false, with the error, if it cannot be read.
bool readSpheres(int fd, const std::string& name, bool asExisting,
                 const std::function<void(const MapSphere&)>& take, std::string& error) {
    DescriptorReader buffer(fd);
    std::istream in(&buffer);
    SphereTaker taker(asExisting, take);
    PassOptions options;
    options.wholeFileChecks = false;
    const CheckSummary summary = runResourcePass(in, taker, options);
    // Only a read failure gives false, and it is known only after the pass, so take may already
    // have received spheres from earlier lines.
    if (summary.readFailed) {
        error = cannotBeRead(name, buffer.error(), summary.lines);
        return false;
    }
    return true;
}

} // namespace

bool forEachSphere(const std::string& path, bool asExisting,
                   const std::function<void(const MapSphere&)>& take, std::string& error) {
    if (isStandardStream(path)) {
        return readSpheres(STDIN_FILENO, standardInputName, asExisting, take, error);
    }
    const OpenedFile file = openResourceFile(path, path);
    if (!file.isOpen()) {
        error = file.error();
        return false;
    }
    return readSpheres(file.fd(), path, asExisting, take, error);
}

bool forEachSphere(int fd, const std::string& name, bool asExisting,
                   const std::function<void(const MapSphere&)>& take, std::string& error) {
    // Rewinds a descriptor that may have been read before; a pipe cannot seek and fails here,
    // before any sphere is taken.
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        error = cannotBeRead(name, errno);
        return false;
    }
    return readSpheres(fd, name, asExisting, take, error);
}

bool forEachSphereFromHere(int fd, const std::string& name, bool asExisting,
                           const std::function<void(const MapSphere&)>& take, std::string& error) {
    return readSpheres(fd, name, asExisting, take, error);
}

} // namespace talvane::cli
