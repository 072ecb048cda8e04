/*
 * Turns a request for new spheres into a preview, off the thread that shows it.
 * makeAdditionPreview() reads, plans, generates and marks overlaps in that order, and the first
 * stage to refuse ends the work. PreviewWorker delays after a change, runs one thread at a time
 * and takes the result back through its own event queue. A dirty flag and a generation number
 * decide whether that result still counts. The index of the map's spheres is costly, so it is
 * passed along and kept while the map stays the same.
 */
#include "talvane/addition_preview.h"

#include "talvane/random_source.h"
#include "talvane/request_lines.h"
#include "talvane/sphere_index.h"
#include "talvane/wording.h"

#include <QThread>

namespace talvane {

namespace {

constexpr int previewDelayMs = 120; // typing a number redraws once, not at every digit
// The most one addition holds: a second or so to make and draw, some 200 MB of memory.
constexpr double maxPreviewSpheres = 1'000'000;
constexpr double maxPreviewBytes = 256.0 * (1 << 20);

// The command line streams its lines; the panel holds them, their places and their overlap
// marks, and draws them all: beyond a bound it would exhaust memory, not show a preview.
std::optional<std::string> tooLargeToHold(const GenerationRequest& request) {
    // An estimate for one line, in double so that the product cannot wrap. With 20 bytes of names
    // a million lines come to 220,000,000 bytes and pass; with 100 bytes the memory bound takes
    // over at 894,784 lines.
    const double lineBytes = 200.0 + static_cast<double>(request.distributionName.size() +
                                                         request.regenerationRate.size());
    if (request.count <= maxPreviewSpheres && request.count * lineBytes <= maxPreviewBytes) {
        return std::nullopt;
    }
    return "The panel adds at most " + groupedDigits(maxPreviewSpheres) + " spheres, and at most " +
           groupedDigits(maxPreviewBytes / (1 << 20)) +
           " MB of lines, at a time. Please ask for fewer, or add more with further additions or "
           "with talvane-resgen-cli --append.";
}

// Marks the new spheres that would overlap one of the map's.
void markOverlaps(AdditionPreview& preview, const std::vector<MapSphere>& map,
                  std::shared_ptr<const SphereIndex>& mapIndex) {
    // Built only when the caller has none, and left with the caller for the next preview. Nothing
    // here compares it with the map, so the caller must drop it when the map changes.
    if (!mapIndex) {
        auto index = std::make_shared<SphereIndex>(SphereIndex::Sorting::OnSettle);
        SphereIndex::Id id = 0;
        for (const MapSphere& s : map) {
            index->insert({s.x, s.y, s.z, s.radius}, id++);
        }
        index->settle();
        mapIndex = std::move(index);
    }
    // Kept parallel to the positions, as the drawing code reads both by the same number. The added
    // marks start false.
    preview.overlaps.resize(preview.at.size());
    for (std::size_t i = 0; i < preview.at.size(); ++i) {
        const SpherePosition& p = preview.at[i];
        if (mapIndex->anyWithin(p.x, p.y, p.z, preview.radius, 0)) {
            preview.overlaps[i] = true;
            ++preview.overlapCount;
        }
    }
}

} // namespace

std::shared_ptr<const AdditionPreview>
makeAdditionPreview(const Request& request, const std::vector<MapSphere>& map,
                    std::shared_ptr<const SphereIndex>& mapIndex) {
    auto preview = std::make_shared<AdditionPreview>();
    auto read = readRequest(request, FrontEnd::Panel);
    if (auto* refusal = std::get_if<std::string>(&read)) {
        preview->refusal = std::move(*refusal);
        return preview;
    }
    const CheckedRequest& o = std::get<CheckedRequest>(read);
    // Set before planning, so that a refusal from a later stage still carries the warnings.
    preview->warnings = oddTextWarnings(o.values, FrontEnd::Panel);
    auto planned = planOf(o, FrontEnd::Panel);
    if (auto* refusal = std::get_if<std::string>(&planned)) {
        preview->refusal = std::move(*refusal);
        return preview;
    }
    const GenerationRequest& plan = std::get<GenerationRequest>(planned);
    // Must come before generateLines(), which makes the lines the bound is there to prevent.
    if (auto refusal = tooLargeToHold(plan)) {
        preview->refusal = std::move(*refusal);
        return preview;
    }
    const std::unique_ptr<RandomSource> random = randomSourceOf(o.seed);
    auto made = generateLines(o, plan, map, *random, FrontEnd::Panel);
    if (auto* refusal = std::get_if<std::string>(&made)) {
        preview->refusal = std::move(*refusal);
        return preview;
    }
    auto& lines = std::get<GeneratedLines>(made);
    preview->text = std::move(lines.text);
    preview->at = std::move(lines.at);
    preview->radius = lines.radius;
    preview->layer = layerOf(o.kind);
    if (lines.shape) {
        preview->outline = lines.shape->outline();
    }
    preview->center = o.center.value_or(SpherePosition{});
    markOverlaps(*preview, map, mapIndex);
    return preview;
}

PreviewWorker::PreviewWorker(std::function<Request()> request, std::function<bool()> wanted,
                             QObject* parent)
    : QObject(parent), m_request(std::move(request)), m_wanted(std::move(wanted)) {
    m_delay.setSingleShot(true);
    m_delay.setInterval(previewDelayMs);
    connect(&m_delay, &QTimer::timeout, this, &PreviewWorker::start);
}

// The running thread holds this object's address, so it has to end first.
PreviewWorker::~PreviewWorker() {
    finishWorker();
}

void PreviewWorker::finishWorker() {
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
        m_worker = nullptr;
    }
}

void PreviewWorker::setMap(std::shared_ptr<const MapData> map) {
    // The index describes one map object; the same pointer set again keeps it.
    if (map != m_map) {
        m_mapIndex.reset();
    }
    m_map = std::move(map);
}

void PreviewWorker::choicesChanged() {
    // Each change restarts the delay: changes at 0, 50 and 100 ms lead to one start at 220 ms.
    m_dirty = true;
    m_preview.reset();
    m_delay.start();
    emit changed();
}

void PreviewWorker::wantedNow() {
    // start() leaves the flag set when nobody wants the preview; this is how the work is taken up
    // later.
    if (m_dirty) {
        m_delay.start();
    }
}

void PreviewWorker::start() {
    // Made when wanted; one under way is followed by another when it is made.
    if (m_worker || !m_dirty || !m_wanted()) {
        return;
    }
    // Cleared before the request is read, so a change during the work sets it again and made() can
    // tell.
    m_dirty = false;
    const std::uint64_t generation = ++m_generation;
    m_worker = QThread::create(
        [this, generation, request = m_request(), map = m_map, index = m_mapIndex]() mutable {
            static const std::vector<MapSphere> none;
            auto preview = makeAdditionPreview(request, map ? map->spheres.all() : none, index);
            // Queued, because made() waits for the thread: called directly from it, it would wait
            // for itself.
            QMetaObject::invokeMethod(
                this,
                [this, generation, preview = std::move(preview), map = std::move(map),
                 index = std::move(index)]() mutable {
                    // The index depends on the map alone, so it is worth keeping even if the
                    // preview itself is out of date.
                    if (map == m_map) {
                        m_mapIndex = std::move(index);
                    }
                    made(generation, std::move(preview));
                },
                Qt::QueuedConnection);
        });
    m_worker->start();
}

void PreviewWorker::made(std::uint64_t generation, std::shared_ptr<const AdditionPreview> preview) {
    finishWorker();
    // If start() numbered its work 5 and now() has since raised the number to 6, the late result
    // is dropped here.
    if (generation == m_generation && !m_dirty) {
        m_preview = std::move(preview);
        emit changed();
    }
    // An active delay will call start() by itself.
    if (m_dirty && !m_delay.isActive()) {
        start();
    }
}

// Returns a current preview at once; otherwise blocks while it is made on the calling thread.
std::shared_ptr<const AdditionPreview> PreviewWorker::now() {
    if (m_preview && !m_dirty) {
        return m_preview;
    }
    m_delay.stop();
    finishWorker(); // its result, queued, is dropped as out of date
    ++m_generation;
    m_dirty = false;
    static const std::vector<MapSphere> none;
    m_preview = makeAdditionPreview(m_request(), m_map ? m_map->spheres.all() : none, m_mapIndex);
    emit changed();
    return m_preview;
}

} // namespace talvane
