#pragma once

// One pass over a resource file, shared by every front end: the file opened once, with one
// wording for what cannot be read; its lines read in bounded memory; the findings of each line as
// it is read, then the repeats and overlaps, which need the whole file, by line; then the summary.
// What is found goes to a sink: `check` prints it, the map window collects it, `map` takes the
// spheres alone.

#include "talvane/finding.h"
#include "talvane/line_reader.h"
#include "talvane/resource_check.h"
#include "talvane/resource_record.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace talvane {

// "NAME: cannot be read past line 12 (Input/output error)": the one wording of a file that
// cannot be read, without "past line" when no line was read and without the reason when there
// is none.
std::string cannotBeRead(std::string_view name, int error, std::uint64_t linesRead = 0);

struct OpenOptions {
    // Opening a named pipe waits for a writer unless it does not block; the reads of a pipe so
    // opened do not block either.
    bool nonBlocking = false;
    // Refused before they are opened, with this reason after the name: opening one can do
    // something (a tape rewinds), and /dev/zero or a terminal would be read forever.
    std::string_view deviceRefusal;
};

// A resource file opened for one pass, closed with it.
class OpenedFile {
public:
    OpenedFile() = default;
    ~OpenedFile();
    OpenedFile(OpenedFile&& other) noexcept;
    OpenedFile& operator=(OpenedFile&& other) noexcept;

    int fd() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    bool pipe() const { return m_pipe; }
    std::uint64_t size() const { return m_size; }        // of a regular file
    const std::string& error() const { return m_error; } // why it did not open, naming it

private:
    friend OpenedFile openResourceFile(const std::string& path, std::string_view name,
                                       const OpenOptions& options);
    int m_fd = -1;
    bool m_pipe = false;
    std::uint64_t m_size = 0;
    std::string m_error;
};

// Opens the file at path, called `name` in what is said of it. A folder cannot be read.
OpenedFile openResourceFile(const std::string& path, std::string_view name,
                            const OpenOptions& options = {});

// The repeats and listed overlaps, which need the whole file: by line, at one line the overlaps
// before the repeat (a repeat has no overlaps of its own).
struct WholeFileFindings {
    struct Later {
        std::uint64_t line;
        std::uint64_t otherLine; // the earlier line, repeated or overlapped
    };
    struct Overlap {
        std::uint64_t row; // in later
        double distance;
        double radiusSum;
    };
    std::vector<Later> later;
    std::vector<Overlap> overlaps; // by row

    // Each as a Finding, in order.
    template <typename Take> void forEach(Take take) const {
        auto overlap = overlaps.begin();
        for (std::uint64_t row = 0; row < later.size(); ++row) {
            if (overlap != overlaps.end() && overlap->row == row) {
                take(later[row].line, Finding{SphereOverlap{later[row].otherLine, overlap->distance,
                                                            overlap->radiusSum}});
                ++overlap;
            } else {
                take(later[row].line, Finding{RepeatedLine{later[row].otherLine}});
            }
        }
    }
};

// What the pass knows of a line beside its reading.
struct LineMarks {
    // Of a whole line's text, when the whole-file checks are run; 0 otherwise.
    std::uint64_t textHash = 0;
    // The note that spheres from this line on are not checked for overlaps or repeats falls on
    // this line.
    bool unindexedNote = false;
};

// What a pass reports, in this order: each resource line, the end of the lines, the spheres
// that overlap, the whole-file findings, the summary.
class ResourceSink {
public:
    virtual ~ResourceSink() = default;
    // A resource line as read, with its findings.
    virtual void line(const FileLine& line, const ResourceLineReading& reading,
                      const LineMarks& marks) = 0;
    // Every line is read; false stops the pass before the whole-file checks.
    virtual bool linesRead(const CheckSummary& /*soFar*/) { return true; }
    // The sphere of that line overlaps at least one other: from several threads at once.
    virtual void overlapping(std::uint64_t /*line*/) {}
    virtual void wholeFile(WholeFileFindings&& /*findings*/) {}
    // Whether the whole-file findings come one at a time, in the same order, through
    // wholeFileFinding as they are found, in place of wholeFile: a crowded map has more pairs
    // of overlapping spheres than memory would hold at once.
    virtual bool streamsWholeFile() const { return false; }
    virtual void wholeFileFinding(std::uint64_t /*line*/, const Finding& /*finding*/) {}
    // The summary once the whole file is checked; not given when the pass stopped before.
    virtual void finished(const CheckSummary& /*summary*/) {}
};

struct PassOptions {
    CheckLimits limits;
    // Without them the lines alone: what `map` draws needs no repeats or overlaps.
    bool wholeFileChecks = true;
    // Seen between the steps of the whole-file checks.
    const std::atomic<bool>* cancel = nullptr;
};

// Reads the file to its end through the sink. The summary says whether the reading failed (the
// sink is then told nothing past the lines read), and notes lines without a resource line.
CheckSummary runResourcePass(std::istream& in, ResourceSink& sink, const PassOptions& options = {});

// "note: no line begins with ...": lines that hold no resource line are more likely the wrong
// file than a map, though they are shown as an empty one (an empty file is an empty map).
inline constexpr std::string_view noResourceLineNote =
    "no line begins with \"Resources\"; is this a resource file?";
inline bool lacksResourceLines(const CheckSummary& summary) {
    return summary.resourceLines == 0 && summary.lines > 0;
}

} // namespace talvane
