#pragma once

// How a map reaches the screen: loadMap (map_loader.h) reads a resource file on a worker thread
// with the reader and check library into one MapData, which is never changed afterwards (but
// for the overlap marks of the spheres it shares with its first look). The window hands it to a
// ViewState that both MapViews draw from, and to the FindingsModel of the findings dock. A
// reload builds a new MapData and swaps it in whole. Its memory is bounded by the file, not by
// its faults: no line's text is kept, findings are counts on their lines and their words are
// made when shown, from the line read back.

#include "talvane/file_stamp.h"
#include "talvane/line_reader.h"
#include "talvane/map_model.h"
#include "talvane/resource_check.h"
#include "talvane/resource_line.h"
#include "talvane/resource_pass.h"
#include "talvane/sphere_grid.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace talvane {

// The spheres of a map in the order of their lines, shared by the first look and the map.
class MapSpheres {
public:
    std::size_t size() const { return m_all->size(); }
    bool empty() const { return m_all->empty(); }
    const MapSphere& operator[](std::size_t i) const { return (*m_all)[i]; }
    std::vector<MapSphere>::const_iterator begin() const { return m_all->begin(); }
    std::vector<MapSphere>::const_iterator end() const { return m_all->end(); }
    const std::vector<MapSphere>& all() const { return *m_all; }
    // For the loader, which alone fills them and marks their overlaps.
    std::vector<MapSphere>& fill() { return *m_all; }

private:
    std::shared_ptr<std::vector<MapSphere>> m_all = std::make_shared<std::vector<MapSphere>>();
};

// The distribution file each sphere names, two bytes a sphere: an index into a table of the
// names in the order the file first gives them. A name is kept up to 256 bytes (longer ones by
// those, marked with "…"); past 65,535 names the rest share the last entry, so that neither a
// name nor a file of names costs more than the table's bound.
class SphereDistributions {
public:
    static constexpr std::size_t mostNames = 65536;
    static constexpr std::size_t longestName = 256;
    // The entry the names past the table's bound share.
    static constexpr std::uint16_t others = mostNames - 1;
    static constexpr const char* othersName = "(other distribution files)";

    // Of the sphere at that place; 0 for one the table does not hold.
    std::uint16_t of(std::size_t sphere) const {
        return sphere < m_of.size() ? m_of[sphere] : std::uint16_t{0};
    }
    std::size_t sphereCount() const { return m_of.size(); }
    const std::vector<std::string>& names() const { return m_names; }

    // For the loader: the next sphere's name, as its line gives it.
    void add(std::string_view name);
    void reserve(std::size_t spheres) { m_of.reserve(spheres); }
    // Once every sphere is added: the look-up of names is needed no more.
    void finish();

private:
    std::vector<std::uint16_t> m_of;
    std::vector<std::string> m_names;
    std::unordered_map<std::string, std::uint16_t> m_index; // while loading
    std::string m_last;                                     // the name of the last sphere
    std::uint16_t m_lastIndex = 0;
};

enum class FindingLevel { Error, Warning, Note };

// What a finding is: one of the line's own (its words come from reading the line again), a
// repeat or an overlap found over the whole file, or a note.
enum class FindingKind { OfLine, Repeat, Overlap, UnindexedNote, UnlistedNote, NoResourceNote };

// A finding as a row of the list gives it; its words are made when shown (findingWords).
struct MapFinding {
    std::uint64_t line = 0; // 0 for a note on the whole file
    FindingKind kind = FindingKind::OfLine;
    std::uint32_t place = 0;     // among the findings of its line, for one of the line's own
    std::uint64_t otherLine = 0; // the earlier line of a repeat or an overlap
    double distance = 0.0;       // of an overlap
    double radiusSum = 0.0;
};

// A line read back from the file.
struct MapLine {
    std::string text; // without its line end; at most the reader's line limit
    LineEnd end = LineEnd::CrLf;
};

// Where the lines of a map are, to read them again when they are shown: a sparse table of line
// starts (one at least every 256 lines and every 64 KiB, so a line is found reading at most
// that much) and the identity of the file as it was read. A file changed since gives no line,
// never a wrong one. What is not a regular file cannot be read twice: its bytes are kept, up to
// 1 GiB (past that, its lines are not shown again).
class MapLines {
public:
    std::string path;
    std::optional<FileStamp> identity; // of a regular file
    std::string kept;                  // the bytes of anything else
    bool keptWhole = true;             // false when there were too many to keep
    std::vector<std::pair<std::uint64_t, std::uint64_t>> starts;   // line, offset; by line
    std::vector<std::pair<std::uint64_t, std::uint64_t>> overlong; // line, length; by line
    // The hash and size of the whole content read, of a regular file: an edit is made only to
    // the content the window last read.
    std::optional<std::uint64_t> contentHash;
    std::uint64_t contentSize = 0;

    // The line at that number, read from the closest start before it; none if the file changed
    // or cannot be read.
    std::optional<MapLine> read(std::uint64_t line) const;
    // The identity of an open regular file; none for anything else.
    static std::optional<FileStamp> identityOf(int fd);
    // The whole length of a line longer than the reader keeps.
    std::optional<std::uint64_t> overlongLength(std::uint64_t line) const;
};

// The findings of a map in check's order: those of each line, then the repeats and the listed
// overlaps by line, then the note of the overlaps not listed. A line's own findings are kept as
// how many it has, half a byte a line; their words come from reading the line again.
class MapFindings {
public:
    // How many findings of its own each line has, a note of unindexed spheres included.
    struct OfLines {
        static constexpr std::uint64_t linesPerBlock = 4096;
        // One byte a line, line n at n - 1, so that even a file of empty lines costs no more
        // than itself: the count below (15 for one of the rare lines with more, kept aside)
        // and above, four bits of the line's hash, to tell a line rewritten under the same
        // size and time.
        std::deque<std::uint8_t> lines;
        std::vector<std::pair<std::uint64_t, std::uint32_t>> many; // line, count; by line
        std::vector<std::uint64_t> before; // findings before each block of lines
        std::uint64_t total = 0;
        std::uint64_t unindexedLine = 0; // whose last finding is the note, or 0

        void add(std::uint64_t line, std::uint32_t count, std::uint8_t check);
        // The count of line n - 1 (from 0).
        std::uint32_t countAt(std::size_t index) const;
        // Whether a line read back has the check of the line read.
        bool matches(std::uint64_t line, std::string_view text) const;
    };
    // As the pass gives them, taken whole.
    using Later = WholeFileFindings::Later;
    using Overlap = WholeFileFindings::Overlap;

    std::shared_ptr<const OfLines> ofLines = std::make_shared<OfLines>();
    std::vector<Later> later; // repeats and listed overlaps, by line
    std::vector<Overlap> overlaps;
    std::uint64_t unlistedOverlaps = 0; // noted after them when above 0
    bool noResourceLine = false;        // the file has lines but no resource line: noted last

    std::size_t size() const;
    bool empty() const { return size() == 0; }
    MapFinding operator[](std::size_t row) const;
    // The first row on a line, if it has one.
    std::optional<std::size_t> firstRowOf(std::uint64_t line) const;
    // Every row on a line, in order.
    std::vector<std::size_t> rowsOf(std::uint64_t line) const;
};

struct MapData {
    std::string path;
    MapSpheres spheres;
    // By sphere, shared by the first look and the map.
    std::shared_ptr<const SphereDistributions> distributions =
        std::make_shared<SphereDistributions>();
    MapFindings findings;
    // Shared by the first look at a map and the map.
    std::shared_ptr<const MapLines> lines = std::make_shared<MapLines>();
    CheckSummary summary;
    // False for the first look, drawn while repeats and overlaps are still being looked for.
    bool complete = false;
    MapBounds bounds;
    SphereGrid top;  // X against Y
    SphereGrid side; // X against Z

    // A sphere's line read back, checked to be the one that was read: none when the file
    // changed since, which the window answers by reading it again.
    std::optional<std::string> textOf(const MapSphere& sphere) const;
    // The line of a finding, cut to what a pane shows; empty for a note on the whole file.
    std::optional<std::string> lineTextOf(const MapFinding& finding) const;
    // A finding's level and check's words for it; none when the file changed since.
    std::optional<std::pair<FindingLevel, std::string>>
    findingWords(const MapFinding& finding) const;
    // The sphere of a line, if that line reads as one.
    std::optional<std::size_t> sphereOfLine(std::uint64_t line) const;
};

} // namespace talvane
