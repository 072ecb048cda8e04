#pragma once

#include <cstdint>
#include <string_view>

namespace talvane {

// A 64-bit hash of a file's content, fed in blocks of any size: the same bytes give the same
// value however they were cut. Tells whether a file still holds what was read, not a guard
// against someone who wants to fool it.
class ContentHash {
public:
    void add(std::string_view bytes);
    std::uint64_t value() const;
    std::uint64_t size() const { return m_size; }

    static std::uint64_t of(std::string_view bytes);

private:
    void mix(std::uint64_t word);

    std::uint64_t m_state = 0x9e3779b97f4a7c15ULL;
    std::uint64_t m_size = 0;
    unsigned char m_pending[8] = {};
    std::size_t m_pendingSize = 0;
};

} // namespace talvane
