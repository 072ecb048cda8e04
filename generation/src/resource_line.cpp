/*
 * Builds the text of resource lines that differ only in their coordinates. The constructor writes
 * the shared head and tail once; render then puts three coordinates and the tail behind the head,
 * reusing one buffer from line to line.
 */
#include "talvane/resource_line.h"

#include "talvane/numbers.h"

namespace talvane {

LineFormatter::LineFormatter(const ResourceLine& common) {
    m_buffer = format::headOf(common.kind);
    m_buffer += ',';
    m_headSize = m_buffer.size();

    const bool regenerates = !common.regenerationRate.empty();
    m_tail = ',';
    m_tail += format::sphereShape;
    m_tail += ',';
    m_tail += common.distributionName;
    m_tail += format::distributionSuffix;
    m_tail += ',';
    appendNumberText(m_tail, common.perSphere);
    m_tail += ',';
    appendNumberText(m_tail, common.radius);
    m_tail += ',';
    appendNumberText(m_tail, common.radius + common.radius);
    m_tail += ",0,0,";
    m_tail += regenerates ? format::regeneratingFlag : format::notRegeneratingFlag;
    m_tail += ',';
    m_tail += regenerates ? std::string_view(common.regenerationRate) : format::noRate;
    m_tail += "\r\n";
    m_tailSize = m_tail.size();
    // Zeros pad the tail to a whole number of tailBlock characters, rounding up; m_tailSize keeps
    // the length of the real text, so the padding never counts as part of a line.
    m_tail.resize((m_tailSize + tailBlock - 1) / tailBlock * tailBlock, '\0');
}

void LineFormatter::reserveCoordinates(std::size_t room) {
    const std::size_t size = m_headSize + room + m_tail.size();
    if (m_buffer.size() < size) {
        m_buffer.resize(size);
    }
}

namespace {

// Coordinates are a few characters long: a plain loop beats a call to memcpy.
char* put(char* out, std::string_view text) {
    for (const char c : text) {
        *out++ = c;
    }
    return out;
}

} // namespace

std::string_view LineFormatter::render(std::string_view x, std::string_view y, std::string_view z) {
    const std::size_t size = m_headSize + x.size() + y.size() + z.size() + 2 + m_tailSize;
    // The buffer only grows, so a shorter line leaves old characters behind its end; the returned
    // view stops at size. That view holds until the next render or a resize of the buffer.
    if (m_buffer.size() < size) {
        m_buffer.resize(size);
    }
    char* const begin = m_buffer.data();
    char* out = begin + m_headSize;
    out = put(out, x);
    *out++ = ',';
    out = put(out, y);
    *out++ = ',';
    out = put(out, z);
    m_tail.copy(out, m_tailSize);
    return {begin, size};
}

std::string renderLine(const ResourceLine& line) {
    // The copy is made before the temporary formatter, which owns the viewed buffer, is destroyed.
    return std::string(LineFormatter(line).render(line.x, line.y, line.z));
}

} // namespace talvane
