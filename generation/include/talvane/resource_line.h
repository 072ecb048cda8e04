#pragma once

#include "talvane/resource_format.h"

#include <cstring>
#include <string>
#include <string_view>

namespace talvane {

// One line of the game's resource file: thirteen comma-separated fields ending in CR LF. The
// coordinates arrive as finished texts; the text fields pass through exactly as typed.
struct ResourceLine {
    ResourceKind kind = ResourceKind::Asteroid;
    std::string x;
    std::string y;
    std::string z;
    std::string distributionName;
    double perSphere = 0.0;
    double radius = 0.0;
    std::string regenerationRate;
};

std::string renderLine(const ResourceLine& line);

// Renders the lines of one request. Only the coordinates change from line to line, so the head
// and the tail (everything after the coordinates) are rendered once, up front.
class LineFormatter {
public:
    // Takes everything but the coordinates from the line.
    explicit LineFormatter(const ResourceLine& common);

    // The whole line, CR LF included; valid until the next call.
    std::string_view render(std::string_view x, std::string_view y, std::string_view z);

    // Makes room for coordinates of up to `room` characters in all, commas included, for
    // renderWith.
    void reserveCoordinates(std::size_t room);

    // The whole line, as render gives it, with the coordinates written in place by
    // write(char* out), which returns their end; at most the room reserved.
    template <class Write> std::string_view renderWith(Write write) {
        char* const begin = m_buffer.data();
        char* const end = write(begin + m_headSize);
        // The tail is stored padded to whole blocks, with room behind every line for the
        // padding: fixed-size copies, which the compiler does inline.
        for (std::size_t i = 0; i < m_tail.size(); i += tailBlock) {
            std::memcpy(end + i, m_tail.data() + i, tailBlock);
        }
        return {begin, static_cast<std::size_t>(end - begin) + m_tailSize};
    }

private:
    static constexpr std::size_t tailBlock = 16;
    std::string m_buffer;
    std::size_t m_headSize = 0;
    std::string m_tail;         // padded with NULs to whole blocks
    std::size_t m_tailSize = 0; // without the padding
};

} // namespace talvane
