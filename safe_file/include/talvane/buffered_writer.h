#pragma once

#include <string_view>
#include <vector>

namespace talvane {

// Buffers writes to a file descriptor and hands them to write(2) in large blocks, keeping the
// reason of the first failure. Failures surface at the first write(2) that fails, not at close.
class BufferedWriter {
public:
    explicit BufferedWriter(int fd = -1) : m_fd(fd) {}
    BufferedWriter(const BufferedWriter&) = delete;
    BufferedWriter& operator=(const BufferedWriter&) = delete;

    void attach(int fd) { m_fd = fd; }
    bool write(std::string_view text);
    bool flush();
    bool failed() const { return m_errno != 0; }
    // The errno of the first failure, 0 if none.
    int error() const { return m_errno; }

private:
    bool writeOut(const char* data, std::size_t size);

    int m_fd;
    std::vector<char> m_buffer = std::vector<char>(1 << 16);
    std::size_t m_used = 0;
    int m_errno = 0;
};

// Writes all of [data, data + size) at offset into fd; false with errno set if it cannot.
bool writeAllAt(int fd, const char* data, std::size_t size, long long offset);

} // namespace talvane
