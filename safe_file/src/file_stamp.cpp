/*
 * Condenses stat data, taken by path or from an open descriptor, into one comparable value of
 * identity, type, size and times.
 */
#include "talvane/file_stamp.h"

#include <sys/stat.h>

namespace talvane {

namespace {

// Widened to 64 bits before multiplying: 2 s and 5 ns give 2000000005.
std::int64_t nanoseconds(const timespec& t) {
    return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

} // namespace

FileStamp FileStamp::of(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev),
            static_cast<std::uint64_t>(info.st_ino),
            static_cast<unsigned>(info.st_mode & S_IFMT),
            static_cast<std::int64_t>(info.st_size),
            nanoseconds(info.st_mtim),
            nanoseconds(info.st_ctim)};
}

// Follows symbolic links, so a dangling one gives nullopt, with errno left set.
std::optional<FileStamp> FileStamp::ofPath(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return of(info);
}

std::optional<FileStamp> FileStamp::ofDescriptor(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return std::nullopt;
    }
    return of(info);
}

// A plain comparison suffices, since of() masks the permission bits away.
bool FileStamp::regular() const {
    return type == S_IFREG;
}

} // namespace talvane
