#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct stat;

namespace talvane {

// What stat tells of a file, for telling whether a name still means the file it meant and
// whether that file changed: which file it is (device and inode), its type, its size and the
// times of its last write and last change, to the nanosecond. Equal stamps are the same file,
// unchanged as far as stat can tell.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    unsigned type = 0; // the S_IFMT bits of its mode
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;

    static FileStamp of(const struct stat& info);
    // Of what a path names, links followed; none when nothing is there to look at.
    static std::optional<FileStamp> ofPath(const std::string& path);
    // Of an open descriptor; none when it is closed.
    static std::optional<FileStamp> ofDescriptor(int fd);

    bool regular() const;
    // The same file, whether it changed or not.
    bool sameFile(const FileStamp& other) const {
        return device == other.device && inode == other.inode;
    }
    bool operator==(const FileStamp&) const = default;
};

// Whether a stamp is of a regular file, none being no file.
inline bool isRegular(const std::optional<FileStamp>& stamp) {
    return stamp && stamp->regular();
}

} // namespace talvane
