/*
 * Builds comparable identities: device and inode from stat or fstat for what exists, otherwise the
 * resolved folder plus the base name. Fields a kind does not use keep their defaults, and m_exists
 * keeps the two kinds from comparing equal.
 */
#include "talvane/file_identity.h"

#include "path_parts.h"

#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace talvane {

namespace {

std::string realPath(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                               &std::free);
    // A folder that cannot be resolved keeps its spelling, so two spellings of it compare unequal.
    return resolved ? std::string(resolved.get()) : path;
}

} // namespace

FileIdentity FileIdentity::ofName(const std::string& name) {
    FileIdentity identity;
    struct stat info {};
    if (::stat(name.c_str(), &info) == 0) {
        identity.m_exists = true;
        identity.m_device = info.st_dev;
        identity.m_inode = info.st_ino;
        return identity;
    }
    // Only the folder is resolved, since realpath fails on a name that does not exist yet.
    identity.m_path = realPath(folderOf(name)) + "/" + baseOf(name);
    return identity;
}

std::optional<FileIdentity> FileIdentity::ofDescriptor(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return std::nullopt;
    }
    FileIdentity identity;
    identity.m_exists = true;
    identity.m_device = info.st_dev;
    identity.m_inode = info.st_ino;
    return identity;
}

} // namespace talvane
