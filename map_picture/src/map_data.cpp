/*
 * Looks up what a loaded map doesn't keep in memory: the text of a line, and the words of a
 * finding. Findings are held as counts per line plus a sorted list of pairs, and a row number is
 * turned into a finding, or a line into its rows, by binary search. For text, MapLines::read goes
 * back to the source from the nearest known offset. Since that file may have changed meanwhile,
 * callers check the text against the stored hash bits, and give nullopt rather than words that
 * belong to another line.
 */
#include "talvane/map_data.h"

#include "talvane/finding_text.h"
#include "talvane/resource_record.h"
#include "talvane/sphere_pairs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace talvane {

namespace {

// A line shown beside its finding is cut here: enough to read, never a megabyte per row.
constexpr std::size_t shownLineBytes = 4096;
constexpr std::size_t blockBytes = 1 << 16;

// The bytes of the file a map was read from, as long as it is the file that was read.
class Source {
public:
    explicit Source(const MapLines& lines) : m_lines(lines) {
        // Without an identity there is no file to go back to, so the bytes must have been kept
        // whole in memory.
        if (!lines.identity) {
            m_failed = !lines.keptWhole;
            return;
        }
        // O_NONBLOCK keeps open from waiting should the path now name a pipe; the identity check
        // then refuses it, as it takes regular files only.
        m_fd = ::open(lines.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (m_fd < 0 || MapLines::identityOf(m_fd) != lines.identity) {
            m_failed = true;
        }
    }
    ~Source() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    // A copy would close the same descriptor a second time.
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    bool failed() const { return m_failed; }

    // Up to one block from at; empty at the end or on an error, which failed() then tells.
    std::string_view get(std::uint64_t at) {
        // A failure sticks: after one, later calls give nothing, so a caller may test failed()
        // once at its end.
        if (m_failed) {
            return {};
        }
        if (!m_lines.identity) {
            if (at >= m_lines.kept.size()) {
                return {};
            }
            return std::string_view(m_lines.kept).substr(static_cast<std::size_t>(at), blockBytes);
        }
        // The view returned points into m_block and is overwritten by the next call, so use a
        // block up before asking for another.
        m_block.resize(blockBytes);
        ssize_t got = -1;
        do {
            got = ::pread(m_fd, m_block.data(), m_block.size(), static_cast<off_t>(at));
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            m_failed = true;
            return {};
        }
        return {m_block.data(), static_cast<std::size_t>(got)};
    }

private:
    const MapLines& m_lines;
    int m_fd = -1;
    bool m_failed = false;
    std::string m_block;
};

} // namespace

void SphereDistributions::add(std::string_view name) {
    // The test for empty matters for a first name that is itself empty: it equals the fresh
    // m_last, though no index has been given yet.
    if (!m_of.empty() && name == m_last) {
        m_of.push_back(m_lastIndex); // a belt's spheres follow one another
        return;
    }
    std::string key(name.substr(0, longestName));
    if (name.size() > longestName) {
        key += "…";
    }
    std::uint16_t index = others;
    if (const auto known = m_index.find(key); known != m_index.end()) {
        index = known->second;
    } else if (m_names.size() < others) {
        index = static_cast<std::uint16_t>(m_names.size());
        m_index.emplace(key, index);
        // While there is room a new name takes the next index. Once there are as many names as
        // others, one shared entry is appended, which lands exactly at index others; further new
        // names find it there and add nothing.
        m_names.push_back(std::move(key));
    } else if (m_names.size() == others) {
        m_names.emplace_back(othersName);
    }
    m_of.push_back(index);
    // One byte beyond the cut is kept, so a long name isn't mistaken for the name of exactly
    // longestName bytes it begins with, which has a key of its own.
    m_last.assign(name.substr(0, longestName + 1));
    m_lastIndex = index;
}

// Drops what only add needs. Calling add afterwards would give names already in the table a second
// index.
void SphereDistributions::finish() {
    m_index = {};
    m_last = {};
}

std::optional<FileStamp> MapLines::identityOf(int fd) {
    std::optional<FileStamp> stamp = FileStamp::ofDescriptor(fd);
    return isRegular(stamp) ? stamp : std::nullopt;
}

std::optional<MapLine> MapLines::read(std::uint64_t line) const {
    if (line == 0) {
        return std::nullopt;
    }
    std::uint64_t at = 0;
    std::uint64_t atLine = 1;
    const auto start =
        std::upper_bound(starts.begin(), starts.end(), line,
                         [](std::uint64_t l, const std::pair<std::uint64_t, std::uint64_t>& s) {
                             return l < s.first;
                         });
    if (start != starts.begin()) {
        atLine = std::prev(start)->first;
        at = std::prev(start)->second;
    }
    Source source(*this);
    // Past the lines before it.
    while (atLine < line) {
        const std::string_view block = source.get(at);
        if (block.empty()) {
            return std::nullopt;
        }
        std::size_t past = 0;
        while (atLine < line) {
            const void* newline = std::memchr(block.data() + past, '\n', block.size() - past);
            if (!newline) {
                past = block.size();
                break;
            }
            past = static_cast<std::size_t>(static_cast<const char*>(newline) - block.data()) + 1;
            ++atLine;
        }
        // Moves to just behind the last newline counted, or to the block's end if more are needed;
        // the next block is read from there, so no newline is counted twice.
        at += past;
    }
    // Its text, as the reader keeps it, and how it ends.
    const std::size_t limit = LineReader::defaultMaxLineBytes;
    MapLine found;
    found.end = LineEnd::None;
    for (;;) {
        const std::string_view block = source.get(at);
        if (block.empty()) {
            break;
        }
        const std::size_t newline = block.find('\n');
        const std::string_view part = block.substr(0, newline);
        // Keeps up to limit + 1 bytes: the extra one tells a line of exactly limit bytes from a
        // longer one. The min keeps the unsigned subtraction from going below zero.
        found.text.append(part.substr(0, limit + 1 - std::min(limit + 1, found.text.size())));
        if (newline != std::string_view::npos) {
            found.end = LineEnd::Lf;
            break;
        }
        if (found.text.size() > limit) {
            break; // overlong: its length is kept
        }
        at += block.size();
    }
    // An empty block means the end or an error alike, so the text gathered counts only if the
    // source didn't fail.
    if (source.failed()) {
        return std::nullopt;
    }
    // A carriage return belongs to the line's end only before a newline; at the end of the file
    // without one it stays in the text.
    if (found.end == LineEnd::Lf && !found.text.empty() && found.text.back() == '\r') {
        found.text.pop_back();
        found.end = LineEnd::CrLf;
    }
    if (found.text.size() > limit) {
        found.text.resize(limit);
    }
    return found;
}

// Binary search, so overlong must be sorted by line. The full length has to come from here,
// because read cuts the text at the limit.
std::optional<std::uint64_t> MapLines::overlongLength(std::uint64_t line) const {
    const auto at = std::lower_bound(overlong.begin(), overlong.end(), line,
                                     [](const std::pair<std::uint64_t, std::uint64_t>& o,
                                        std::uint64_t l) { return o.first < l; });
    if (at == overlong.end() || at->first != line) {
        return std::nullopt;
    }
    return at->second;
}

// Packs a line into one byte: the count in the low four bits, four bits of the text's hash in the
// high ones. A count of 3 with check 0xA5 gives 0x53. Lines must be added in rising order, since a
// line's place in the vector is its number; lines passed over are filled in with count 0.
void MapFindings::OfLines::add(std::uint64_t line, std::uint32_t count, std::uint8_t check) {
    const auto push = [this](std::uint32_t c, std::uint8_t h) {
        // Notes how many findings come before each block, so that a row can be found without
        // adding up the counts from the first line.
        if (lines.size() % linesPerBlock == 0) {
            before.push_back(total);
        }
        // 15 is a mark, not a count: the real number goes into many, for a count of exactly 15
        // too, so countAt finds an entry whenever it sees the mark.
        if (c >= 15) {
            many.emplace_back(lines.size() + 1, c);
        }
        lines.push_back(static_cast<std::uint8_t>(std::min<std::uint32_t>(c, 15) | h << 4));
        total += c;
    };
    while (lines.size() + 1 < line) {
        push(0, 0);
    }
    push(count, check & 15);
}

std::uint32_t MapFindings::OfLines::countAt(std::size_t index) const {
    const std::uint32_t count = lines[index] & 15;
    if (count < 15) {
        return count;
    }
    return std::lower_bound(many.begin(), many.end(), std::pair(index + 1, std::uint32_t{0}))
        ->second;
}

// Tells whether the text may still be the line that was loaded. Four bits let a changed line pass
// by chance, which is why callers go on to compare the sphere or the number of findings. A text at
// the limit may have been cut, so its hash isn't compared.
bool MapFindings::OfLines::matches(std::uint64_t line, std::string_view text) const {
    return line > 0 && line <= lines.size() &&
           (text.size() >= LineReader::defaultMaxLineBytes ||
            lines[line - 1] >> 4 == (lineTextHash(text) & 15));
}

// The sum follows the order of the rows: the lines' own findings, the later pairs, then up to two
// notes. operator[] and rowsOf rely on the same order.
std::size_t MapFindings::size() const {
    return static_cast<std::size_t>(ofLines->total) + later.size() +
           (unlistedOverlaps > 0 ? 1 : 0) + (noResourceLine ? 1 : 0);
}

// The row must be below size(); this isn't checked, and a row beyond would come out as the last
// note.
MapFinding MapFindings::operator[](std::size_t row) const {
    const OfLines& of = *ofLines;
    MapFinding f;
    if (row < of.total) {
        // The last block that starts at or before the row. With block totals 0, 3, 3, 7, row 5
        // falls in the third block with rest 2; the empty second block is passed over.
        const auto block = std::upper_bound(of.before.begin(), of.before.end(), row) - 1;
        std::size_t i =
            static_cast<std::size_t>(block - of.before.begin()) * OfLines::linesPerBlock;
        std::uint64_t rest = row - *block;
        while (rest >= of.countAt(i)) {
            rest -= of.countAt(i);
            ++i;
        }
        f.line = i + 1;
        f.place = static_cast<std::uint32_t>(rest);
        // The note about unindexed spheres is counted as the last finding of its line.
        f.kind = f.line == of.unindexedLine && rest + 1 == of.countAt(i)
                     ? FindingKind::UnindexedNote
                     : FindingKind::OfLine;
        return f;
    }
    const std::size_t at = row - static_cast<std::size_t>(of.total);
    if (at < later.size()) {
        f.line = later[at].line;
        f.otherLine = later[at].otherLine;
        const auto overlap =
            std::lower_bound(overlaps.begin(), overlaps.end(), at,
                             [](const Overlap& o, std::uint64_t r) { return o.row < r; });
        // Pairs are repeats unless overlaps, sorted by row, has an entry for them. Its rows count
        // from the start of later, not from the first finding.
        if (overlap != overlaps.end() && overlap->row == at) {
            f.kind = FindingKind::Overlap;
            f.distance = overlap->distance;
            f.radiusSum = overlap->radiusSum;
        } else {
            f.kind = FindingKind::Repeat;
        }
        return f;
    }
    f.kind = at == later.size() && unlistedOverlaps > 0 ? FindingKind::UnlistedNote
                                                        : FindingKind::NoResourceNote;
    return f;
}

// The reverse of operator[]: a line's own findings, then the pairs in which it is the later line.
// The rows come out rising, so firstRowOf can take the front. A line that is only the other one of
// a pair isn't found here.
std::vector<std::size_t> MapFindings::rowsOf(std::uint64_t line) const {
    std::vector<std::size_t> rows;
    const OfLines& of = *ofLines;
    if (line > 0 && line <= of.lines.size() && of.countAt(line - 1) > 0) {
        const std::size_t index = line - 1;
        const std::size_t blockStart = index / OfLines::linesPerBlock * OfLines::linesPerBlock;
        std::uint64_t row = of.before[index / OfLines::linesPerBlock];
        for (std::size_t i = blockStart; i < index; ++i) {
            row += of.countAt(i);
        }
        for (std::uint32_t k = 0; k < of.countAt(index); ++k) {
            rows.push_back(static_cast<std::size_t>(row + k));
        }
    }
    const auto [first, last] =
        std::equal_range(later.begin(), later.end(), Later{line, 0},
                         [](const Later& a, const Later& b) { return a.line < b.line; });
    for (auto l = first; l != last; ++l) {
        rows.push_back(static_cast<std::size_t>(of.total) +
                       static_cast<std::size_t>(l - later.begin()));
    }
    return rows;
}

std::optional<std::size_t> MapFindings::firstRowOf(std::uint64_t line) const {
    const std::vector<std::size_t> rows = rowsOf(line);
    if (rows.empty()) {
        return std::nullopt;
    }
    return rows.front();
}

// Gives the sphere's line only if what the source holds now still reads as that very sphere: the
// hash bits are checked first, then the layer, position and radius, compared exactly.
std::optional<std::string> MapData::textOf(const MapSphere& sphere) const {
    std::optional<MapLine> read = lines->read(sphere.line);
    if (!read || !isResourceLine(read->text) ||
        !findings.ofLines->matches(sphere.line, read->text)) {
        return std::nullopt;
    }
    // The same sphere read again, or the file is not the one that was read.
    const ResourceLineReading reading = readResourceLine(read->text, read->end);
    if (!reading.record || layerOf(reading.record->kind) != sphere.layer ||
        reading.record->position.x != sphere.x || reading.record->position.y != sphere.y ||
        reading.record->position.z != sphere.z || reading.record->radius != sphere.radius) {
        return std::nullopt;
    }
    return std::move(read->text);
}

// An empty string means the finding has no line; nullopt means the line can no longer be read or
// recognised.
std::optional<std::string> MapData::lineTextOf(const MapFinding& finding) const {
    if (finding.line == 0) {
        return std::string();
    }
    std::optional<MapLine> read = lines->read(finding.line);
    if (!read || !isResourceLine(read->text) ||
        !findings.ofLines->matches(finding.line, read->text)) {
        return std::nullopt;
    }
    if (read->text.size() > shownLineBytes) {
        read->text.resize(shownLineBytes);
    }
    return std::move(read->text);
}

// Pairs and notes are worded from stored numbers and need no source. A line's own findings are not
// stored, so the line is read and judged again, and place picks one from the result.
std::optional<std::pair<FindingLevel, std::string>>
MapData::findingWords(const MapFinding& finding) const {
    switch (finding.kind) {
    case FindingKind::Repeat:
        return std::pair(FindingLevel::Warning, describeFinding(RepeatedLine{finding.otherLine}));
    case FindingKind::Overlap:
        return std::pair(
            FindingLevel::Warning,
            describeFinding(SphereOverlap{finding.otherLine, finding.distance, finding.radiusSum}));
    case FindingKind::UnindexedNote:
        return std::pair(FindingLevel::Note, std::string(unindexedSpheresNote));
    case FindingKind::UnlistedNote:
        // Pairs go unlisted only once as many are listed as the load asked for.
        return std::pair(FindingLevel::Note,
                         unlistedOverlapsNote(summary, findings.overlaps.size()));
    case FindingKind::NoResourceNote:
        return std::pair(FindingLevel::Note, std::string(noResourceLineNote));
    case FindingKind::OfLine:
        break;
    }
    const MapFindings::OfLines& of = *findings.ofLines;
    if (finding.line == 0 || finding.line > of.lines.size()) {
        return std::nullopt;
    }
    // The note counted on this line isn't made by reading the line, so it is taken off: a count of
    // 3 there means two findings, at places 0 and 1.
    const std::size_t count = of.countAt(finding.line - 1) - (finding.line == of.unindexedLine);
    const std::optional<MapLine> read = lines->read(finding.line);
    if (!read || !of.matches(finding.line, read->text)) {
        return std::nullopt;
    }
    FileLine asRead;
    asRead.text = read->text;
    asRead.length = read->text.size();
    asRead.end = read->end;
    const bool cutOffHead = isCutOffHead(asRead);
    if (!cutOffHead && !isResourceLine(read->text)) {
        return std::nullopt;
    }
    std::vector<Finding> found;
    if (cutOffHead) {
        // Not a resource line yet, so only the reader at the file's end judged it.
        found.emplace_back(CutOffLine{true});
    } else if (const auto length = lines->overlongLength(finding.line)) {
        // An overlong line was cut to exactly the limit by read; a shorter text means the source
        // changed.
        if (read->text.size() < LineReader::defaultMaxLineBytes) {
            return std::nullopt;
        }
        found.emplace_back(OverlongLine{*length, LineReader::defaultMaxLineBytes});
    } else {
        // The line's findings made again as check made them: the same words, from the same line.
        found = readResourceLine(read->text, read->end).findings;
    }
    // A different number of findings shows that the line isn't as it was, and place might then
    // pick the wrong one.
    if (found.size() != count || finding.place >= count) {
        return std::nullopt;
    }
    const Finding& f = found[finding.place];
    return std::pair(severityOf(f) == Severity::Error ? FindingLevel::Error : FindingLevel::Warning,
                     describeFinding(f));
}

} // namespace talvane
