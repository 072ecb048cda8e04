// The map document's file: reading it on a worker thread, its watch, and what is said of both.
#include "talvane/map_document.h"

#include "talvane/counted_words.h"
#include "talvane/local_path.h"
#include "talvane/map_loader.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QThread>
#include <utility>

namespace talvane {

namespace {

QString folderOf(const QString& path) {
    return QFileInfo(path).absolutePath();
}

// What a path names, as far as telling whether it changed goes; none when nothing is there.
std::optional<FileStamp> stateOf(const QString& path) {
    return FileStamp::ofPath(localPath(path));
}

} // namespace

struct MapDocument::Load {
    QString path;
    bool reload = false;
    std::shared_ptr<LoadControl> control = std::make_shared<LoadControl>();
    QThread* thread = nullptr;
    QElapsedTimer started;
    bool shown = false; // its first look is on screen
    bool saidWaiting = false;
    std::optional<FileStamp> state; // of the file as the load began
    std::size_t spheresBefore = 0;
    // The content the edit in place before it wrote, the choice kept by line for it.
    std::optional<FileVersion> keptLinesIn;

    ~Load() {
        if (thread) {
            control->cancelled = true;
            thread->wait();
            delete thread;
        }
    }
};

MapDocument::MapDocument(QObject* parent) : QObject(parent) {
    m_history.setUndoLimit(undoSteps);
    m_changeDelay.setSingleShot(true);
    m_changeDelay.setInterval(250);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] {
        m_fileTouched = true;
        m_changeDelay.start();
    });
    // The file's folder too: a file that was gone, or a folder for a while, is noticed when it
    // is back, and a watch lost with it is set again.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this,
            [this] { m_changeDelay.start(); });
    connect(&m_changeDelay, &QTimer::timeout, this, &MapDocument::fileChanged);
    m_poll.setInterval(1000);
    connect(&m_poll, &QTimer::timeout, this, [this] {
        if (!m_load && !m_path.isEmpty() && stateOf(m_path) != m_readState) {
            m_fileTouched = true;
            m_changeDelay.start();
        }
    });
    m_reappear.setInterval(500);
    connect(&m_reappear, &QTimer::timeout, this, &MapDocument::checkReappeared);
    m_progressTick.setInterval(50);
    connect(&m_progressTick, &QTimer::timeout, this, &MapDocument::tick);
}

MapDocument::~MapDocument() = default;

void MapDocument::open(const QString& path) {
    startLoad(path, false);
}

void MapDocument::reload() {
    if (!m_path.isEmpty()) {
        startLoad(m_path, m_map != nullptr);
    }
}

void MapDocument::reloadOwnWrite() {
    m_ownWrite = true;
    startLoad(m_path, m_map != nullptr);
}

void MapDocument::startNew() {
    cancelLoad();
    if (!m_path.isEmpty()) {
        m_watcher.removePath(m_path);
    }
    m_path.clear();
    m_readState = {};
    m_map.reset();
    emit mapChanged(m_map, MapChange::Opened);
}

void MapDocument::cancelLoad() {
    if (m_load) {
        m_load->control->cancelled = true;
        m_abandoned.push_back(std::move(m_load));
    }
}

void MapDocument::startLoad(const QString& path, bool reload) {
    cancelLoad();
    m_load = std::make_unique<Load>();
    Load* load = m_load.get();
    load->path = path;
    load->reload = reload;
    load->started.start();
    load->state = stateOf(path);
    if (path == m_path) {
        m_readState = load->state;
    }
    const std::string file = localPath(path);
    const std::shared_ptr<LoadControl> control = load->control;
    load->spheresBefore = m_map ? m_map->spheres.size() : 0;
    load->thread = QThread::create([this, load, file, control] {
        const auto firstLook = [this, load](std::shared_ptr<const MapData> map) {
            QMetaObject::invokeMethod(
                this,
                [this, load, map = std::move(map)]() mutable {
                    if (load == m_load.get()) {
                        showFirstLook(*load, std::move(map));
                    }
                },
                Qt::QueuedConnection);
        };
        LoadResult result = loadMap(file, *control, firstLook);
        QMetaObject::invokeMethod(
            this,
            [this, load, result = std::move(result)]() mutable {
                finishLoad(load, std::move(result));
            },
            Qt::QueuedConnection);
    });
    load->thread->start();
    m_progressTick.start();
    emit loadStarted(path);
}

void MapDocument::tick() {
    if (!m_load) {
        return;
    }
    const LoadControl& c = *m_load->control;
    if (c.waitingForInput && c.bytesRead == 0 && !m_load->saidWaiting) {
        m_load->saidWaiting = true;
        emit said(tr("Waiting for a program to write into %1…").arg(shownName(m_load->path)), 0);
    }
    emit loadProgressed(
        {m_load->started.elapsed(), c.bytesRead, c.fileBytes, c.checkingOverlaps.load()});
}

void MapDocument::showFirstLook(Load& load, std::shared_ptr<const MapData> map) {
    load.shown = true;
    const bool keepCamera = load.reload && m_map != nullptr;
    if (!load.reload && !m_path.isEmpty() && m_path != load.path) {
        unwatch(m_path);
        if (folderOf(m_path) != folderOf(load.path)) {
            m_watcher.removePath(folderOf(m_path));
        }
    }
    m_path = load.path;
    m_readState = load.state;
    m_goneReported = false;
    m_reappear.stop();
    watch(m_path);
    m_map = std::move(map);
    load.keptLinesIn = std::exchange(m_keptLinesIn, std::nullopt);
    emit mapChanged(m_map, !keepCamera        ? MapChange::Opened
                           : load.keptLinesIn ? MapChange::KeptLines
                                              : MapChange::ReadAgain);
    emit said(tr("Looking for repeats and overlaps in %1…").arg(shownName(m_path)), 0);
}

void MapDocument::finishLoad(Load* load, LoadResult result) {
    if (load != m_load.get()) {
        std::erase_if(m_abandoned, [load](const auto& l) { return l.get() == load; });
        return;
    }
    const std::unique_ptr<Load> done = std::move(m_load);
    m_progressTick.stop();
    emit loadEnded();
    if (result.cancelled) {
        return;
    }
    if (!result.map) {
        loadFailed(*done, result.error);
        return;
    }
    complete(*done, std::move(result.map));
}

void MapDocument::loadFailed(const Load& done, const std::string& error) {
    // Nothing was shown of it: a file is either shown whole or not at all.
    emit said(done.reload ? tr("%1 could not be read again; the map shows it as it was last read")
                                .arg(shownName(done.path))
                          : QString(),
              0);
    emit problem(QString::fromStdString(error), {});
    m_afterRead.clear();
    if (done.reload) {
        m_readState = done.state;
        watch(done.path); // it may be put right
    }
}

void MapDocument::complete(Load& done, std::shared_ptr<const MapData> map) {
    if (!done.shown) {
        showFirstLook(done, std::move(map));
    } else {
        m_map = std::move(map);
    }
    if (m_path != m_historyOf) {
        // Another file: the changes kept were made to the one before.
        m_history.clear();
        m_historyOf = m_path;
    }
    const MapLines& lines = *m_map->lines;
    m_version = lines.contentHash
                    ? std::optional(FileVersion{*lines.contentHash, lines.contentSize})
                    : std::nullopt;
    // Another program wrote between the window's move and its reading: the lines kept chosen may
    // name other spheres now.
    const bool lost = done.keptLinesIn && *done.keptLinesIn != m_version;
    emit mapChanged(m_map, lost ? MapChange::ChoiceLost : MapChange::Completed);
    const QString name = shownName(done.path);
    const std::size_t after = m_map->spheres.size(), before = done.spheresBefore;
    if (!m_afterRead.isEmpty()) {
        emit said(std::exchange(m_afterRead, QString()), 0);
    } else if (done.reload) {
        const QString change = after == before  ? tr("no change in the count")
                               : after > before ? tr("%1 more").arg(countText(after - before))
                                                : tr("%1 fewer").arg(countText(before - after));
        emit said(tr("%1 changed on disk and was read again: %2 (%3)")
                      .arg(name, countedWords(after, tr("sphere"), tr("spheres")), change),
                  0);
    } else {
        emit said(tr("Opened %1 in %2 s")
                      .arg(name, QLocale().toString(done.started.elapsed() / 1000.0, 'f', 2)),
                  8000);
    }
    emit mapRead();
}

void MapDocument::watch(const QString& path) {
    const QString folder = folderOf(path);
    // Qt watches a name as UTF-8 reads it: one that is not is looked at on a timer instead.
    if (!qtNamesIt(path)) {
        m_poll.start();
        return;
    }
    m_poll.stop();
    if (!m_watcher.directories().contains(folder) && QFileInfo(folder).isDir()) {
        m_watcher.addPath(folder);
    }
    // A file replaced by renaming another onto it is a new file: watched again each time. A
    // folder or a pipe in its place is left to the folder's watch.
    if (!m_watcher.files().contains(path) && isRegular(stateOf(path))) {
        m_watcher.addPath(path);
    }
}

void MapDocument::unwatch(const QString& path) {
    m_watcher.removePath(path);
}

void MapDocument::fileChanged() {
    if (m_path.isEmpty()) {
        return;
    }
    const bool touched = std::exchange(m_fileTouched, false);
    if (std::exchange(m_ownWrite, false) && stateOf(m_path) == m_readState) {
        // The window's own write, read again already: only the watch is set again.
        unwatch(m_path);
        watch(m_path);
        emit ownWriteSeen();
        return;
    }
    if (!touched && stateOf(m_path) == m_readState) {
        watch(m_path); // another file of its folder changed
        return;
    }
    if (stateOf(m_path)) {
        m_reappear.stop(); // back, as its folder's watch tells
        unwatch(m_path);
        watch(m_path);
        startLoad(m_path, m_map != nullptr);
        return;
    }
    // Writers that replace a file leave a moment without one: look again before saying so.
    m_reappear.start();
}

void MapDocument::checkReappeared() {
    if (stateOf(m_path)) {
        m_reappear.stop();
        watch(m_path);
        startLoad(m_path, m_map != nullptr);
        return;
    }
    if (!m_goneReported) {
        m_goneReported = true;
        emit said(tr("%1 is gone; the map shows it as it was last read").arg(shownName(m_path)), 0);
        emit problem(tr("%1 was deleted or moved away. The map shows it as it was last read, and "
                        "is read again if the file comes back.")
                         .arg(shownPath(m_path)),
                     {});
    }
}

} // namespace talvane
