#include "talvane/output_file.h"

#include "talvane/interrupt_cleanup.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <glob.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvane {

namespace {

constexpr std::string_view partialMark = ".talvane-partial-XXXXXX";
constexpr std::string_view backupMark = ".talvane-backup-XXXXXX";
constexpr std::string_view undoMark = ".talvane-old-XXXXXX";
constexpr int lockAttempts = 100;

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ".map.res.talvane-partial-XXXXXX" beside map.res: the name says what it is, for the one case
// nothing can clean it up (SIGKILL, a power cut). Shortened to stay a valid file name.
std::string temporaryPattern(const std::string& real, std::string_view mark) {
    constexpr std::size_t longestName = 255;
    std::string base = baseOf(real).substr(0, longestName - mark.size() - 1);
    return folderOf(real) + "/." + base + std::string(mark);
}

unsigned creationMode() {
    static const unsigned mode = [] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return 0666U & ~static_cast<unsigned>(mask);
    }();
    return mode;
}

void closeQuietly(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

enum class CopyFailure { None, Reading, Writing };

// Copies all of `from` (from its start) into `to` at `offset`; on failure errno tells why.
CopyFailure copyContent(int from, int to, long long offset, long long* copied = nullptr,
                        char* last = nullptr) {
    std::array<char, 1 << 16> buffer{};
    long long done = 0;
    for (;;) {
        const ssize_t n = ::pread(from, buffer.data(), buffer.size(), done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return CopyFailure::Reading;
        }
        if (n == 0) {
            break;
        }
        if (!writeAllAt(to, buffer.data(), static_cast<std::size_t>(n), offset + done)) {
            return CopyFailure::Writing;
        }
        if (last != nullptr) {
            *last = buffer[static_cast<std::size_t>(n) - 1];
        }
        done += n;
    }
    if (copied != nullptr) {
        *copied = done;
    }
    return CopyFailure::None;
}

bool syncFolder(const std::string& path) {
    const int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool isReadOnly(int code) {
    return code == EACCES || code == EPERM || code == EROFS;
}

// Files that only a run stopped without warning (SIGKILL, a power cut) leaves beside the target;
// a backup holds the content a file had before an update in place was cut short.
void warnAboutLeftovers(const std::string& name, const std::string& real, const std::string& own) {
    for (const auto mark : {backupMark, partialMark}) {
        std::string pattern = temporaryPattern(real, mark);
        pattern.replace(pattern.size() - 6, 6, "??????");
        glob_t found{};
        if (::glob(pattern.c_str(), 0, nullptr, &found) == 0) {
            for (std::size_t i = 0; i < found.gl_pathc; ++i) {
                // A run still writing holds a lock on its own; a leftover has no one to hold it.
                const int fd = ::open(found.gl_pathv[i], O_RDONLY | O_CLOEXEC | O_NOCTTY);
                const bool live = fd >= 0 && ::flock(fd, LOCK_SH | LOCK_NB) != 0;
                if (fd >= 0) {
                    ::close(fd);
                }
                if (own == found.gl_pathv[i] || fd < 0 || live) {
                    continue;
                }
                std::fprintf(stderr,
                             mark == backupMark
                                 ? "%s: warning: an earlier run was stopped while updating it; "
                                   "its content from before that run is kept in %s\n"
                                 : "%s: warning: an earlier run was stopped while writing it and "
                                   "left %s, which may be removed\n",
                             name.c_str(), found.gl_pathv[i]);
            }
        }
        ::globfree(&found);
    }
}

} // namespace

OutputFile::OutputFile(std::string name, Mode mode) : m_name(std::move(name)), m_mode(mode) {
    for (int attempt = 0; attempt < lockAttempts; ++attempt) {
        const Opened opened = open();
        if (opened == Opened::Ready && m_way != Way::Straight) {
            warnAboutLeftovers(m_name, m_real, m_staging);
        }
        if (opened != Opened::LostRace) {
            return;
        }
    }
    fail("keeps being replaced by another program while this run waits for it", 0);
}

OutputFile::~OutputFile() {
    // In place, the staged copies are only copies; renamed, the staging file is gone already.
    dropStaging();
    closeQuietly(m_backupFd);
    if (!m_backup.empty()) {
        ::unlink(m_backup.c_str());
    }
    unregisterTemporary(m_backupSlot);
    if (!m_undo.empty()) {
        ::unlink(m_undo.c_str());
    }
    closeQuietly(m_target); // releases the lock, last
}

void OutputFile::dropStaging() {
    closeQuietly(m_stagingFd);
    if (!m_staging.empty()) {
        ::unlink(m_staging.c_str());
        m_staging.clear();
    }
    unregisterTemporary(m_stagingSlot);
    m_stagingSlot = -1;
}

bool OutputFile::fail(std::string_view what, int code) {
    if (m_error.empty()) {
        m_error = m_name + ": " + std::string(what);
        if (code != 0) {
            m_error += " (" + std::string(std::strerror(code)) + ")";
        }
    }
    return false;
}

OutputFile::Opened OutputFile::open() {
    struct stat link {};
    if (::lstat(m_name.c_str(), &link) != 0) {
        const int code = errno;
        if (code != ENOENT) {
            fail("cannot be opened", code);
            return Opened::Failed;
        }
        if (m_mode == Mode::Append) {
            fail("does not exist, so there is nothing to add the lines to; use --output to start a "
                 "new "
                 "file",
                 0);
            return Opened::Failed;
        }
        struct stat folder {};
        if (::stat(folderOf(m_name).c_str(), &folder) != 0) {
            fail("cannot be created in folder " + folderOf(m_name), errno);
            return Opened::Failed;
        }
        if (!S_ISDIR(folder.st_mode)) {
            fail("cannot be created in " + folderOf(m_name), ENOTDIR);
            return Opened::Failed;
        }
        m_real = m_name;
        m_way = Way::Rename;
        return createStaging(m_real, true, creationMode(), -1, -1) ? Opened::Ready : Opened::Failed;
    }
    std::string real = m_name;
    if (S_ISLNK(link.st_mode)) {
        const std::unique_ptr<char, decltype(&std::free)> resolved(
            ::realpath(m_name.c_str(), nullptr), &std::free);
        struct stat through {};
        if (!resolved && ::stat(m_name.c_str(), &through) == 0 && !S_ISREG(through.st_mode) &&
            !S_ISDIR(through.st_mode)) {
            // /dev/stdout, /dev/fd/N and >(...) lead to pipes that have no path of their own.
            return openExisting(m_name);
        }
        if (!resolved) {
            const int code = errno;
            if (code == ENOENT) {
                fail("is a symbolic link to a file that does not exist", 0);
            } else {
                fail("is a symbolic link that cannot be followed", code);
            }
            return Opened::Failed;
        }
        real = resolved.get();
    }
    return openExisting(real);
}

OutputFile::Opened OutputFile::openExisting(const std::string& real) {
    struct stat target {};
    if (::stat(real.c_str(), &target) != 0) {
        fail("cannot be opened", errno);
        return Opened::Failed;
    }
    if (S_ISDIR(target.st_mode)) {
        fail("is a folder, not a file", 0);
        return Opened::Failed;
    }
    m_real = real;
    const int straightFlags = m_mode == Mode::Append ? O_APPEND : O_TRUNC;
    if (!S_ISREG(target.st_mode)) {
        m_way = Way::Straight;
        m_target = ::open(real.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | straightFlags);
        if (m_target < 0) {
            fail("cannot be written", errno);
            return Opened::Failed;
        }
        m_writer.attach(m_target);
        return Opened::Ready;
    }

    // Opening for writing tells a read-only file the way a shell's >> does; a file that grants
    // writing to no one is refused to root too, since marking it so is how a user protects it.
    if ((target.st_mode & 0222) == 0) {
        fail("is read-only, so the lines cannot be written to it", EACCES);
        return Opened::Failed;
    }
    m_target = ::open(real.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    m_readable = m_target >= 0;
    if (m_target < 0) {
        m_target = ::open(real.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    }
    if (m_target < 0) {
        const int code = errno;
        fail(isReadOnly(code) ? "is read-only, so the lines cannot be written to it"
                              : "cannot be opened",
             code);
        return Opened::Failed;
    }
    if (::flock(m_target, LOCK_EX | LOCK_NB) != 0) {
        if (!m_saidWaiting) {
            std::fprintf(stderr, "%s: waiting for another program to finish with it\n",
                         m_name.c_str());
            m_saidWaiting = true;
        }
        while (::flock(m_target, LOCK_EX) != 0) {
            if (errno != EINTR) {
                fail("cannot be locked", errno);
                return Opened::Failed;
            }
        }
    }
    // Another run may have renamed a new file over the path while this one waited.
    struct stat locked {};
    struct stat now {};
    if (::fstat(m_target, &locked) != 0 || ::stat(real.c_str(), &now) != 0 ||
        locked.st_dev != now.st_dev || locked.st_ino != now.st_ino) {
        closeQuietly(m_target);
        return Opened::LostRace;
    }
    m_originalSize = locked.st_size;
    m_replacesAFile = true;
    m_way = locked.st_nlink > 1 ? Way::InPlace : Way::Rename;
    if (m_way == Way::Rename) {
        if (!createStaging(real, true, locked.st_mode & 07777, static_cast<long>(locked.st_uid),
                           static_cast<long>(locked.st_gid))) {
            return Opened::Failed;
        }
        // A file of another user's that this one may write but not give back to them is
        // updated in place, so that it stays theirs and they do not lose access to it.
        struct stat staged {};
        if (::fstat(m_stagingFd, &staged) != 0 || staged.st_uid != locked.st_uid ||
            staged.st_gid != locked.st_gid) {
            m_way = Way::InPlace;
            dropStaging();
        }
    }
    // Appending copies the old lines; updating in place keeps them aside to put back.
    if ((m_mode == Mode::Append || m_way == Way::InPlace) && !m_readable) {
        fail("cannot be read", EACCES);
        return Opened::Failed;
    }
    if (m_way == Way::InPlace && !createStaging(real, false, 0600, -1, -1)) {
        return Opened::Failed;
    }

    if (m_mode == Mode::Append) {
        char last = '\n';
        long long copied = 0;
        if (m_way == Way::Rename) {
            const CopyFailure failure = copyContent(m_target, m_stagingFd, 0, &copied, &last);
            if (failure != CopyFailure::None) {
                fail(failure == CopyFailure::Reading ? "cannot be read" : "cannot be written",
                     errno);
                return Opened::Failed;
            }
            ::lseek(m_stagingFd, copied, SEEK_SET); // the lines follow the copy
        } else if (m_originalSize > 0 && ::pread(m_target, &last, 1, m_originalSize - 1) != 1) {
            fail("cannot be read", errno);
            return Opened::Failed;
        }
        if (last == '\r') {
            write("\n"); // the last line ended with a lone CR
        } else if (last != '\n') {
            write("\r\n"); // the new lines start on a line of their own
        }
    }
    return ok() ? Opened::Ready : Opened::Failed;
}

bool OutputFile::createStaging(const std::string& real, bool asTarget, unsigned mode, long uid,
                               long gid) {
    std::string pattern = temporaryPattern(real, partialMark);
    m_stagingFd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (m_stagingFd < 0) {
        return fail("cannot be written: no new file can be made in its folder " + folderOf(real),
                    errno);
    }
    m_staging = pattern;
    m_stagingSlot = registerTemporary(m_staging);
    ::flock(m_stagingFd, LOCK_EX); // tells other runs this one is still writing it
    if (asTarget) {
        // Owner first: changing it may clear the set-id bits that the mode then restores.
        if (uid >= 0 &&
            ::fchown(m_stagingFd, static_cast<uid_t>(uid), static_cast<gid_t>(gid)) != 0) {
            [[maybe_unused]] const int kept =
                ::fchown(m_stagingFd, static_cast<uid_t>(-1), static_cast<gid_t>(gid));
        }
        ::fchmod(m_stagingFd, static_cast<mode_t>(mode));
    }
    m_writer.attach(m_stagingFd);
    return true;
}

bool OutputFile::write(std::string_view text) {
    if (!ok()) {
        return false;
    }
    return m_writer.write(text) || fail("cannot be written", m_writer.error());
}

bool OutputFile::finish() {
    if (!ok()) {
        return false;
    }
    if (!m_writer.flush()) {
        return fail("cannot be written", m_writer.error());
    }
    if (m_way == Way::Straight) {
        return true;
    }
    if (::fsync(m_stagingFd) != 0) {
        return fail("cannot be written", errno);
    }
    if (m_way == Way::InPlace && m_mode == Mode::Replace) {
        // Overwriting in place needs the old content at hand to put back.
        std::string pattern = temporaryPattern(m_real, backupMark);
        m_backupFd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (m_backupFd < 0) {
            return fail("cannot be written: no new file can be made in its folder " +
                            folderOf(m_real),
                        errno);
        }
        m_backup = pattern;
        m_backupSlot = registerTemporary(m_backup);
        ::flock(m_backupFd, LOCK_EX);
        if (copyContent(m_target, m_backupFd, 0) != CopyFailure::None || ::fsync(m_backupFd) != 0) {
            return fail("cannot be written: its old content cannot be kept aside meanwhile", errno);
        }
    }
    return true;
}

bool OutputFile::commit(bool undoable) {
    if (!ok()) {
        return false;
    }
    if (m_way == Way::Rename) {
        if (undoable && m_replacesAFile) {
            // A second name for the old file: a unique one, as mkstemp makes them.
            std::string pattern = temporaryPattern(m_real, undoMark);
            const int fd = ::mkstemp(pattern.data());
            if (fd >= 0) {
                ::close(fd);
                if (::unlink(pattern.c_str()) == 0 &&
                    ::link(m_real.c_str(), pattern.c_str()) == 0) {
                    m_undo = pattern;
                }
            }
        }
        if (::rename(m_staging.c_str(), m_real.c_str()) != 0) {
            const int code = errno;
            if (!m_undo.empty()) {
                ::unlink(m_undo.c_str());
                m_undo.clear();
            }
            return fail("cannot be replaced", code);
        }
        m_staging.clear();
        syncFolder(m_real);
    } else if (m_way == Way::InPlace && !commitInPlace()) {
        return false;
    }
    m_committed = true;
    return true;
}

void OutputFile::undo() {
    if (!m_committed || m_way != Way::Rename) {
        return;
    }
    if (!m_undo.empty()) {
        if (::rename(m_undo.c_str(), m_real.c_str()) == 0) {
            m_undo.clear();
        }
    } else if (!m_replacesAFile) {
        ::unlink(m_real.c_str());
    }
    m_committed = false;
}

bool OutputFile::commitInPlace() {
    const long long start = m_mode == Mode::Append ? m_originalSize : 0;
    long long copied = 0;
    if (copyContent(m_stagingFd, m_target, start, &copied) == CopyFailure::None &&
        (m_mode == Mode::Append || ::ftruncate(m_target, copied) == 0) && ::fsync(m_target) == 0) {
        return true;
    }
    const int code = errno;
    // Put the old content back: the blocks it needs are still allocated, so this cannot run out
    // of space where the update did.
    if (m_mode == Mode::Replace) {
        copyContent(m_backupFd, m_target, 0);
    }
    [[maybe_unused]] const int truncated = ::ftruncate(m_target, m_originalSize);
    ::fsync(m_target);
    return fail("cannot be written", code);
}

} // namespace talvane
