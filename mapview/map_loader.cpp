#include "talvane/map_loader.h"

#include "talvane/finding_text.h"
#include "talvane/resource_reader.h"
#include "talvane/sphere_index.h"
#include "talvane/sphere_pairs.h"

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
    CountingReader(int fd, bool pipe, LoadControl& control)
        : m_fd(fd), m_pipe(pipe), m_control(control), m_buffer(std::size_t{1} << 18) {}

    int error() const { return m_error; }
    bool sawNul() const { return m_sawNul; }
    bool cancelled() const { return m_cancelled; }
    // A pipe gave more than a line's limit without a line end: nothing to make a map of.
    bool endless() const { return m_endless; }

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

// A line shown beside its finding is cut here: enough to read, never a megabyte per row.
constexpr std::size_t shownLineBytes = 4096;
// What a grid's point can name.
constexpr std::size_t maxSpheres = std::size_t{1} << 30;

// A sphere's id in the index holds its place in the map, so that ids order as the lines do.
std::size_t indexOf(SphereIndex::Id id) {
    return static_cast<std::size_t>(placeOf(id));
}

FindingLevel levelOf(const Finding& finding) {
    return severityOf(finding) == Severity::Error ? FindingLevel::Error : FindingLevel::Warning;
}

std::string plural(std::uint64_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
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

class MapBuilder {
public:
    MapBuilder(MapData& map, std::uint64_t fileBytes) : m_map(map) {
        m_texts.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(fileBytes, 1u << 30)));
    }

    void line(const FileLine& line, const ResourceLineReading& reading) {
        CheckSummary& summary = m_map.summary;
        ++summary.resourceLines;
        if (reading.kind == ResourceKind::Asteroid) {
            ++summary.asteroids;
        } else if (reading.kind == ResourceKind::DustCloud) {
            ++summary.dustClouds;
        }
        for (const Finding& finding : reading.findings) {
            add({line.number, levelOf(finding), describeFinding(finding), 0,
                 reading.record ? std::string()
                                : std::string(line.text.substr(0, shownLineBytes))});
        }
        if (!line.complete()) {
            return;
        }
        const std::uint64_t hash = lineTextHash(line.text);
        if (!reading.record) {
            const auto [earlier, fresh] = m_unreadLines.try_emplace(hash, line.number);
            if (!fresh) {
                m_repeats.push_back({line.number, earlier->second, 0.0, 0.0});
                m_repeatTexts.emplace(line.number, line.text.substr(0, shownLineBytes));
            }
            return;
        }
        const ResourceRecord& record = *reading.record;
        const SpherePosition& at = record.position;
        MapSphere sphere{at.x,
                         at.y,
                         at.z,
                         record.radius,
                         line.number,
                         m_texts.size(),
                         static_cast<std::uint32_t>(line.text.size()),
                         record.kind,
                         false};
        const std::size_t index = m_map.spheres.size();
        if (line.number > std::numeric_limits<std::uint32_t>::max()) {
            noteUnindexed(line.number);
            return;
        }
        if (index >= maxSpheres) {
            return;
        }
        if (!m_index.insert({at.x, at.y, at.z, record.radius}, lineSphereId(index, hash))) {
            return; // a centre that is not finite has no place on a map
        }
        m_texts.append(line.text);
        m_map.spheres.push_back(sphere);
    }

    // The map as the lines alone give it, to draw while the rest is looked for.
    void linesDone() {
        m_map.texts = std::make_shared<const std::string>(std::move(m_texts));
        m_map.bounds = boundsOf(m_map.spheres);
        m_map.top.build(m_map.spheres, SphereGrid::Plane::XY);
        m_map.side.build(m_map.spheres, SphereGrid::Plane::XZ);
    }

    void finish(LoadControl& control) {
        control.checkingOverlaps = true;
        // A cancel is seen between the steps and within the search, so that quitting does not
        // wait for the checks of a large map.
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
        // Both lists by line, as check gives them; a repeat has no overlaps of its own.
        forEachByLine(
            m_repeats, listed,
            [this](const Pair& repeat) {
                const auto text = m_repeatTexts.find(repeat.line);
                add({repeat.line, FindingLevel::Warning,
                     describeFinding(RepeatedLine{repeat.earlier}), repeat.earlier,
                     text != m_repeatTexts.end() ? text->second : std::string()});
            },
            [this](const Pair& pair) {
                add({pair.line, FindingLevel::Warning,
                     describeFinding(SphereOverlap{pair.earlier, pair.distance, pair.radiusSum}),
                     pair.earlier, std::string()});
            });
        CheckSummary& summary = m_map.summary;
        if (summary.unlistedOverlaps > 0) {
            summary.warnings += summary.unlistedOverlaps;
            m_map.findings.push_back({0, FindingLevel::Note,
                                      unlistedOverlapsNote(summary.unlistedOverlaps), 0,
                                      std::string()});
        }
        // Overlaps change the colours the grids hold.
        m_map.top.build(m_map.spheres, SphereGrid::Plane::XY);
        m_map.side.build(m_map.spheres, SphereGrid::Plane::XZ);
        m_map.complete = true;
    }

private:
    bool cancelled() const { return m_cancel && m_cancel->load(std::memory_order_relaxed); }

    void add(MapFinding finding) {
        ++(finding.level == FindingLevel::Error ? m_map.summary.errors : m_map.summary.warnings);
        m_map.findings.push_back(std::move(finding));
    }

    void noteUnindexed(std::uint64_t line) {
        if (m_unindexedNoted) {
            return;
        }
        m_unindexedNoted = true;
        m_map.findings.push_back(
            {line, FindingLevel::Note, std::string(unindexedSpheresNote), 0, std::string()});
    }

    std::uint64_t lineOf(SphereIndex::Id id) const { return m_map.spheres[indexOf(id)].line; }

    // A line that repeats an earlier one has its centre, radius and hash: the earliest such line
    // is the one it repeats.
    void findRepeats() {
        for (const RepeatedSphere& repeat : findRepeatedSpheres(m_index)) {
            m_repeated.push_back(indexOf(repeat.id));
            m_repeats.push_back({lineOf(repeat.id), lineOf(repeat.first), 0.0, 0.0});
        }
        std::sort(m_repeats.begin(), m_repeats.end());
        std::sort(m_repeated.begin(), m_repeated.end());
    }

    bool isRepeat(std::size_t index) const {
        return !m_repeated.empty() &&
               std::binary_search(m_repeated.begin(), m_repeated.end(), index);
    }

    // Every pair once, from its later line, repeats left out. Each sphere of a pair is marked
    // (from the search's threads, hence atomically); the first pairs in the order of the lines
    // are listed, the rest counted.
    std::vector<Pair> findOverlaps() {
        const OverlapSearch search = findOverlappingPairs(
            m_index, maxListedOverlaps,
            [this](SphereIndex::Id id) { return cancelled() || isRepeat(indexOf(id)); },
            [this](SphereIndex::Id later, SphereIndex::Id earlier) {
                for (const SphereIndex::Id id : {later, earlier}) {
                    std::atomic_ref<bool>(m_map.spheres[indexOf(id)].overlaps)
                        .store(true, std::memory_order_relaxed);
                }
            });
        m_map.summary.unlistedOverlaps += search.rest;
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
    std::string m_texts;
    SphereIndex m_index{SphereIndex::Sorting::OnSettle};
    std::unordered_map<std::uint64_t, std::uint64_t> m_unreadLines;
    std::unordered_map<std::uint64_t, std::string> m_repeatTexts;
    std::vector<Pair> m_repeats;         // line and the line it repeats
    std::vector<std::size_t> m_repeated; // sphere indices of repeats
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
    CountingReader buffer(fd.get(), pipe, control);
    std::istream in(&buffer);
    ResourceReader reader(in);
    MapBuilder builder(*map, control.fileBytes);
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
    builder.linesDone();
    if (firstLook) {
        firstLook(std::make_shared<const MapData>(*map));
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
