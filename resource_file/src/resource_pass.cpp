#include "talvane/resource_pass.h"

#include "cores.h"
#include "talvane/resource_reader.h"
#include "talvane/sphere_index.h"
#include "talvane/sphere_pairs.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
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

    void line(const FileLine& line, const ResourceLineReading& reading, std::uint64_t hash) {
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
            marks.textHash = hash;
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
        if (m_sink.streamsWholeFile()) {
            const std::uint64_t listed = handOnByLine();
            if (cancelled()) {
                return m_summary;
            }
            m_spheres = SphereIndex();
            m_summary.warnings += m_repeats.size() + listed + m_summary.unlistedOverlaps;
            m_sink.finished(m_summary);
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
    std::vector<OverlappingPair>
    findOverlaps(const std::function<void(const OverlappingPair&)>& listPair = {},
                 std::uint64_t* handed = nullptr) {
        const OverlapSearch search = findOverlappingPairs(
            m_spheres, m_options.limits.listedOverlaps, pairsToCount(m_options.limits),
            [this](SphereIndex::Id id) { m_sink.overlapping(placeOf(id)); }, listPair);
        const std::uint64_t listed = handed ? *handed : search.first.size();
        m_summary.unlistedOverlaps += search.pairs - listed;
        m_summary.overlapsCounted = search.counted;
        m_summary.overlappingSpheres = search.overlapping;
        return search.first;
    }

    // The listed overlaps handed on as they are found, the repeats merged in by line as
    // mergeByLine does; how many overlaps were listed.
    std::uint64_t handOnByLine() {
        std::size_t r = 0;
        std::uint64_t listed = 0;
        const auto repeatsBefore = [&](std::uint64_t line) {
            for (; r < m_repeats.size() && m_repeats[r].line < line; ++r) {
                m_sink.wholeFileFinding(m_repeats[r].line, RepeatedLine{m_repeats[r].otherLine});
            }
        };
        findOverlaps(
            [&](const OverlappingPair& pair) {
                repeatsBefore(placeOf(pair.later));
                m_sink.wholeFileFinding(
                    placeOf(pair.later),
                    SphereOverlap{placeOf(pair.earlier), pair.distance, pair.radiusSum});
                ++listed;
            },
            &listed);
        if (!cancelled()) {
            repeatsBefore(std::numeric_limits<std::uint64_t>::max());
        }
        return listed;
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

// Resource lines read on threads of their own, a batch at a time, and handed on in the order of
// the file: the parsing is most of a pass's work that is done line by line.
struct Batch {
    std::string text; // the lines' kept bytes, one after another
    std::vector<std::size_t> starts;
    std::vector<FileLine> lines; // their texts as the reader gave them: see lineAt
    std::vector<ResourceLineReading> readings;
    std::vector<std::uint64_t> hashes;

    // Made on the reading thread: sound lines then cost a worker no allocation, and so no memory
    // pool of its own. A batch is used again once handed on, its room kept: made afresh, each
    // batch's arrays would be mapped, faulted in and unmapped again, on every core.
    // The workers write only the readings and hashes: a line's place, which the reading thread
    // writes again for the next use, is not taken to a worker's cache and back.
    void makeRoom() {
        if (readings.size() < lines.size()) {
            readings.resize(lines.size());
            hashes.resize(lines.size());
        }
    }

    // Line i with its text in the batch.
    FileLine lineAt(std::size_t i) const {
        FileLine line = lines[i];
        line.text = std::string_view(text).substr(starts[i], line.text.size());
        return line;
    }

    void clear() {
        text.clear();
        starts.clear();
        lines.clear();
    }

    void read(bool hashed) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const FileLine line = lineAt(i);
            readings[i] = readGivenLine(line);
            hashes[i] = hashed && line.complete() ? lineTextHash(line.text) : 0;
        }
    }
};

constexpr std::size_t batchLines = 1024;
constexpr std::size_t batchBytes = std::size_t{1} << 20;

// Threads that run the tasks given to them, oldest first, until it goes.
class Workers {
public:
    explicit Workers(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            m_threads.emplace_back([this] { work(); });
        }
    }
    ~Workers() {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread& thread : m_threads) {
            thread.join();
        }
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    std::future<void> run(std::function<void()> job) {
        std::packaged_task<void()> task(std::move(job));
        std::future<void> done = task.get_future();
        {
            const std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        m_wake.notify_one();
        return done;
    }

private:
    void work() {
        for (;;) {
            std::packaged_task<void()> task;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
                if (m_tasks.empty()) {
                    return;
                }
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::packaged_task<void()>> m_tasks;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace

CheckSummary runResourcePass(std::istream& in, ResourceSink& sink, const PassOptions& options) {
    LineReader reader(in);
    Pass pass(sink, options);
    const bool hashed = options.wholeFileChecks;
    const std::size_t cores = usableCores();
    // Batches in reading; the oldest is handed on before another is begun beyond this many, so
    // that memory stays bounded however large the file.
    const std::size_t inFlight = cores == 1 ? 0 : cores + 1;
    std::deque<std::pair<std::unique_ptr<Batch>, std::future<void>>> reading;
    // Declared after the batches, so that on a throw the workers finish them before they go.
    std::optional<Workers> workers;
    if (inFlight > 0) {
        workers.emplace(cores);
    }
    std::vector<std::unique_ptr<Batch>> spare;
    const auto handOn = [&] {
        auto& [batch, done] = reading.front();
        done.get();
        for (std::size_t i = 0; i < batch->lines.size(); ++i) {
            pass.line(batch->lineAt(i), batch->readings[i], batch->hashes[i]);
        }
        batch->clear();
        spare.push_back(std::move(batch));
        reading.pop_front();
    };
    auto batch = std::make_unique<Batch>();
    const auto send = [&] {
        if (batch->lines.empty()) {
            return;
        }
        batch->makeRoom();
        if (inFlight == 0) {
            batch->read(hashed);
            for (std::size_t i = 0; i < batch->lines.size(); ++i) {
                pass.line(batch->lineAt(i), batch->readings[i], batch->hashes[i]);
            }
            batch->clear();
            return;
        }
        if (reading.size() >= inFlight) {
            handOn();
        }
        Batch* taken = batch.get();
        std::future<void> done = workers->run([taken, hashed] { taken->read(hashed); });
        reading.emplace_back(std::move(batch), std::move(done));
        if (spare.empty()) {
            batch = std::make_unique<Batch>();
        } else {
            batch = std::move(spare.back());
            spare.pop_back();
        }
    };
    FileLine line;
    std::uint64_t lines = 0;
    while (reader.next(line)) {
        lines = line.number;
        if (!givesResourceLine(line)) {
            continue;
        }
        batch->starts.push_back(batch->text.size());
        batch->text.append(line.text);
        batch->lines.push_back(line);
        if (batch->lines.size() >= batchLines || batch->text.size() >= batchBytes) {
            send();
        }
    }
    send();
    while (!reading.empty()) {
        handOn();
    }
    // Their room goes before the whole-file checks take theirs.
    spare.clear();
    batch.reset();
    return pass.finish(lines, reader.failed());
}

} // namespace talvane
