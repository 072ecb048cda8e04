#pragma once

#include "talvane/line_reader.h"
#include "talvane/resource_record.h"

#include <cstdint>
#include <istream>

namespace talvane {

// Whether the reader gives this line: a resource line, or a last line cut off within its head.
bool givesResourceLine(const FileLine& line);

// The reading of a line the reader gives, as the reader gives it.
ResourceLineReading readGivenLine(const FileLine& line,
                                  std::size_t maxLineBytes = LineReader::defaultMaxLineBytes);

// Streams the resource lines of a file: every line that starts with "Resources", read, and a
// last line cut off within that word, with its one finding. Other lines are records of the
// game's file that this tool does not write: counted and passed over.
class ResourceReader {
public:
    explicit ResourceReader(std::istream& in,
                            std::size_t maxLineBytes = LineReader::defaultMaxLineBytes);

    // Reads up to the next resource line; false when none is left or the input failed.
    bool next();

    // The last resource line and its reading; valid until the next call.
    const FileLine& line() const { return m_line; }
    const ResourceLineReading& reading() const { return m_reading; }

    std::uint64_t linesRead() const { return m_line.number; }
    std::uint64_t otherLines() const { return m_otherLines; }
    std::size_t maxLineBytes() const { return m_maxLineBytes; }
    bool failed() const { return m_lines.failed(); }

private:
    LineReader m_lines;
    std::size_t m_maxLineBytes;
    FileLine m_line;
    ResourceLineReading m_reading;
    std::uint64_t m_otherLines = 0;
};

} // namespace talvane
