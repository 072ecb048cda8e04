/*
 * Gathers small writes in a 64 KiB buffer and sends them on when the next text does not fit or
 * flush() is called. After a failure, write() and flush() refuse at once. No destructor flushes,
 * so the owner must end with flush() or lose the tail.
 */
#include "talvane/buffered_writer.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace talvane {

bool BufferedWriter::write(std::string_view text) {
    if (failed()) {
        return false;
    }
    // With 65000 bytes used, 536 are free: a text of 536 still fits, one of 537 flushes first.
    if (text.size() > m_buffer.size() - m_used) {
        if (!flush()) {
            return false;
        }
        if (text.size() >= m_buffer.size()) {
            return writeOut(text.data(), text.size());
        }
    }
    std::memcpy(m_buffer.data() + m_used, text.data(), text.size());
    m_used += text.size();
    return true;
}

bool BufferedWriter::flush() {
    if (failed()) {
        return false;
    }
    const std::size_t size = m_used;
    m_used = 0;
    return writeOut(m_buffer.data(), size);
}

bool BufferedWriter::writeOut(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A zero return sets no errno and would loop forever here.
        if (n <= 0) {
            m_errno = n < 0 ? errno : EIO;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool writeAllAt(int fd, const char* data, std::size_t size, long long offset) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, offset);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // Callers report errno, which a zero return leaves stale.
            if (n == 0) {
                errno = EIO;
            }
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

} // namespace talvane
