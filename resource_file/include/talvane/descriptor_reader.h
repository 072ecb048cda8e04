#pragma once

#include <cstddef>
#include <streambuf>
#include <string_view>
#include <vector>

namespace talvane {

// A stream buffer over an open descriptor that keeps the reason of a failed read, which an
// ifstream loses. The exception of a failed read is caught by the istream, which then reports
// badbit; error() tells why.
class DescriptorReader : public std::streambuf {
public:
    explicit DescriptorReader(int fd, std::size_t bufferBytes = std::size_t{1} << 16);

    int error() const { return m_error; }

protected:
    // Sees each block as it is read; false ends the stream there, as at the end of the file.
    virtual bool received(std::string_view /*block*/) { return true; }

    int_type underflow() override;

private:
    int m_fd;
    int m_error = 0;
    std::vector<char> m_buffer;
};

} // namespace talvane
