/*
 * Checks how LineReader cuts a stream into lines: the text up to a limit, the full length, the
 * kind of line end, and the number and offset of each line. readAll drains a reader and checks the
 * numbering as it goes, for a table of small inputs and for a large generated one. The last test
 * tells a failed read from the end of the input.
 */
#include "talvane/line_reader.h"

#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using talvane::FileLine;
using talvane::LineEnd;
using talvane::LineReader;

struct Got {
    std::string text;
    // Counts the whole line without its end, so it can exceed the text: abcdefgh with a limit of 4
    // gives abcd and 8.
    std::uint64_t length;
    LineEnd end;
    bool operator==(const Got&) const = default;
};

std::vector<Got> readAll(const std::string& bytes, std::size_t limit) {
    std::istringstream in(bytes);
    LineReader reader(in, limit);
    std::vector<Got> lines;
    FileLine line;
    std::uint64_t offset = 0; // where each line begins, overlong ones passed over whole
    while (reader.next(line)) {
        EXPECT_EQ(line.number, lines.size() + 1);
        EXPECT_EQ(line.offset, offset) << "line " << line.number;
        // Adds the full length, not that of the cut text. In LongLineCut the first line takes 8
        // bytes and 2 for its end, so the second begins at 10.
        offset += line.length + (line.end == LineEnd::CrLf ? 2 : line.end == LineEnd::Lf ? 1 : 0);
        // The text is copied out because the next call fills the same line again.
        lines.push_back({std::string(line.text), line.length, line.end});
    }
    EXPECT_FALSE(reader.failed());
    return lines;
}

struct SplitCase {
    const char* name;
    std::string bytes;
    std::size_t limit;
    std::vector<Got> expected;
};

class SplitLines : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitLines, GivesTextLengthAndEnd) {
    EXPECT_EQ(readAll(GetParam().bytes, GetParam().limit), GetParam().expected);
}

constexpr auto crlf = LineEnd::CrLf;
constexpr auto lf = LineEnd::Lf;
constexpr auto none = LineEnd::None;
constexpr std::size_t big = LineReader::defaultMaxLineBytes;

// A CR belongs to a line end only with an LF right after it. NulIsText passes its length, since a
// string made from a bare literal would stop at the zero byte.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitLines,
    ::testing::Values(
        SplitCase{"Empty", "", big, {}},
        SplitCase{"EveryEnd", "a\r\nb\nc", big, {{"a", 1, crlf}, {"b", 1, lf}, {"c", 1, none}}},
        SplitCase{"EmptyLines", "\r\n\n", big, {{"", 0, crlf}, {"", 0, lf}}},
        SplitCase{"CrAloneStaysInTheLine", "a\rb\r\n", big, {{"a\rb", 3, crlf}}},
        SplitCase{"CrAtTheVeryEndIsNoLineEnd", "a\r", big, {{"a\r", 2, none}}},
        SplitCase{"NulIsText", std::string("a\0b\n", 4), big, {{std::string("a\0b", 3), 3, lf}}},
        SplitCase{"LongLineCut", "abcdefgh\r\nxy\n", 4, {{"abcd", 8, crlf}, {"xy", 2, lf}}},
        SplitCase{"CutRightBeforeTheCr", "abcd\r\n", 4, {{"abcd", 4, crlf}}},
        SplitCase{"CutLastLine", "abcdefgh", 3, {{"abc", 8, none}}},
        SplitCase{"CutLineWithLf", "abcdefgh\n", 3, {{"abc", 8, lf}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines of every length up to a few times the limit, across many block boundaries, against a
// plain split of the same bytes.
TEST(LineReader, AgreesWithAPlainSplitAcrossBlocks) {
    for (const std::size_t limit : {std::size_t{7}, std::size_t{1000}, big}) {
        std::string bytes;
        std::vector<Got> expected;
        for (std::size_t i = 0; bytes.size() < 300'000; ++i) {
            // Sizes run from 0 to just under three times the limit, with the limit counted as 5000
            // at most. For a limit of 7 they are 0 to 20, the second line having 7919 % 21 = 2
            // letters.
            const std::size_t size = (i * 7919) % (3 * std::min(limit, std::size_t{5000}));
            // The letter changes from line to line, so bytes taken from a neighbouring line show
            // up.
            std::string text(size, static_cast<char>('a' + i % 26));
            const LineEnd end = i % 3 == 0 ? lf : crlf;
            bytes += text + (end == lf ? "\n" : "\r\n");
            expected.push_back({text.substr(0, limit), size, end});
        }
        EXPECT_EQ(readAll(bytes, limit), expected) << "limit " << limit;
    }
}

// A read error is not the end of the file.
class FailingBuffer final : public std::streambuf {
protected:
    // An istream's read functions catch what its buffer throws and set badbit, so the error shows
    // as a bad stream.
    int_type underflow() override { throw std::runtime_error("device gone"); }
};

TEST(LineReader, SaysWhenTheInputFails) {
    FailingBuffer buffer;
    std::istream in(&buffer);
    LineReader reader(in);
    FileLine line;
    // False alone could also mean the end of the input; failed() tells the two apart.
    EXPECT_FALSE(reader.next(line));
    EXPECT_TRUE(reader.failed());
}

} // namespace
