#pragma once

#include "talvane/resource_format.h"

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

private:
    std::string m_buffer;
    std::size_t m_headSize = 0;
    std::string m_tail;
};

} // namespace talvane
