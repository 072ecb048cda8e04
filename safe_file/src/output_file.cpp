#include "talvane/output_file.h"

#include "path_parts.h"
#include "talvane/file_stamp.h"
#include "talvane/interrupt_cleanup.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <linux/fs.h>
#include <memory>
#include <optional>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace talvane {

namespace {

constexpr std::string_view partialMark = ".talvane-partial-XXXXXX";
constexpr std::string_view backupMark = ".talvane-backup-XXXXXX";
constexpr std::string_view undoMark = ".talvane-old-XXXXXX";
constexpr std::string_view appendMark = ".talvane-append-XXXXXX";
constexpr int lockAttempts = 100;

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

// A test hook: with TALVANE_TEST_PAUSE=POINT:FIFO in the environment, a write stops at POINT
// until a writer has opened the FIFO and closed it again, so that a test can send a signal at a
// known moment. "finish": the new content is complete and nothing is in place yet; "commit":
// the file is being put in place (renamed next, or overwritten in place as far as the first
// block of the new content).
void pauseForTest(std::string_view point) {
    const char* setting = std::getenv("TALVANE_TEST_PAUSE");
    if (setting == nullptr) {
        return;
    }
    const std::string_view asked(setting);
    if (!asked.starts_with(point) || asked.size() <= point.size() || asked[point.size()] != ':') {
        return;
    }
    const std::string fifo(asked.substr(point.size() + 1));
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    char byte = 0;
    for (;;) {
        const ssize_t n = ::read(fd, &byte, 1);
        if (n == 0 || (n < 0 && errno != EINTR)) {
            break;
        }
    }
    ::close(fd);
}

enum class CopyFailure { None, Reading, Writing };

// Copies all of `from` (from its start) into `to` at `offset`; on failure errno tells why. With
// `pausing`, the test hook's "commit" point is after the first block written (after the copy if
// there is none), so that a test can signal a copy midway.
CopyFailure copyContent(int from, int to, long long offset, long long* copied = nullptr,
                        char* last = nullptr, bool pausing = false) {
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
        if (pausing && done == 0) {
            pauseForTest("commit");
        }
        done += n;
    }
    if (pausing && done == 0) {
        pauseForTest("commit");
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

bool isAppendOnly(int fd) {
    int flags = 0;
    return ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
}

// A name as a shell reads it, for a command the user may copy.
std::string shellQuoted(const std::string& name) {
    std::string quoted = name.starts_with('-') ? "./" : "";
    const bool plain =
        !name.empty() && name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                "abcdefghijklmnopqrstuvwxyz"
                                                "0123456789_./+-,:@%=") == std::string::npos;
    if (plain) {
        return quoted + name;
    }
    quoted += '\'';
    for (const char c : name) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + '\'';
}

// Copies the extended attributes of one open file to another: the user's own (user.*) and so
// the ACLs (system.posix_acl_access), and the system's labels where they may be set. One the
// new file cannot take does not stop the write: the file's content is what the user asked for.
// A user's attribute or an ACL that is lost is said, the system's labels are its own to give.
void copyAttributes(int from, int to, const std::string& name,
                    const std::function<void(std::string)>& warn) {
    std::vector<char> names;
    for (;;) {
        const ssize_t size = ::flistxattr(from, nullptr, 0);
        if (size <= 0) {
            return; // none, or a file system without them
        }
        names.resize(static_cast<std::size_t>(size));
        const ssize_t listed = ::flistxattr(from, names.data(), names.size());
        if (listed >= 0) {
            names.resize(static_cast<std::size_t>(listed));
            break;
        }
        if (errno != ERANGE) {
            return;
        }
    }
    std::vector<char> value;
    for (std::size_t at = 0; at < names.size();) {
        const std::string attribute(names.data() + at);
        at += attribute.size() + 1;
        ssize_t size = -1;
        for (int attempt = 0; attempt < 4; ++attempt) {
            size = ::fgetxattr(from, attribute.c_str(), nullptr, 0);
            if (size < 0) {
                break;
            }
            value.resize(static_cast<std::size_t>(size));
            size = ::fgetxattr(from, attribute.c_str(), value.data(), value.size());
            if (size >= 0 || errno != ERANGE) {
                break;
            }
        }
        if (size >= 0 && ::fsetxattr(to, attribute.c_str(), value.data(),
                                     static_cast<std::size_t>(size), 0) == 0) {
            continue;
        }
        const int code = errno;
        if (attribute.starts_with("security.") || attribute.starts_with("trusted.")) {
            continue;
        }
        warn(name + ": warning: its extended attribute " + attribute + " could not be kept (" +
             std::strerror(code) + ")");
    }
}

// Which file a backup or an append note was made for, kept on it, so that a later run through
// another hard link of that file finds it too (where the file system keeps user attributes).
constexpr const char* leftoverOwner = "user.talvane.leftover-of";

std::string identityOf(int fd) {
    const std::optional<FileStamp> stamp = FileStamp::ofDescriptor(fd);
    if (!stamp) {
        return {};
    }
    return std::to_string(stamp->device) + ":" + std::to_string(stamp->inode);
}

// Whether a leftover is still some running program's: a run still writing holds a lock on its
// own, a leftover has no one to hold it. Its owner, if it names one, comes back in `owner`.
bool isLive(const char* path, std::string& owner) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return true; // not ours to judge
    }
    const bool live = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    std::array<char, 64> value{};
    const ssize_t size = ::fgetxattr(fd, leftoverOwner, value.data(), value.size());
    owner = size > 0 ? std::string(value.data(), static_cast<std::size_t>(size)) : std::string();
    ::close(fd);
    return live;
}

// The files in `real`'s folder whose names are a temporary file's of `mark`: those of `real`
// alone, or with `everyName` those of any file. Read from the folder, not globbed, so that a name
// with * or [ in it means itself.
std::vector<std::string> temporariesBeside(const std::string& real, std::string_view mark,
                                           bool everyName) {
    std::string own = temporaryPattern(real, mark);
    own.resize(own.size() - 6);
    const std::string folder = folderOf(real);
    const std::string ownName = own.substr(folder.size() + 1);
    const std::string stem(mark.substr(0, mark.size() - 6));
    std::vector<std::string> found;
    std::error_code error;
    for (std::filesystem::directory_iterator entries(folder, error), end; !error && entries != end;
         entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        const bool temporary = name.starts_with('.') && name.size() > stem.size() + 6 &&
                               name.compare(name.size() - 6 - stem.size(), stem.size(), stem) == 0;
        const bool own = name.size() == ownName.size() + 6 && name.starts_with(ownName);
        if (temporary && (everyName || own)) {
            found.push_back(folder + "/" + name);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

struct Leftover {
    std::string path;
    bool appendNote = false; // else a backup of the whole old content
};

// Files that only a run stopped without warning (SIGKILL, a power cut) leaves beside the target:
// partial files are pointed out; a backup (the content a file had before an update in place was
// cut short) or an append note (the size it had before lines were added in place) is returned,
// the first one found, for the run to refuse the file.
std::optional<Leftover> findLeftovers(const std::string& name, const std::string& real,
                                      const std::string& own, const std::string& identity,
                                      const std::function<void(std::string)>& warn) {
    for (const std::string& partial : temporariesBeside(real, partialMark, false)) {
        std::string owner;
        if (own != partial && !isLive(partial.c_str(), owner)) {
            warn(name + ": warning: an earlier run was stopped while writing it and left " +
                 partial + ", which may be removed");
        }
    }

    for (const auto mark : {backupMark, appendMark}) {
        std::string owner;
        for (const std::string& path : temporariesBeside(real, mark, false)) {
            if (!isLive(path.c_str(), owner)) {
                return Leftover{path, mark == appendMark};
            }
        }
        // One made through another hard link of the file, in this folder, says whose it is.
        for (const std::string& path : temporariesBeside(real, mark, true)) {
            if (!isLive(path.c_str(), owner) && !identity.empty() && owner == identity) {
                return Leftover{path, mark == appendMark};
            }
        }
    }
    return std::nullopt;
}

} // namespace

OutputFile::OutputFile(std::string name, Mode mode, WhenLocked whenLocked)
    : m_name(std::move(name)), m_mode(mode), m_whenLocked(whenLocked) {
    for (int attempt = 0; attempt < lockAttempts; ++attempt) {
        const Opened opened = open();
        if (opened == Opened::Ready && m_way != Way::Straight) {
            refuseLeftoverBackup();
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

bool OutputFile::refuseLeftoverBackup() {
    const auto leftover = findLeftovers(m_name, m_real, m_staging, identityOf(m_target),
                                        [this](std::string text) { warn(std::move(text)); });
    if (!leftover) {
        return true;
    }
    const std::string l = shellQuoted(leftover->path);
    const std::string file = shellQuoted(m_real);
    if (!leftover->appendNote) {
        // cp rather than mv: the content goes back into the file itself, so that every hard
        // link of it and its owner, mode and attributes stay as they are.
        return fail("an earlier run was stopped while updating it in place, so it may be cut "
                    "off; its content from before that run is kept in " +
                        leftover->path + ". To put that back: cp " + l + " " + file + " && rm " +
                        l +
                        " (cp, not mv, keeps every name of the file). If it holds what it "
                        "should, drop the backup instead: rm " +
                        l,
                    0);
    }
    // Lines added in place only ever follow the old content: cutting the file back to its old
    // size puts back exactly what it held.
    std::ifstream note(leftover->path);
    long long size = -1;
    note >> size;
    if (size < 0) {
        return fail("an earlier run was stopped while adding lines to it in place, so it may end "
                    "in part of them, and the note of its size before, " +
                        leftover->path +
                        ", cannot be read. If it holds what it should, drop the note: rm " + l,
                    0);
    }
    const std::string n = std::to_string(size);
    const std::string cut = m_appendOnly ? "chattr -a " + file + " && truncate -s " + n + " " +
                                               file + " && chattr +a " + file
                                         : "truncate -s " + n + " " + file;
    return fail("an earlier run was stopped while adding lines to it in place, so it may end in "
                "part of them; before that run it held " +
                    n + " bytes, as " + leftover->path + " notes. To cut it back to those: " + cut +
                    " && rm " + l + ". If it holds what it should, drop the note instead: rm " + l,
                0);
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

void OutputFile::warn(std::string text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    m_warnings.push_back(std::move(text));
}

bool OutputFile::watchForChanges() {
    if (!ok() || m_way == Way::Straight) {
        return ok();
    }
    Watched watched;
    if (m_target >= 0) {
        watched.stamp = FileStamp::ofDescriptor(m_target);
        if (!watched.stamp) {
            return fail("cannot be read", errno);
        }
    }
    m_watched = watched;
    return true;
}

bool OutputFile::unchangedSinceWatched() {
    if (!m_watched) {
        return true;
    }
    const Watched& w = *m_watched;
    bool unchanged = false;
    if (!w.stamp) {
        // Nothing was there to read: nothing may have been put there since.
        struct stat named {};
        unchanged = ::lstat(m_real.c_str(), &named) != 0 && errno == ENOENT;
    } else {
        char past = 0;
        // Its size, times and name as they were, and nothing past the end that was read: a
        // writer that does not take the lock appends without changing the time it had at once.
        const auto stillNamed = [&] {
            const std::optional<FileStamp> named = FileStamp::ofPath(m_real);
            return named && named->sameFile(*w.stamp);
        };
        unchanged = FileStamp::ofDescriptor(m_target) == w.stamp && stillNamed() &&
                    (!m_readable || ::pread(m_target, &past, 1, w.stamp->size) == 0);
    }
    if (!unchanged) {
        m_changedMeanwhile = true;
        return fail("changed since it was read; nothing was written", 0);
    }
    return true;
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
    if (!S_ISREG(target.st_mode)) {
        return openStraight(real, target.st_mode);
    }
    if (!openRegular(real, target.st_mode) || !lockTarget()) {
        return Opened::Failed;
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
    if (!prepareWay(real, locked) || (m_mode == Mode::Append && !startAppend())) {
        return Opened::Failed;
    }
    return ok() ? Opened::Ready : Opened::Failed;
}

OutputFile::Opened OutputFile::openStraight(const std::string& real, unsigned type) {
    m_way = Way::Straight;
    const int straightFlags = m_mode == Mode::Append ? O_APPEND : O_TRUNC;
    // A writer that must not wait for a lock does not wait for a pipe's reader either.
    const int waits = m_whenLocked == WhenLocked::Refuse ? O_NONBLOCK : 0;
    m_target = ::open(real.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | straightFlags | waits);
    if (m_target < 0 && errno == ENXIO && S_ISFIFO(type)) {
        fail("is not a regular file but a pipe that no program reads", 0);
        return Opened::Failed;
    }
    if (m_target < 0) {
        fail("cannot be written", errno);
        return Opened::Failed;
    }
    m_writer.attach(m_target);
    return Opened::Ready;
}

bool OutputFile::openRegular(const std::string& real, unsigned mode) {
    // Opening for writing tells a read-only file the way a shell's >> does; a file that grants
    // writing to no one is refused to root too, since marking it so is how a user protects it.
    if ((mode & 0222) == 0) {
        return fail("is read-only, so the lines cannot be written to it", EACCES);
    }
    m_target = ::open(real.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    m_readable = m_target >= 0;
    if (m_target < 0) {
        m_target = ::open(real.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    }
    if (m_target < 0 && errno == EPERM) {
        // An append-only file can only be opened for appending, as a shell's >> does.
        m_target = ::open(real.c_str(), O_RDWR | O_APPEND | O_NOCTTY | O_CLOEXEC);
        m_readable = m_target >= 0;
        if (m_target < 0) {
            m_target = ::open(real.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
        }
        m_appendOnly = m_target >= 0 && isAppendOnly(m_target);
        if (m_target >= 0 && !m_appendOnly) {
            closeQuietly(m_target);
        }
        errno = EPERM;
    }
    if (m_target < 0) {
        const int code = errno;
        return fail(isReadOnly(code) ? "is read-only, so the lines cannot be written to it"
                                     : "cannot be opened",
                    code);
    }
    if (m_appendOnly && m_mode == Mode::Replace) {
        return fail("is append-only (chattr +a), so it can only be added to, not replaced", 0);
    }
    return true;
}

bool OutputFile::lockTarget() {
    if (::flock(m_target, LOCK_EX | LOCK_NB) == 0) {
        return true;
    }
    if (errno == EWOULDBLOCK && m_whenLocked == WhenLocked::Refuse) {
        return fail("is being written by another program (it holds it locked); try again once "
                    "that program has finished",
                    0);
    }
    if (!m_saidWaiting) {
        std::fprintf(stderr, "%s: waiting for another program to finish with it\n", m_name.c_str());
        m_saidWaiting = true;
    }
    while (::flock(m_target, LOCK_EX) != 0) {
        if (errno != EINTR) {
            return fail("cannot be locked", errno);
        }
    }
    return true;
}

bool OutputFile::prepareWay(const std::string& real, const struct stat& locked) {
    // An append-only file cannot be renamed over: its new lines are added to it in place.
    m_way = locked.st_nlink > 1 || m_appendOnly ? Way::InPlace : Way::Rename;
    if (m_way == Way::Rename) {
        if (!createStaging(real, true, locked.st_mode & 07777, static_cast<long>(locked.st_uid),
                           static_cast<long>(locked.st_gid), m_target)) {
            return false;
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
        return fail("cannot be read", EACCES);
    }
    return m_way != Way::InPlace || createStaging(real, false, 0600, -1, -1);
}

bool OutputFile::startAppend() {
    char last = '\n';
    long long copied = 0;
    if (m_way == Way::Rename) {
        const CopyFailure failure = copyContent(m_target, m_stagingFd, 0, &copied, &last);
        if (failure != CopyFailure::None) {
            return fail(failure == CopyFailure::Reading ? "cannot be read" : "cannot be written",
                        errno);
        }
        ::lseek(m_stagingFd, copied, SEEK_SET); // the lines follow the copy
    } else if (m_originalSize > 0 && ::pread(m_target, &last, 1, m_originalSize - 1) != 1) {
        return fail("cannot be read", errno);
    }
    if (last == '\r') {
        m_lineEndAdded = "\n"; // the last line ended with a lone CR
    } else if (last != '\n') {
        m_lineEndAdded = "\r\n"; // the new lines start on a line of their own
    }
    write(m_lineEndAdded);
    return true;
}

bool OutputFile::createStaging(const std::string& real, bool asTarget, unsigned mode, long uid,
                               long gid, int attributesFrom) {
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
        // Attributes after the owner, which clears some (file capabilities), and before the
        // mode, so that the file keeps its own mode whatever an ACL's mask sets.
        if (attributesFrom >= 0) {
            copyAttributes(attributesFrom, m_stagingFd, m_name,
                           [this](std::string text) { warn(std::move(text)); });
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
    if (m_way == Way::InPlace) {
        // Overwriting in place needs the old content at hand to put back; adding in place, the
        // old size. Either stays beside the file if the run is killed meanwhile, for the next
        // run to find and refuse the file until the user has looked at it.
        std::string pattern =
            temporaryPattern(m_real, m_mode == Mode::Replace ? backupMark : appendMark);
        m_backupFd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (m_backupFd < 0) {
            return fail("cannot be written: no new file can be made in its folder " +
                            folderOf(m_real),
                        errno);
        }
        m_backup = pattern;
        m_backupSlot = registerTemporary(m_backup);
        ::flock(m_backupFd, LOCK_EX);
        const std::string owner = identityOf(m_target);
        ::fsetxattr(m_backupFd, leftoverOwner, owner.data(), owner.size(), 0);
        const std::string size = std::to_string(m_originalSize) + "\n";
        const bool kept = m_mode == Mode::Replace
                              ? copyContent(m_target, m_backupFd, 0) == CopyFailure::None
                              : writeAllAt(m_backupFd, size.data(), size.size(), 0);
        if (!kept || ::fsync(m_backupFd) != 0) {
            return fail("cannot be written: its old content cannot be kept aside meanwhile", errno);
        }
    }
    pauseForTest("finish");
    return true;
}

bool OutputFile::commit(bool undoable) {
    if (!ok()) {
        return false;
    }
    if (m_way == Way::Rename) {
        pauseForTest("commit");
        if (!unchangedSinceWatched()) {
            return false;
        }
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

bool OutputFile::writeWhole(std::string_view content) {
    return write(content) && finish() && commit();
}

bool OutputFile::commitInPlace() {
    if (!unchangedSinceWatched()) {
        return false;
    }
    // Once the file is half overwritten, a signal must not end the program until it is whole
    // again, new or old: the old content kept aside would be removed with the other temporary
    // files. Held here for every caller, a window as well as the command line.
    SignalsHeld held;
    return overwriteInPlace();
}

bool OutputFile::overwriteInPlace() {
    const long long start = m_mode == Mode::Append ? m_originalSize : 0;
    long long copied = 0;
    // On an append-only file the kernel appends every write, whatever its offset; the lock
    // keeps other runs from adding meanwhile, so the end is where the copy is meant to go.
    const bool copiedAll =
        copyContent(m_stagingFd, m_target, start, &copied, nullptr, true) == CopyFailure::None;
    if (copiedAll && (m_mode == Mode::Append || ::ftruncate(m_target, copied) == 0) &&
        ::fsync(m_target) == 0) {
        return true;
    }
    const int code = errno;
    if (m_appendOnly) {
        struct stat now {};
        if (::fstat(m_target, &now) == 0 && now.st_size > m_originalSize) {
            // The note of its old size stays, so that the next run refuses the file and says
            // how to cut it back, as after a run killed here.
            const std::string note = m_backup;
            unregisterTemporary(m_backupSlot);
            m_backupSlot = -1;
            m_backup.clear();
            return fail("cannot be written, and being append-only it cannot be cut back: after "
                        "its first " +
                            std::to_string(m_originalSize) +
                            " bytes it holds only part of the new lines (its old size is noted "
                            "in " +
                            note + ")",
                        code);
        }
        return fail("cannot be written", code);
    }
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
