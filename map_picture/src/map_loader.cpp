#include "talvane/map_loader.h"

#include "talvane/content_hash.h"
#include "talvane/resource_pass.h"
#include "talvane/wording.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <future>
#include <ios>
#include <istream>
#include <limits>
#include <poll.h>
#include <streambuf>
#include <unistd.h>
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
    const ContentHash& hash() const { return m_hash; }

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
        m_hash.add(block);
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
    ContentHash m_hash;
    std::uint64_t m_sinceLineEnd = 0;
};

// The most spheres whose first look is drawn from compact grids (see firstLook).
constexpr std::size_t mostForCompactFirstLook = std::size_t{1} << 22;

// What a grid's point can name.
constexpr std::size_t maxSpheres = std::size_t{1} << 30;

// Line starts are kept at least this often, so that a line is found again reading little.
constexpr std::uint64_t linesPerStart = 256;
constexpr std::uint64_t bytesPerStart = 1 << 16;
// The shortest line that reads as a sphere, to make room for the spheres of a file at once.
constexpr std::uint64_t shortestSphereLine = 40;

// The map of a file as the pass reports it, in memory bounded by the file whatever its faults: a
// finding is kept as a count on its line (its words are made again from the line when shown), a
// repeat as two line numbers, a sphere as what the views draw and its line number; line texts
// are read again from the file when shown.
class MapCollector final : public ResourceSink {
public:
    // Once the lines are read, `proceed` says whether to go on to the whole-file checks.
    MapCollector(MapData& map, MapLines& lines, std::uint64_t fileBytes,
                 std::function<bool(MapCollector&)> proceed)
        : m_map(map), m_lines(lines),
          m_ofLines(std::const_pointer_cast<MapFindings::OfLines>(map.findings.ofLines)),
          m_distributions(std::make_shared<SphereDistributions>()), m_proceed(std::move(proceed)) {
        // Room the file cannot outgrow, so that the spheres are never copied to grow; pages
        // left unused are never touched.
        const auto room = static_cast<std::size_t>(
            std::min<std::uint64_t>(fileBytes / shortestSphereLine + 1, 1u << 26));
        m_map.spheres.fill().reserve(room);
        m_distributions->reserve(room);
        m_map.distributions = m_distributions;
    }

    void line(const FileLine& line, const ResourceLineReading& reading,
              const LineMarks& marks) override {
        noteStart(line);
        const auto count =
            static_cast<std::uint32_t>(reading.findings.size() + (marks.unindexedNote ? 1 : 0));
        if (!line.complete()) {
            m_lines.overlong.emplace_back(line.number, line.length);
            m_ofLines->add(line.number, count, 0);
            return;
        }
        m_ofLines->add(line.number, count, static_cast<std::uint8_t>(marks.textHash));
        if (marks.unindexedNote) {
            m_ofLines->unindexedLine = m_ofLines->lines.size();
        }
        if (!reading.record || line.number > std::numeric_limits<std::uint32_t>::max()) {
            return;
        }
        const ResourceRecord& record = *reading.record;
        const SpherePosition& at = record.position;
        std::vector<MapSphere>& spheres = m_map.spheres.fill();
        if (spheres.size() >= maxSpheres || !std::isfinite(at.x) || !std::isfinite(at.y) ||
            !std::isfinite(at.z) || std::isnan(record.radius)) {
            return; // a centre that is not finite has no place on a map
        }
        MapSphere& sphere = spheres.emplace_back();
        sphere.x = at.x;
        sphere.y = at.y;
        sphere.z = at.z;
        sphere.radius = record.radius;
        sphere.line = static_cast<std::uint32_t>(line.number);
        sphere.layer = layerOf(record.kind);
        sphere.textCheck = static_cast<std::uint16_t>(marks.textHash >> 48);
        m_distributions->add(record.distributionFile);
    }

    bool linesRead(const CheckSummary& soFar) override {
        m_map.summary = soFar;
        m_map.bounds = boundsOf(m_map.spheres.all());
        m_distributions->finish();
        return m_proceed(*this);
    }

    // From the search's threads, hence atomically.
    void overlapping(std::uint64_t line) override {
        const std::optional<std::size_t> at = m_map.sphereOfLine(line);
        if (at) {
            std::atomic_ref<bool>(m_map.spheres.fill()[*at].overlaps)
                .store(true, std::memory_order_relaxed);
        }
    }

    void wholeFile(WholeFileFindings&& found) override {
        m_map.findings.later = std::move(found.later);
        m_map.findings.overlaps = std::move(found.overlaps);
    }

    void finished(const CheckSummary& summary) override {
        m_map.summary = summary;
        m_map.findings.unlistedOverlaps = summary.unlistedOverlaps;
        m_map.findings.noResourceLine = lacksResourceLines(summary);
        // Overlaps change the colours the grids hold; those of the first look, still shown, are
        // made into points with the new colours in the cells they have, not built again.
        if (m_first) {
            m_map.top = m_first->top.withLooksOf(m_map.spheres.all());
            m_map.side = m_first->side.withLooksOf(m_map.spheres.all());
            m_first.reset();
        } else {
            buildGrids(m_map);
        }
        m_map.complete = true;
    }

    // The map as the lines alone give it, to draw while the rest is looked for: it shares the
    // spheres, the lines and the findings of each line with the map, and takes the first grids.
    std::shared_ptr<const MapData> firstLook() {
        auto first = std::make_shared<MapData>();
        m_first = first;
        first->path = m_map.path;
        first->spheres = m_map.spheres;
        first->distributions = m_map.distributions;
        first->findings.ofLines = m_map.findings.ofLines;
        first->lines = m_map.lines;
        first->summary = m_map.summary;
        first->bounds = m_map.bounds;
        // Compact while the index of the whole-file checks is held beside it: the grids of
        // points, four times their size, are made from it once the index has gone. Beyond a
        // few million spheres, reading them out of order makes the first drawing seconds late
        // rather than a tenth of one, and the first look keeps points.
        buildGrids(*first, m_map.spheres.size() <= mostForCompactFirstLook
                               ? SphereGrid::Keeping::Compact
                               : SphereGrid::Keeping::Points);
        return first;
    }

private:
    // The two views' grids, each on a thread of its own: they read the spheres alone.
    static void buildGrids(MapData& map,
                           SphereGrid::Keeping keeping = SphereGrid::Keeping::Points) {
        std::future<void> side = std::async(std::launch::async, [&map, keeping] {
            map.side.build(map.spheres.all(), SphereGrid::Plane::XZ, keeping);
        });
        map.top.build(map.spheres.all(), SphereGrid::Plane::XY, keeping);
        side.get();
    }

    // A line start now and then, for finding a line again without reading the file from its
    // beginning: every line lies less than 64 KiB and 256 lines after one.
    void noteStart(const FileLine& line) {
        if (line.number >= m_lastStart.first + linesPerStart ||
            line.offset >= m_lastStart.second + bytesPerStart) {
            m_lastStart = {line.number, line.offset};
            m_lines.starts.push_back(m_lastStart);
        }
    }

    static MapBounds boundsOf(const std::vector<MapSphere>& spheres) {
        if (spheres.empty()) {
            return {};
        }
        constexpr double inf = std::numeric_limits<double>::infinity();
        MapBounds b{inf, -inf, inf, -inf, inf, -inf, false};
        // A sphere's edge may lie past the largest double (1e308 from 1e308): the bounds stop
        // there, so that the views have a finite middle and span to fit.
        const auto edge = [](double at) {
            constexpr double largest = std::numeric_limits<double>::max();
            return std::clamp(at, -largest, largest);
        };
        for (const MapSphere& s : spheres) {
            const double r = std::max(0.0, s.radius);
            b.minX = std::min(b.minX, edge(s.x - r));
            b.maxX = std::max(b.maxX, edge(s.x + r));
            b.minY = std::min(b.minY, edge(s.y - r));
            b.maxY = std::max(b.maxY, edge(s.y + r));
            b.minZ = std::min(b.minZ, edge(s.z - r));
            b.maxZ = std::max(b.maxZ, edge(s.z + r));
        }
        return b;
    }

    MapData& m_map;
    MapLines& m_lines;
    std::shared_ptr<MapFindings::OfLines> m_ofLines;
    std::shared_ptr<SphereDistributions> m_distributions;
    std::function<bool(MapCollector&)> m_proceed;
    std::shared_ptr<const MapData> m_first; // the first look, until its grids are copied
    std::pair<std::uint64_t, std::uint64_t> m_lastStart{1, 0}; // line, offset
};

constexpr char notAFile[] = "is a device, not a file: the map window reads files and named pipes";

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
    OpenOptions open;
    // Without O_NONBLOCK, opening a named pipe waits for a writer, out of reach of a cancel.
    open.nonBlocking = true;
    open.deviceRefusal = notAFile;
    const OpenedFile file = openResourceFile(path, path, open);
    if (!file.isOpen()) {
        result.error = file.error();
        return result;
    }
    control.fileBytes = file.size();
    auto map = std::make_shared<MapData>();
    map->path = path;
    auto lines = std::make_shared<MapLines>();
    lines->path = path;
    // Lines are read again from the file when shown; what cannot be read twice is kept.
    lines->identity = MapLines::identityOf(file.fd());
    map->lines = lines;
    CountingReader buffer(file.fd(), file.pipe(), control,
                          lines->identity ? nullptr : &lines->kept);
    std::istream in(&buffer);
    MapCollector collector(*map, *lines, control.fileBytes, [&](MapCollector& found) {
        if (control.cancelled || buffer.cancelled() || buffer.endless()) {
            return false;
        }
        // Text without one resource line is shown as an empty map, with check's note; bytes
        // that are not text are not a map at all.
        if (lacksResourceLines(map->summary) && buffer.sawNul()) {
            result.error = path + ": is not a resource file: it holds binary data";
            return false;
        }
        if (!lines->identity && !buffer.keptWhole()) {
            lines->kept.clear();
            lines->keptWhole = false;
        }
        if (firstLook) {
            firstLook(found.firstLook());
        }
        control.checkingOverlaps = true;
        return true;
    });
    PassOptions options;
    options.limits = control.limits;
    // A cancel is seen between the steps, so that quitting does not wait for the rest of the
    // checks of a large map.
    options.cancel = &control.cancelled;
    const CheckSummary summary = runResourcePass(in, collector, options);
    if (control.cancelled || buffer.cancelled()) {
        result.cancelled = true;
        return result;
    }
    static_assert(LineReader::defaultMaxLineBytes == std::size_t{1} << 20, "said as 1 MiB");
    if (buffer.endless()) {
        result.error = path + ": cannot be read: more than 1 MiB came through it without a line "
                              "end, which no resource file holds, so the reading stopped there";
        return result;
    }
    if (summary.readFailed) {
        result.error = cannotBeRead(path, buffer.error(), summary.lines);
        return result;
    }
    if (!result.error.empty()) {
        return result;
    }
    if (lines->identity) {
        lines->contentHash = buffer.hash().value();
        lines->contentSize = buffer.hash().size();
    }
    result.map = std::move(map);
    return result;
}

} // namespace talvane
