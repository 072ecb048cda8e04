#include "talvane/resource_pass.h"

#include "talvane/resource_reader.h"
#include "talvane/sphere_index.h"
#include "talvane/sphere_pairs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace talvane {

std::string cannotBeRead(std::string_view name, int error, std::uint64_t linesRead) {
    std::string text(name);
    text += ": cannot be read";
    if (linesRead > 0) {
        text += " past line " + std::to_string(linesRead);
    }
    if (error != 0) {
        text += " (" + std::string(std::strerror(error)) + ")";
    }
    return text;
}

OpenedFile::~OpenedFile() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

OpenedFile::OpenedFile(OpenedFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_pipe(other.m_pipe), m_size(other.m_size),
      m_error(std::move(other.m_error)) {}

OpenedFile& OpenedFile::operator=(OpenedFile&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = std::exchange(other.m_fd, -1);
        m_pipe = other.m_pipe;
        m_size = other.m_size;
        m_error = std::move(other.m_error);
    }
    return *this;
}

OpenedFile openResourceFile(const std::string& path, std::string_view name,
                            const OpenOptions& options) {
    OpenedFile file;
    const auto device = [](const struct stat& info) {
        return S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode);
    };
    const auto refuse = [&](std::string text) {
        if (file.m_fd >= 0) {
            ::close(file.m_fd);
            file.m_fd = -1;
        }
        file.m_error = std::move(text);
        return std::move(file);
    };
    struct stat info {};
    if (!options.deviceRefusal.empty() && ::stat(path.c_str(), &info) == 0 && device(info)) {
        return refuse(std::string(name) + ": " + std::string(options.deviceRefusal));
    }
    file.m_fd = ::open(path.c_str(),
                       O_RDONLY | O_CLOEXEC | O_NOCTTY | (options.nonBlocking ? O_NONBLOCK : 0));
    if (file.m_fd < 0) {
        return refuse(cannotBeRead(name, errno));
    }
    if (::fstat(file.m_fd, &info) != 0) {
        return refuse(cannotBeRead(name, errno));
    }
    if (S_ISDIR(info.st_mode)) {
        return refuse(cannotBeRead(name, EISDIR));
    }
    if (!options.deviceRefusal.empty() && !S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode)) {
        return refuse(std::string(name) + ": " + std::string(options.deviceRefusal));
    }
    file.m_pipe = S_ISFIFO(info.st_mode);
    if (S_ISREG(info.st_mode)) {
        file.m_size = static_cast<std::uint64_t>(info.st_size);
        if (options.nonBlocking) {
            // Only a pipe is waited on in polls; a file is read as it comes.
            ::fcntl(file.m_fd, F_SETFL, ::fcntl(file.m_fd, F_GETFL) & ~O_NONBLOCK);
        }
    }
    return file;
}

namespace {

// The pass itself: counts and line findings as the lines are read; the index of the spheres,
// then repeats and overlaps once they are all read.
class Pass {
public:
    Pass(ResourceSink& sink, const PassOptions& options) : m_sink(sink), m_options(options) {}

    void line(const FileLine& line, const ResourceLineReading& reading) {
        ++m_summary.resourceLines;
        if (reading.kind == ResourceKind::Asteroid) {
            ++m_summary.asteroids;
        } else if (reading.kind == ResourceKind::DustCloud) {
            ++m_summary.dustClouds;
        }
        for (const Finding& finding : reading.findings) {
            ++(severityOf(finding) == Severity::Error ? m_summary.errors : m_summary.warnings);
        }
        LineMarks marks;
        if (m_options.wholeFileChecks && line.complete()) {
            marks.textHash = lineTextHash(line.text);
            marks.unindexedNote = index(line, reading, marks.textHash);
        }
        m_sink.line(line, reading, marks);
    }

    CheckSummary finish(std::uint64_t lines, bool failed) {
        m_summary.lines = lines;
        m_summary.readFailed = failed;
        if (failed || !m_sink.linesRead(m_summary) || !m_options.wholeFileChecks) {
            return m_summary;
        }
        m_spheres.settle();
        if (cancelled()) {
            return m_summary;
        }
        findRepeats();
        if (cancelled()) {
            return m_summary;
        }
        const std::vector<OverlappingPair> listed = findOverlaps();
        if (cancelled()) {
            return m_summary;
        }
        m_spheres = SphereIndex(); // its memory goes before the findings are handed on
        m_summary.warnings += m_repeats.size() + listed.size() + m_summary.unlistedOverlaps;
        m_sink.wholeFile(mergeByLine(listed));
        m_sink.finished(m_summary);
        return m_summary;
    }

private:
    // Whether the note of unindexed spheres falls on this line.
    bool index(const FileLine& line, const ResourceLineReading& reading, std::uint64_t hash) {
        if (!reading.record) {
            m_repeats.push_back({hash, line.number});
            return false;
        }
        const SpherePosition& at = reading.record->position;
        if (line.number > std::numeric_limits<std::uint32_t>::max() ||
            !m_spheres.insert({at.x, at.y, at.z, reading.record->radius},
                              lineSphereId(line.number, hash))) {
            return !std::exchange(m_unindexedNoted, true);
        }
        return false;
    }

    bool cancelled() const {
        return m_options.cancel && m_options.cancel->load(std::memory_order_relaxed);
    }

    // Among the lines that do not read, a line repeats the earliest with the same hash (kept
    // as hash and line, they become line and earlier line in the same room: a file of one
    // line repeated costs no more than one of different lines). A line that reads repeats the
    // earliest with its centre, radius and hash; repeats leave the index, having no overlaps of
    // their own.
    void findRepeats() {
        std::sort(m_repeats.begin(), m_repeats.end(), [](const auto& a, const auto& b) {
            return a.line != b.line ? a.line < b.line : a.otherLine < b.otherLine;
        });
        std::size_t kept = 0;
        WholeFileFindings::Later first{};
        for (std::size_t i = 0; i < m_repeats.size(); ++i) {
            const WholeFileFindings::Later here = m_repeats[i];
            if (i == 0 || here.line != first.line) {
                first = here;
            } else {
                m_repeats[kept++] = {here.otherLine, first.otherLine};
            }
        }
        m_repeats.resize(kept);
        for (const RepeatedSphere& repeat : takeRepeatedSpheres(m_spheres)) {
            m_repeats.push_back({placeOf(repeat.id), placeOf(repeat.first)});
        }
        std::sort(m_repeats.begin(), m_repeats.end(),
                  [](const auto& a, const auto& b) { return a.line < b.line; });
    }

    // Every pair once, from its later line; the first pairs in the order of the lines are
    // listed, the rest counted as far as the budget goes.
    std::vector<OverlappingPair> findOverlaps() {
        const OverlapSearch search = findOverlappingPairs(
            m_spheres, m_options.limits.listedOverlaps, pairsToCount(m_options.limits),
            [this](SphereIndex::Id id) { m_sink.overlapping(placeOf(id)); });
        m_summary.unlistedOverlaps += search.pairs - search.first.size();
        m_summary.overlapsCounted = search.counted;
        m_summary.overlappingSpheres = search.overlapping;
        return search.first;
    }

    // The listed overlaps into the repeats, both by line, the overlaps first at one line:
    // merged from the back, in place.
    WholeFileFindings mergeByLine(const std::vector<OverlappingPair>& listed) {
        WholeFileFindings found;
        std::vector<WholeFileFindings::Later>& later = m_repeats;
        std::size_t r = later.size();
        std::size_t o = listed.size();
        later.resize(r + o);
        found.overlaps.resize(o);
        for (std::size_t at = later.size(); at-- > 0;) {
            if (o > 0 && (r == 0 || placeOf(listed[o - 1].later) > later[r - 1].line)) {
                --o;
                later[at] = {placeOf(listed[o].later), placeOf(listed[o].earlier)};
                found.overlaps[o] = {at, listed[o].distance, listed[o].radiusSum};
            } else {
                later[at] = later[--r];
            }
        }
        found.later = std::move(later);
        return found;
    }

    ResourceSink& m_sink;
    const PassOptions& m_options;
    CheckSummary m_summary;
    SphereIndex m_spheres{SphereIndex::Sorting::OnSettle};
    // Of each line that does not read, its hash (in .line) and its line (in .otherLine) until
    // the repeats are found; then each repeat, by line.
    std::vector<WholeFileFindings::Later> m_repeats;
    bool m_unindexedNoted = false;
};

} // namespace

CheckSummary runResourcePass(std::istream& in, ResourceSink& sink, const PassOptions& options) {
    ResourceReader reader(in);
    Pass pass(sink, options);
    while (reader.next()) {
        pass.line(reader.line(), reader.reading());
    }
    return pass.finish(reader.linesRead(), reader.failed());
}

} // namespace talvane
