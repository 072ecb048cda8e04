#include "map_reading.h"

#include "talvane/resource_reader.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace talvane::cli {

bool forEachSphere(const std::string& path, bool asExisting,
                   const std::function<void(const MapSphere&)>& take, std::string& error) {
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read" +
                (errno != 0 ? " (" + std::string(std::strerror(errno)) + ")" : std::string());
        return false;
    }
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
    if (reader.failed()) {
        error = path + ": cannot be read" +
                (errno != 0 ? " (" + std::string(std::strerror(errno)) + ")" : std::string());
        return false;
    }
    return true;
}

} // namespace talvane::cli
