#include "map_reading.h"

#include "options.h"
#include "talvane/descriptor_reader.h"
#include "talvane/resource_reader.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace talvane::cli {

namespace {

// False if the input failed.
bool readSpheres(std::istream& in, bool asExisting,
                 const std::function<void(const MapSphere&)>& take) {
    ResourceReader reader(in);
    while (reader.next()) {
        const auto& record = reader.reading().record;
        if (!record) {
            continue;
        }
        const Layer layer = asExisting                               ? Layer::Existing
                            : record->kind == ResourceKind::Asteroid ? Layer::Asteroid
                                                                     : Layer::DustCloud;
        take({record->position.x, record->position.y, record->position.z, record->radius, layer});
    }
    return !reader.failed();
}

} // namespace

bool forEachSphere(const std::string& path, bool asExisting,
                   const std::function<void(const MapSphere&)>& take, std::string& error) {
    if (isStandardStream(path)) {
        DescriptorReader buffer(STDIN_FILENO);
        std::istream in(&buffer);
        if (!readSpheres(in, asExisting, take)) {
            error = std::string(standardInputName) + ": cannot be read" +
                    (buffer.error() != 0 ? " (" + std::string(std::strerror(buffer.error())) + ")"
                                         : std::string());
            return false;
        }
        return true;
    }
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in || !readSpheres(in, asExisting, take)) {
        error = path + ": cannot be read" +
                (errno != 0 ? " (" + std::string(std::strerror(errno)) + ")" : std::string());
        return false;
    }
    return true;
}

bool forEachSphere(int fd, const std::string& name, bool asExisting,
                   const std::function<void(const MapSphere&)>& take, std::string& error) {
    errno = 0;
    DescriptorReader buffer(fd);
    std::istream in(&buffer);
    if (::lseek(fd, 0, SEEK_SET) != 0 || !readSpheres(in, asExisting, take)) {
        const int code = buffer.error() != 0 ? buffer.error() : errno;
        error = name + ": cannot be read" +
                (code != 0 ? " (" + std::string(std::strerror(code)) + ")" : std::string());
        return false;
    }
    return true;
}

} // namespace talvane::cli
