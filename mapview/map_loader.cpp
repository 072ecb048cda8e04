#include "talvane/map_loader.h"

#include "talvane/finding_text.h"
#include "talvane/resource_reader.h"
#include "talvane/sphere_index.h"
#include "talvane/sphere_pairs.h"
#include "talvane/wording.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <ios>
#include <istream>
#include <limits>
#include <poll.h>
#include <streambuf>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace talvane {

namespace {

// Counts the bytes read for the progress bar, stops when the load is cancelled and looks for
// binary data in the first bytes: a text file holds no NUL. A pipe is waited on in short polls,
// so that a load of one with no writer, or a writer that has gone quiet, can still be
// cancelled; and since a pipe may never end, it is read only as long as its lines end within
// the reader's line limit.
class CountingReader final : public std::streambuf {
public:
    CountingReader(int fd, bool pipe, LoadControl& control, std::string* keep)
        : m_fd(fd), m_pipe(pipe), m_control(control), m_buffer(std::size_t{1} << 18), m_keep(keep) {
    }

    int error() const { return m_error; }
    bool sawNul() const { return m_sawNul; }
    bool cancelled() const { return m_cancelled; }
    // A pipe gave more than a line's limit without a line end: nothing to make a map of.
    bool endless() const { return m_endless; }
    // Whether every byte read is kept, when they are.
    bool keptWhole() const { return m_keep != nullptr; }

protected:
    int_type underflow() override {
        for (;;) {
            if (m_control.cancelled.load(std::memory_order_relaxed)) {
                m_cancelled = true;
                return traits_type::eof();
            }
            if (m_pipe && !readable()) {
                continue;
            }
            const ssize_t got = ::read(m_fd, m_buffer.data(), m_buffer.size());
            if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
                continue;
            }
            if (got < 0) {
                m_error = errno;
                throw std::ios_base::failure(std::strerror(m_error));
            }
            if (got == 0) {
                return traits_type::eof();
            }
            const std::string_view block(m_buffer.data(), static_cast<std::size_t>(got));
            if (!received(block)) {
                return traits_type::eof();
            }
            setg(m_buffer.data(), m_buffer.data(), m_buffer.data() + got);
            return traits_type::to_int_type(m_buffer[0]);
        }
    }

private:
    static constexpr std::uint64_t sniffBytes = 1 << 16;
    static constexpr std::size_t keepLimit = std::size_t{1} << 30;
    static constexpr int pollMs = 100; // how soon a cancel is seen while a pipe is quiet

    // Waits a while for the pipe to give something or to be closed by its last writer.
    bool readable() {
        pollfd watched{m_fd, POLLIN, 0};
        m_control.waitingForInput.store(true, std::memory_order_relaxed);
        const int ready = ::poll(&watched, 1, pollMs);
        if (ready < 0 && errno != EINTR) {
            m_error = errno;
            throw std::ios_base::failure(std::strerror(m_error));
        }
        if (ready <= 0) {
            return false;
        }
        m_control.waitingForInput.store(false, std::memory_order_relaxed);
        return true;
    }

    bool received(std::string_view block) {
        if (m_read < sniffBytes &&
            block.substr(0, sniffBytes - m_read).find('\0') != std::string_view::npos) {
            m_sawNul = true;
        }
        m_read += block.size();
        if (m_keep && m_keep->size() + block.size() > keepLimit) {
            // An endless source is not kept: its lines are not shown again.
            std::string().swap(*m_keep);
            m_keep = nullptr;
        }
        if (m_keep) {
            m_keep->append(block);
        }
        m_control.bytesRead.store(m_read, std::memory_order_relaxed);
        if (m_pipe) {
            const auto newline = block.rfind('\n');
            m_sinceLineEnd = newline == std::string_view::npos ? m_sinceLineEnd + block.size()
                                                               : block.size() - newline - 1;
            if (m_sinceLineEnd > LineReader::defaultMaxLineBytes) {
                m_endless = true;
                return false;
            }
        }
        return true;
    }

    int m_fd;
    bool m_pipe;
    LoadControl& m_control;
    std::vector<char> m_buffer;
    int m_error = 0;
    std::string* m_keep; // the bytes of a source that cannot be read twice, or null
    bool m_sawNul = false;
    bool m_cancelled = false;
    bool m_endless = false;
    std::uint64_t m_read = 0;
    std::uint64_t m_sinceLineEnd = 0;
};

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// What a grid's point can name.
constexpr std::size_t maxSpheres = std::size_t{1} << 30;

// A sphere's id in the index holds its place in the map, so that ids order as the lines do.
std::size_t indexOf(SphereIndex::Id id) {
    return static_cast<std::size_t>(placeOf(id));
}

struct Pair {
    std::uint64_t line;
    std::uint64_t earlier;
    double distance;
    double radiusSum;
    bool operator<(const Pair& other) const {
        return line != other.line ? line < other.line : earlier < other.earlier;
    }
};

// Line starts are kept at least this often, so that a line is found again reading little.
constexpr std::uint64_t linesPerStart = 256;
constexpr std::uint64_t bytesPerStart = 1 << 16;
// The shortest line that reads as a sphere, to make room for the spheres of a file at once.
constexpr std::uint64_t shortestSphereLine = 40;

// The map of a file in memory bounded by the file, whatever its faults: a finding is kept as a
// count on its line (its words are made again from the line when shown), a repeat as two line
// numbers, a sphere as what the views draw and its line number; line texts are read again from
// the file when shown.
class MapBuilder {
public:
    MapBuilder(MapData& map, MapLines& lines, std::uint64_t fileBytes)
        : m_map(map), m_lines(lines),
          m_ofLines(std::const_pointer_cast<MapFindings::OfLines>(map.findings.ofLines)) {
        // Room the file cannot outgrow, so that the spheres are never copied to grow; pages
        // left unused are never touched.
        m_map.spheres.fill().reserve(static_cast<std::size_t>(
            std::min<std::uint64_t>(fileBytes / shortestSphereLine + 1, 1u << 26)));
    }

    void line(const FileLine& line, const ResourceLineReading& reading) {
        CheckSummary& summary = m_map.summary;
        ++summary.resourceLines;
        if (reading.kind == ResourceKind::Asteroid) {
            ++summary.asteroids;
        } else if (reading.kind == ResourceKind::DustCloud) {
            ++summary.dustClouds;
        }
        noteStart(line);
        for (const Finding& finding : reading.findings) {
            ++(severityOf(finding) == Severity::Error ? summary.errors : summary.warnings);
        }
        const auto count = static_cast<std::uint32_t>(reading.findings.size());
        if (!line.complete()) {
            m_lines.overlong.emplace_back(line.number, line.length);
            m_ofLines->add(line.number, count, 0);
            return;
        }
        const std::uint64_t hash = lineTextHash(line.text);
        const auto check = static_cast<std::uint8_t>(hash);
        if (!reading.record) {
            m_ofLines->add(line.number, count, check);
            m_unread.push_back({hash, line.number});
            return;
        }
        const ResourceRecord& record = *reading.record;
        const SpherePosition& at = record.position;
        if (line.number > std::numeric_limits<std::uint32_t>::max()) {
            m_ofLines->add(line.number, count + (m_unindexedNoted ? 0 : 1), check);
            noteUnindexed();
            return;
        }
        m_ofLines->add(line.number, count, check);
        std::vector<MapSphere>& spheres = m_map.spheres.fill();
        const std::size_t index = spheres.size();
        if (index >= maxSpheres) {
            return;
        }
        if (!m_index.insert({at.x, at.y, at.z, record.radius}, lineSphereId(index, hash))) {
            return; // a centre that is not finite has no place on a map
        }
        MapSphere& sphere = spheres.emplace_back();
        sphere.x = at.x;
        sphere.y = at.y;
        sphere.z = at.z;
        sphere.radius = record.radius;
        sphere.line = static_cast<std::uint32_t>(line.number);
        sphere.kind = record.kind;
    }

    void linesDone() { m_map.bounds = boundsOf(m_map.spheres.all()); }

    // The map as the lines alone give it, to draw while the rest is looked for: it shares the
    // spheres, the lines and the findings of each line with the map, and takes the first grids.
    std::shared_ptr<const MapData> firstLook() {
        auto first = std::make_shared<MapData>();
        m_first = first;
        first->path = m_map.path;
        first->spheres = m_map.spheres;
        first->findings.ofLines = m_map.findings.ofLines;
        first->lines = m_map.lines;
        first->summary = m_map.summary;
        first->bounds = m_map.bounds;
        first->top.build(m_map.spheres.all(), SphereGrid::Plane::XY);
        first->side.build(m_map.spheres.all(), SphereGrid::Plane::XZ);
        return first;
    }

    void finish(LoadControl& control) {
        control.checkingOverlaps = true;
        // A cancel is seen between the steps, so that quitting does not wait for the rest of
        // the checks of a large map.
        m_cancel = &control.cancelled;
        m_index.settle();
        if (cancelled()) {
            return;
        }
        findRepeats();
        if (cancelled()) {
            return;
        }
        const std::vector<Pair> listed = findOverlaps();
        if (cancelled()) {
            return;
        }
        m_index = SphereIndex(); // its memory goes before the grids are built again
        m_map.summary.warnings += m_repeats.size() + listed.size();
        mergeByLine(listed);
        MapFindings& findings = m_map.findings;
        CheckSummary& summary = m_map.summary;
        if (summary.unlistedOverlaps > 0) {
            summary.warnings += summary.unlistedOverlaps;
            findings.unlistedOverlaps = summary.unlistedOverlaps;
        }
        // Overlaps change the colours the grids hold; those of the first look, still shown, are
        // copied with the new colours rather than built again.
        if (m_first) {
            m_map.top = m_first->top.withLooksOf(m_map.spheres.all());
            m_map.side = m_first->side.withLooksOf(m_map.spheres.all());
            m_first.reset();
        } else {
            m_map.top.build(m_map.spheres.all(), SphereGrid::Plane::XY);
            m_map.side.build(m_map.spheres.all(), SphereGrid::Plane::XZ);
        }
        m_map.complete = true;
    }

private:
    // A line start now and then, for finding a line again without reading the file from its
    // beginning: every line lies less than 64 KiB and 256 lines after one.
    void noteStart(const FileLine& line) {
        if (line.number >= m_lastStart.first + linesPerStart ||
            line.offset >= m_lastStart.second + bytesPerStart) {
            m_lastStart = {line.number, line.offset};
            m_lines.starts.push_back(m_lastStart);
        }
    }

    bool cancelled() const { return m_cancel && m_cancel->load(std::memory_order_relaxed); }

    void noteUnindexed() {
        if (m_unindexedNoted) {
            return;
        }
        m_unindexedNoted = true;
        m_ofLines->unindexedLine = m_ofLines->lines.size();
    }

    std::uint64_t lineOf(SphereIndex::Id id) const { return m_map.spheres[indexOf(id)].line; }

    // A line that repeats an earlier one has its centre, radius and hash: the earliest such line
    // is the one it repeats. Among the lines that do not read, the earliest with the same hash.
    // The repeats take the room of the hashes they are found in: a file of one line repeated
    // costs no more than one of different lines.
    void findRepeats() {
        // By hash (in .line), then by line (in .otherLine).
        std::sort(m_unread.begin(), m_unread.end(), [](const auto& a, const auto& b) {
            return a.line != b.line ? a.line < b.line : a.otherLine < b.otherLine;
        });
        m_repeats = std::move(m_unread);
        std::size_t kept = 0;
        MapFindings::Later first{};
        for (std::size_t i = 0; i < m_repeats.size(); ++i) {
            const MapFindings::Later here = m_repeats[i];
            if (i == 0 || here.line != first.line) {
                first = here;
            } else {
                m_repeats[kept++] = {here.otherLine, first.otherLine};
            }
        }
        m_repeats.resize(kept);
        // Repeats leave the index: they have no overlaps of their own.
        for (const RepeatedSphere& repeat : takeRepeatedSpheres(m_index)) {
            m_repeats.push_back({lineOf(repeat.id), lineOf(repeat.first)});
        }
        std::sort(m_repeats.begin(), m_repeats.end(),
                  [](const auto& a, const auto& b) { return a.line < b.line; });
    }

    // The listed overlaps into the repeats, both by line as check gives them, the overlaps first
    // at one line (a repeat has no overlaps of its own): merged from the back, in place.
    void mergeByLine(const std::vector<Pair>& listed) {
        std::vector<MapFindings::Later>& later = m_repeats;
        std::size_t r = later.size();
        std::size_t o = listed.size();
        later.resize(r + o);
        std::vector<std::size_t> overlapRows(o);
        for (std::size_t at = later.size(); at-- > 0;) {
            if (o > 0 && (r == 0 || listed[o - 1].line > later[r - 1].line)) {
                --o;
                later[at] = {listed[o].line, listed[o].earlier};
                overlapRows[o] = at;
            } else {
                later[at] = later[--r];
            }
        }
        MapFindings& findings = m_map.findings;
        for (std::size_t i = 0; i < listed.size(); ++i) {
            findings.overlaps.push_back({overlapRows[i], listed[i].distance, listed[i].radiusSum});
        }
        findings.later = std::move(later);
    }

    // Every pair once, from its later line. Every sphere that overlaps another is marked (from
    // the search's threads, hence atomically); the first pairs in the order of the lines are
    // listed, the rest counted as far as check counts them.
    std::vector<Pair> findOverlaps() {
        const OverlapSearch search = findOverlappingPairs(
            m_index, maxListedOverlaps, pairsToCount(CheckLimits{}), [this](SphereIndex::Id id) {
                std::atomic_ref<bool>(m_map.spheres.fill()[indexOf(id)].overlaps)
                    .store(true, std::memory_order_relaxed);
            });
        CheckSummary& summary = m_map.summary;
        summary.unlistedOverlaps += search.pairs - search.first.size();
        summary.overlapsCounted = search.counted;
        summary.overlappingSpheres = search.overlapping;
        std::vector<Pair> listed;
        for (const OverlappingPair& pair : search.first) {
            listed.push_back(
                {lineOf(pair.later), lineOf(pair.earlier), pair.distance, pair.radiusSum});
        }
        return listed;
    }

    static MapBounds boundsOf(const std::vector<MapSphere>& spheres) {
        if (spheres.empty()) {
            return {};
        }
        constexpr double inf = std::numeric_limits<double>::infinity();
        MapBounds b{inf, -inf, inf, -inf, inf, -inf};
        for (const MapSphere& s : spheres) {
            const double r = std::max(0.0, s.radius);
            b.minX = std::min(b.minX, s.x - r);
            b.maxX = std::max(b.maxX, s.x + r);
            b.minY = std::min(b.minY, s.y - r);
            b.maxY = std::max(b.maxY, s.y + r);
            b.minZ = std::min(b.minZ, s.z - r);
            b.maxZ = std::max(b.maxZ, s.z + r);
        }
        return b;
    }

    MapData& m_map;
    MapLines& m_lines;
    std::shared_ptr<MapFindings::OfLines> m_ofLines;
    std::shared_ptr<const MapData> m_first; // the first look, until its grids are copied
    std::pair<std::uint64_t, std::uint64_t> m_lastStart{1, 0}; // line, offset
    SphereIndex m_index{SphereIndex::Sorting::OnSettle};
    // Of each line that does not read, its hash (in .line) and its line (in .otherLine), so
    // that the repeats found among them take the same room.
    std::vector<MapFindings::Later> m_unread;
    std::vector<MapFindings::Later> m_repeats; // line and the line it repeats
    bool m_unindexedNoted = false;
    const std::atomic<bool>* m_cancel = nullptr;
};

constexpr char notAFile[] = " is a device, not a file: the map window reads files and named pipes";

std::string reasonOf(int error) {
    return error != 0 ? " (" + std::string(std::strerror(error)) + ")" : std::string();
}

} // namespace

std::optional<std::size_t> MapData::sphereOfLine(std::uint64_t line) const {
    const auto at =
        std::lower_bound(spheres.begin(), spheres.end(), line,
                         [](const MapSphere& s, std::uint64_t l) { return s.line < l; });
    if (at == spheres.end() || at->line != line) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(at - spheres.begin());
}

LoadResult loadMap(const std::string& path, LoadControl& control,
                   const std::function<void(std::shared_ptr<const MapData>)>& firstLook) {
    LoadResult result;
    // Devices are refused before they are opened: opening one can do something (a tape
    // rewinds), and /dev/zero or a terminal would be read forever.
    struct stat named {};
    if (::stat(path.c_str(), &named) == 0 && (S_ISCHR(named.st_mode) || S_ISBLK(named.st_mode))) {
        result.error = path + notAFile;
        return result;
    }
    // Without O_NONBLOCK, opening a named pipe waits for a writer, out of reach of a cancel.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) {
        result.error = path + " cannot be read" + reasonOf(errno);
        return result;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        result.error = path + " cannot be read" + reasonOf(errno);
        return result;
    }
    if (S_ISDIR(info.st_mode)) {
        result.error = path + " cannot be read" + reasonOf(EISDIR);
        return result;
    }
    if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode)) {
        result.error = path + notAFile;
        return result;
    }
    const bool pipe = S_ISFIFO(info.st_mode);
    if (!pipe) {
        ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
        control.fileBytes = static_cast<std::uint64_t>(info.st_size);
    }
    auto map = std::make_shared<MapData>();
    map->path = path;
    auto lines = std::make_shared<MapLines>();
    lines->path = path;
    // Lines are read again from the file when shown; what cannot be read twice is kept.
    lines->identity = MapLines::identityOf(fd.get());
    map->lines = lines;
    CountingReader buffer(fd.get(), pipe, control, lines->identity ? nullptr : &lines->kept);
    std::istream in(&buffer);
    ResourceReader reader(in);
    MapBuilder builder(*map, *lines, control.fileBytes);
    while (reader.next()) {
        builder.line(reader.line(), reader.reading());
    }
    if (control.cancelled || buffer.cancelled()) {
        result.cancelled = true;
        return result;
    }
    map->summary.lines = reader.linesRead();
    static_assert(LineReader::defaultMaxLineBytes == std::size_t{1} << 20, "said as 1 MiB");
    if (buffer.endless()) {
        result.error = path + " cannot be read: more than 1 MiB came through it without a line "
                              "end, which no resource file holds, so the reading stopped there";
        return result;
    }
    if (reader.failed()) {
        map->summary.readFailed = true;
        result.error = path + " cannot be read" +
                       (map->summary.lines > 0 ? " past line " + std::to_string(map->summary.lines)
                                               : std::string()) +
                       reasonOf(buffer.error());
        return result;
    }
    if (map->summary.resourceLines == 0 && map->summary.lines > 0) {
        result.error =
            path + " is not a resource file: " +
            (buffer.sawNul() ? std::string("it holds binary data")
                             : "none of its " + plural(map->summary.lines, "line", "lines") +
                                   " starts with \"Resources\"");
        return result;
    }
    if (!lines->identity && !buffer.keptWhole()) {
        lines->kept.clear();
        lines->keptWhole = false;
    }
    builder.linesDone();
    if (firstLook) {
        firstLook(builder.firstLook());
    }
    builder.finish(control);
    if (control.cancelled) {
        result.cancelled = true;
        return result;
    }
    result.map = std::move(map);
    return result;
}

} // namespace talvane
