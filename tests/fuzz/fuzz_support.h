#pragma once

// What the reading targets share: a failed expectation aborts, so libFuzzer keeps the input;
// the lines a file holds, split the plain way, to hold the reader's answers against; a file in
// memory that the code under test opens and reads as it would a user's file.
#include "talvane/line_reader.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace talvane::fuzz {

inline void expect(bool condition) {
    if (!condition) {
        std::abort();
    }
}

struct PlainLine {
    std::string_view text; // without its line end
    LineEnd end;
};

// Every LF ends a line, a CR right before it belongs to the line end, and bytes after the last
// LF are one more line without an end.
inline std::vector<PlainLine> plainLines(std::string_view data) {
    std::vector<PlainLine> lines;
    while (!data.empty()) {
        const auto lf = data.find('\n');
        if (lf == data.npos) {
            lines.push_back({data, LineEnd::None});
            break;
        }
        const bool cr = lf > 0 && data[lf - 1] == '\r';
        lines.push_back({data.substr(0, cr ? lf - 1 : lf), cr ? LineEnd::CrLf : LineEnd::Lf});
        data.remove_prefix(lf + 1);
    }
    return lines;
}

// The bytes as a file of their own, at the start, with no disk under it.
class MemoryFile {
public:
    explicit MemoryFile(std::string_view data) : m_fd(::memfd_create("fuzz", MFD_CLOEXEC)) {
        expect(m_fd >= 0);
        while (!data.empty()) {
            const ssize_t put = ::write(m_fd, data.data(), data.size());
            expect(put > 0);
            data.remove_prefix(static_cast<std::size_t>(put));
        }
        expect(::lseek(m_fd, 0, SEEK_SET) == 0);
    }
    ~MemoryFile() { ::close(m_fd); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    int fd() const { return m_fd; }
    // A path that opens the same file afresh.
    std::string path() const { return "/proc/self/fd/" + std::to_string(m_fd); }

private:
    int m_fd;
};

} // namespace talvane::fuzz
