#include "talvane/resource_reader.h"

namespace talvane {

ResourceReader::ResourceReader(std::istream& in, std::size_t maxLineBytes)
    : m_lines(in, maxLineBytes), m_maxLineBytes(maxLineBytes) {}

bool ResourceReader::next() {
    FileLine line;
    while (m_lines.next(line)) {
        m_line = line;
        if (isCutOffHead(line)) {
            m_reading = {};
            m_reading.findings.emplace_back(CutOffLine{true});
            return true;
        }
        if (!isResourceLine(line.text)) {
            ++m_otherLines;
            continue;
        }
        if (line.complete()) {
            m_reading = readResourceLine(line.text, line.end);
        } else {
            // Only the beginning is at hand: too little to judge the fields by.
            m_reading = {};
            m_reading.findings.emplace_back(OverlongLine{line.length, m_maxLineBytes});
        }
        return true;
    }
    return false;
}

} // namespace talvane
