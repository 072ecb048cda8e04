/*
 * Reduces a name or a descriptor to a stat stamp or, failing that for a name, a resolved path, and
 * compares like with like.
 */
#include "talvane/file_identity.h"

#include "path_parts.h"

#include <cstdlib>
#include <memory>

namespace talvane {

namespace {

std::string realPath(const std::string& path) {
    // Given a null buffer, realpath allocates the result with malloc, hence the free.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                               &std::free);
    return resolved ? std::string(resolved.get()) : path;
}

} // namespace

FileIdentity FileIdentity::ofName(const std::string& name) {
    FileIdentity identity;
    identity.m_stamp = FileStamp::ofPath(name);
    if (!identity.m_stamp) {
        // Only the folder is resolved, as realpath fails on a missing last component: if /a links
        // to /b, /a/x and /b/x both give /b/x.
        identity.m_path = realPath(folderOf(name)) + "/" + baseOf(name);
    }
    return identity;
}

std::optional<FileIdentity> FileIdentity::ofDescriptor(int fd) {
    FileIdentity identity;
    identity.m_stamp = FileStamp::ofDescriptor(fd);
    if (!identity.m_stamp) {
        return std::nullopt;
    }
    return identity;
}

// Only which file: its size and times may change between two looks at it.
bool FileIdentity::operator==(const FileIdentity& other) const {
    if (m_stamp && other.m_stamp) {
        return m_stamp->sameFile(*other.m_stamp);
    }
    // A stamp never equals a path.
    return !m_stamp && !other.m_stamp && m_path == other.m_path;
}

} // namespace talvane
