/*
 * Cuts a stream into numbered lines using one buffer of fixed size, however long a line is. next
 * searches the unread bytes between m_begin and m_end for LF and calls fill when there is none;
 * past the limit it keeps a line's beginning and only counts the rest. A returned text points into
 * the buffer, so the following call may overwrite it.
 */
#include "talvane/line_reader.h"

#include <algorithm>
#include <cstring>

namespace talvane {

namespace {

constexpr std::size_t blockBytes = 1 << 16;

} // namespace

LineReader::LineReader(std::istream& in, std::size_t maxLineBytes)
    : m_in(in), m_maxLineBytes(std::max<std::size_t>(maxLineBytes, 1)),
      m_buffer(m_maxLineBytes + blockBytes + 1) {}

// Moves the bytes not yet handed out to the front and reads up to one block after them.
bool LineReader::fill() {
    if (m_eof) {
        return false;
    }
    if (m_begin > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    const std::size_t room = std::min(blockBytes, m_buffer.size() - m_end);
    m_in.read(m_buffer.data() + m_end, static_cast<std::streamsize>(room));
    const auto got = static_cast<std::size_t>(m_in.gcount());
    m_end += got;
    // Bytes that arrived before the failure are still handed out; m_failed tells it from a plain
    // end.
    if (m_in.bad()) {
        m_failed = true;
        m_eof = true;
    } else if (got < room) {
        m_eof = true;
    }
    return got > 0;
}

bool LineReader::next(FileLine& line) {
    std::size_t scanned = m_begin;
    // Bytes of an overlong line passed over so far, and whether the last of them was a CR. While
    // any are, the buffer holds the line's first m_maxLineBytes bytes, then fresh ones.
    std::uint64_t dropped = 0;
    bool droppedCr = false;
    for (;;) {
        const char* data = m_buffer.data();
        if (const void* found = std::memchr(data + scanned, '\n', m_end - scanned)) {
            const auto newline = static_cast<std::size_t>(static_cast<const char*>(found) - data);
            const std::size_t fresh = m_begin + (dropped > 0 ? m_maxLineBytes : 0);
            // The CR may have been dropped with the tail, leaving the LF first among the fresh
            // bytes. With a limit of 4 and a block ending after "abcd\r", one byte is dropped; the
            // LF then follows "abcd", droppedCr gives CrLf, and the length is 1 + 4 - 1 = 4,
            // within the limit.
            const bool cr = newline > fresh ? data[newline - 1] == '\r' : dropped > 0 && droppedCr;
            const std::uint64_t length = dropped + (newline - m_begin) - (cr ? 1 : 0);
            const auto kept = static_cast<std::size_t>(
                std::min<std::uint64_t>({length, m_maxLineBytes, newline - m_begin}));
            line = {++m_number,
                    {data + m_begin, kept},
                    length,
                    cr ? LineEnd::CrLf : LineEnd::Lf,
                    m_offset};
            m_offset += length + (cr ? 2 : 1);
            m_begin = newline + 1;
            return true;
        }
        if (m_end - m_begin > m_maxLineBytes) {
            const std::size_t keep = m_begin + m_maxLineBytes;
            dropped += m_end - keep;
            droppedCr = data[m_end - 1] == '\r';
            m_end = keep;
        }
        // Kept relative to m_begin, because fill moves the bytes to the front; the search then
        // resumes at the new ones.
        const std::size_t offset = m_end - m_begin;
        if (!fill()) {
            break;
        }
        scanned = m_begin + offset;
    }
    if (m_begin == m_end && dropped == 0) {
        return false;
    }
    const std::size_t pending = m_end - m_begin;
    line = {++m_number,
            {m_buffer.data() + m_begin, std::min(pending, m_maxLineBytes)},
            dropped + pending,
            LineEnd::None,
            m_offset};
    m_offset += dropped + pending;
    m_begin = m_end;
    return true;
}

} // namespace talvane
