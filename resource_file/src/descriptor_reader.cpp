/*
 * Feeds an input stream from a file descriptor, one read per refill, and shows each block to
 * received first; a refusal there ends the stream as if the input were over.
 */
#include "talvane/descriptor_reader.h"

#include <cerrno>
#include <cstring>
#include <ios>
#include <unistd.h>

namespace talvane {

DescriptorReader::DescriptorReader(int fd, std::size_t bufferBytes)
    : m_fd(fd), m_buffer(bufferBytes) {}

DescriptorReader::int_type DescriptorReader::underflow() {
    ssize_t got = 0;
    do {
        got = ::read(m_fd, m_buffer.data(), m_buffer.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        m_error = errno;
        // An istream catches this and sets badbit, so a failed read stays distinct from a plain
        // end.
        throw std::ios_base::failure(std::strerror(m_error));
    }
    if (got == 0 || !received({m_buffer.data(), static_cast<std::size_t>(got)})) {
        return traits_type::eof();
    }
    setg(m_buffer.data(), m_buffer.data(), m_buffer.data() + got);
    return traits_type::to_int_type(m_buffer[0]);
}

} // namespace talvane
