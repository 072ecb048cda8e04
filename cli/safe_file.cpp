/*
 * Builds the new content in a temporary file beside the target and renames it into place on
 * commit. The first failure is kept in m_error, after which write and commit do nothing, so a
 * caller may check once at the end. The temporary path is also held in a global table that the
 * signal handler reads, and it leaves that table on commit or destruction.
 */
#include "safe_file.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvane::cli {

namespace {

// The temporary files being written, for the signal handler: plain buffers, since a handler
// may only call async-signal-safe functions.
constexpr std::size_t maxPending = 2;
std::array<std::array<char, 4096>, maxPending> pendingPaths{};
std::array<std::atomic<bool>, maxPending> pendingUsed{};

// Returns the slot taken, or -1 when none is free or the path with its closing zero does not fit;
// the handler then does not know that file.
int remember(const std::string& path) {
    for (std::size_t i = 0; i < maxPending; ++i) {
        if (!pendingUsed[i].load() && path.size() < pendingPaths[i].size()) {
            std::memcpy(pendingPaths[i].data(), path.c_str(), path.size() + 1);
            // Set only after the copy, so the handler never reads a half-written path.
            pendingUsed[i].store(true);
            return static_cast<int>(i);
        }
    }
    return -1;
}

void forget(const std::string& path) {
    for (std::size_t i = 0; i < maxPending; ++i) {
        if (pendingUsed[i].load() && path == pendingPaths[i].data()) {
            pendingUsed[i].store(false);
        }
    }
}

extern "C" void onInterrupt(int signal) {
    for (std::size_t i = 0; i < maxPending; ++i) {
        if (pendingUsed[i].load()) {
            ::unlink(pendingPaths[i].data());
        }
    }
    // Restores the default action and raises the signal again, so that the process ends by that
    // signal and its parent can see so.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// "a/b.txt" gives "a", "/b.txt" gives "/" and "b.txt" gives ".". The temporary file goes there
// because rename cannot cross file systems.
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

void removeTemporaryFilesOnInterrupt() {
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        std::signal(s, onInterrupt);
    }
}

SafeFile::SafeFile(std::string target, Mode mode) : m_target(std::move(target)) {
    std::string pattern = folderOf(m_target) + "/.talvane-resgen-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        fail("cannot create a file in its folder");
        return;
    }
    // Set only once the file exists, so the destructor removes nothing this object did not create.
    m_temporary = pattern;
    remember(m_temporary);
    m_file = ::fdopen(fd, "wb");
    if (m_file == nullptr) {
        ::close(fd);
        fail("cannot write");
        return;
    }

    struct stat existing {};
    if (::stat(m_target.c_str(), &existing) == 0) {
        ::fchmod(fd, existing.st_mode & 07777); // the new file keeps the old one's permissions
    } else if (mode == Mode::Append) {
        fail("cannot be read");
        return;
    }
    // The old content is copied first, so the rename puts old and new lines in place together.
    if (mode == Mode::Append) {
        std::FILE* in = std::fopen(m_target.c_str(), "rb");
        if (in == nullptr) {
            fail("cannot be read");
            return;
        }
        std::array<char, 1 << 16> buffer{};
        // Starts as a line break so that an empty file gets none added.
        char last = '\n';
        std::size_t n = 0;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) {
            write({buffer.data(), n});
            last = buffer[n - 1];
        }
        const bool readFailed = std::ferror(in) != 0;
        std::fclose(in);
        if (readFailed) {
            fail("cannot be read");
            return;
        }
        if (last != '\n') {
            write("\r\n"); // the appended lines start on a line of their own
        }
    }
}

SafeFile::~SafeFile() {
    if (m_file != nullptr) {
        std::fclose(m_file);
    }
    if (!m_committed && !m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        forget(m_temporary);
    }
}

void SafeFile::fail(std::string_view what) {
    if (m_error.empty()) {
        // Read before the strings are built, since allocating may change errno.
        const int code = errno;
        m_error = m_target + ": " + std::string(what);
        if (code != 0) {
            m_error += " (" + std::string(std::strerror(code)) + ")";
        }
    }
}

void SafeFile::write(std::string_view text) {
    if (ok() && std::fwrite(text.data(), 1, text.size(), m_file) != text.size()) {
        fail("cannot write");
    }
}

// Ends the writing: the stream is closed here, so no write or second commit may follow a success.
bool SafeFile::commit() {
    if (!ok()) {
        return false;
    }
    errno = 0;
    // The data is forced to disk before the rename, so the target's name never points to content
    // still unwritten.
    const bool flushed = std::fflush(m_file) == 0 && ::fsync(::fileno(m_file)) == 0;
    const bool closed = std::fclose(m_file) == 0;
    // Cleared even after a failed close, or the destructor would close the stream twice.
    m_file = nullptr;
    if (!flushed || !closed) {
        fail("cannot write");
        return false;
    }
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        fail("cannot be replaced");
        return false;
    }
    forget(m_temporary);
    m_committed = true;
    return true;
}

} // namespace talvane::cli
