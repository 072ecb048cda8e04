/*
 * Picks the resource lines out of a stream and reads each into a record and findings;
 * ResourceReader only counts the others. readGivenLine does not ask whether a line is a resource
 * line: givesResourceLine must have accepted it first.
 */
#include "talvane/resource_reader.h"

namespace talvane {

bool givesResourceLine(const FileLine& line) {
    return isResourceLine(line.text) || isCutOffHead(line);
}

ResourceLineReading readGivenLine(const FileLine& line, std::size_t maxLineBytes) {
    ResourceLineReading reading;
    // Asked first, because a cut-off head is also complete and would otherwise be read as a whole
    // line.
    if (isCutOffHead(line)) {
        reading.findings.emplace_back(CutOffLine{true});
    } else if (line.complete()) {
        reading = readResourceLine(line.text, line.end);
    } else {
        // Only the beginning is at hand: too little to judge the fields by.
        reading.findings.emplace_back(OverlongLine{line.length, maxLineBytes});
    }
    return reading;
}

ResourceReader::ResourceReader(std::istream& in, std::size_t maxLineBytes)
    : m_lines(in, maxLineBytes), m_maxLineBytes(maxLineBytes) {}

bool ResourceReader::next() {
    FileLine line;
    while (m_lines.next(line)) {
        m_line = line;
        if (!givesResourceLine(line)) {
            ++m_otherLines;
            continue;
        }
        m_reading = readGivenLine(line, m_maxLineBytes);
        return true;
    }
    return false;
}

} // namespace talvane
