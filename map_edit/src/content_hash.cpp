#include "talvane/content_hash.h"

#include <algorithm>
#include <cstring>

namespace talvane {

namespace {

constexpr std::uint64_t k1 = 0x87c37b91114253d5ULL;
constexpr std::uint64_t k2 = 0x4cf5ad432745937fULL;

std::uint64_t rotl(std::uint64_t x, int r) {
    return (x << r) | (x >> (64 - r));
}

std::uint64_t loadWord(const unsigned char* p) {
    std::uint64_t w = 0;
    std::memcpy(&w, p, sizeof w);
    return w;
}

} // namespace

// Eight bytes at a time, so that hashing a large map costs little beside reading it.
void ContentHash::mix(std::uint64_t word) {
    m_state ^= rotl(word * k1, 31) * k2;
    m_state = rotl(m_state, 27) * 5 + 0x52dce729;
}

void ContentHash::add(std::string_view bytes) {
    if (bytes.empty()) {
        return; // an empty view may have no data at all, which memcpy must not be given
    }
    auto data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t left = bytes.size();
    m_size += left;
    if (m_pendingSize > 0) {
        const std::size_t take = std::min(left, 8 - m_pendingSize);
        std::memcpy(m_pending + m_pendingSize, data, take);
        m_pendingSize += take;
        data += take;
        left -= take;
        if (m_pendingSize < 8) {
            return;
        }
        mix(loadWord(m_pending));
        m_pendingSize = 0;
    }
    for (; left >= 8; data += 8, left -= 8) {
        mix(loadWord(data));
    }
    std::memcpy(m_pending, data, left);
    m_pendingSize = left;
}

std::uint64_t ContentHash::value() const {
    std::uint64_t h = m_state;
    if (m_pendingSize > 0) {
        unsigned char last[8] = {};
        std::memcpy(last, m_pending, m_pendingSize);
        h ^= rotl(loadWord(last) * k1, 31) * k2;
    }
    // The length too, so that trailing NULs are not lost in the padding; then a final mix.
    h ^= m_size;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

std::uint64_t ContentHash::of(std::string_view bytes) {
    ContentHash hash;
    hash.add(bytes);
    return hash.value();
}

} // namespace talvane
