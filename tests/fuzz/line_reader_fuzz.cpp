// Any bytes, split by the line reader under several line limits, straight and with a line that
// runs past the reader's block: the lines are those of a plain split, cut to the limit, every
// length whole, numbered from 1; a stream that fails part way gives the lines of a prefix of
// the file and says it failed.
#include "fuzz_support.h"
#include "talvane/line_reader.h"

#include <algorithm>
#include <cstdint>
#include <ios>
#include <istream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>

namespace {

using namespace talvane;
using talvane::fuzz::expect;

// Hands out the bytes a few at a time and fails with an exception, as a read error does, once
// asked for any past failAt.
class FailingBuffer final : public std::streambuf {
public:
    FailingBuffer(std::string_view data, std::size_t failAt) : m_data(data), m_failAt(failAt) {}

protected:
    int_type underflow() override {
        if (m_next >= m_failAt) {
            throw std::ios_base::failure("read error");
        }
        if (m_next >= m_data.size()) {
            return traits_type::eof();
        }
        const std::size_t n = std::min<std::size_t>({3, m_data.size() - m_next, m_failAt - m_next});
        char* at = const_cast<char*>(m_data.data()) + m_next;
        setg(at, at, at + n);
        m_next += n;
        return traits_type::to_int_type(*at);
    }

private:
    std::string_view m_data;
    std::size_t m_failAt;
    std::size_t m_next = 0;
};

std::size_t endBytes(LineEnd end) {
    return end == LineEnd::CrLf ? 2 : end == LineEnd::Lf ? 1 : 0;
}

// Reads every line and holds each against the plain split of the bytes the reader saw, which
// are all of data unless the stream failed. Returns how many bytes the lines cover.
std::uint64_t readAll(std::istream& in, std::string_view data, std::size_t limit, bool mayFail) {
    LineReader reader(in, limit);
    const std::size_t kept = std::max<std::size_t>(limit, 1);
    struct Got {
        std::string text;
        std::uint64_t length;
        LineEnd end;
    };
    std::vector<Got> got;
    std::uint64_t covered = 0;
    FileLine line;
    while (reader.next(line)) {
        expect(line.number == got.size() + 1);
        expect(line.text.size() == std::min<std::uint64_t>(line.length, kept));
        expect(line.text.find('\n') == line.text.npos);
        got.push_back({std::string(line.text), line.length, line.end});
        covered += line.length + endBytes(line.end);
    }
    expect(!reader.next(line));
    expect(reader.failed() == mayFail);
    expect(covered <= data.size());
    if (!mayFail) {
        expect(covered == data.size());
    }
    const auto plain = talvane::fuzz::plainLines(data.substr(0, covered));
    expect(plain.size() == got.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        expect(got[i].length == plain[i].text.size());
        expect(got[i].end == plain[i].end);
        expect(got[i].text == plain[i].text.substr(0, kept));
    }
    return covered;
}

void readStraight(std::string_view data, std::size_t limit) {
    std::istringstream in{std::string(data)};
    readAll(in, data, limit, false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    for (const std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{7},
                                    std::size_t{64}, LineReader::defaultMaxLineBytes}) {
        readStraight(data, limit);
    }
    // A first line longer than the reader's block of 64 KiB, so that the bytes of the input
    // meet the block's end while the line is being passed over.
    const std::string stretched = std::string((1 << 16) - 16, 'x') + std::string(data);
    for (const std::size_t limit : {std::size_t{1}, std::size_t{64}, std::size_t{1} << 17}) {
        readStraight(stretched, limit);
    }
    if (size > 0) {
        for (const std::size_t failAt : {std::size_t{0}, size / 2, size - 1}) {
            FailingBuffer buffer(data, failAt);
            std::istream in(&buffer);
            readAll(in, data, 7, true);
        }
    }
    return 0;
}
