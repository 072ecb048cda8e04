#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string_view>
#include <vector>

namespace talvane {

// How a line of a file ended. Only the last line of a file can end with None.
enum class LineEnd { CrLf, Lf, None };

struct FileLine {
    std::uint64_t number = 0; // from 1
    // The line without its line end; valid until the next read. Holds only the first bytes of a
    // line longer than the reader keeps.
    std::string_view text;
    // The whole length without the line end, also of a line longer than the reader keeps.
    std::uint64_t length = 0;
    LineEnd end = LineEnd::CrLf;
    // Where the line begins in the input, in bytes: to find it again without keeping it.
    std::uint64_t offset = 0;

    bool complete() const { return text.size() == length; }
};

// Splits a stream into lines in bounded memory: a buffer of at most maxLineBytes plus one block,
// whatever the size of the file. A CR is part of the line end only right before the LF.
class LineReader {
public:
    // No generated line comes near this: a command line argument holds at most 128 KiB.
    static constexpr std::size_t defaultMaxLineBytes = 1 << 20;

    explicit LineReader(std::istream& in, std::size_t maxLineBytes = defaultMaxLineBytes);

    // Reads the next line; false at the end of the input or when the input fails.
    bool next(FileLine& line);
    // The input stopped with a read error rather than at its end.
    bool failed() const { return m_failed; }

private:
    bool fill();

    std::istream& m_in;
    std::size_t m_maxLineBytes;
    std::vector<char> m_buffer;
    std::size_t m_begin = 0; // first byte not yet handed out
    std::size_t m_end = 0;   // end of the bytes read
    std::uint64_t m_number = 0;
    std::uint64_t m_offset = 0; // of the next line
    bool m_eof = false;
    bool m_failed = false;
};

} // namespace talvane
