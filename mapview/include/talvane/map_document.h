#pragma once

#include "talvane/file_change.h"
#include "talvane/file_stamp.h"
#include "talvane/map_data.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUndoStack>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace talvane {

struct LoadResult;

// How a map shown follows the one shown before it: what the camera and the choice of spheres
// keep of it.
enum class MapChange {
    Opened,     // a file opened, or none (a new map): the camera fits it, nothing is chosen
    ReadAgain,  // the file read again, changed: the choice is found again by the spheres' bytes
    KeptLines,  // read again after the window's edit that left every line in place: by line
    Completed,  // the same reading with its repeats and overlaps found: the same spheres
    ChoiceLost, // completed, but the file read is not the one the edit in place wrote
};

// What an edit did to the file's lines, for the choice to follow.
enum class LinesEdited {
    InPlace,  // every line where it was (a move): the chosen spheres keep their lines
    Shifted,  // lines removed or put back: the lines after them moved, nothing stays chosen
    Appended, // lines added after the last: the choice is found again as after any reading
};

// How far a reading has come, every 50 ms while it lasts.
struct LoadProgress {
    qint64 elapsedMs = 0;
    std::uint64_t bytesRead = 0;
    std::uint64_t fileBytes = 0; // 0 for a pipe, whose end is not known
    bool checkingOverlaps = false;
};

// The map window's file: its path and the state it was read in, its reading on a worker thread
// (a first look, then the map complete), its watch (read again when another program changes it),
// the content last read, and the history of the window's own changes. Every edit (delete, move,
// add, and their undo and redo) is written whole through the safe writer, only to the content
// last read, and is on disk when the document says it was made; a file that changed since is
// refused and read again, so that nothing another program wrote is lost. The window and the views
// follow its signals; it knows nothing of them.
class MapDocument : public QObject {
    Q_OBJECT

public:
    // At least this many changes can be undone.
    static constexpr int undoSteps = 1000;

    explicit MapDocument(QObject* parent = nullptr);
    ~MapDocument() override;

    // The file shown; empty for none, or for a new map not yet written.
    QString path() const { return m_path; }
    // The map shown: the first look, then the complete map; none before the first.
    const std::shared_ptr<const MapData>& map() const { return m_map; }
    bool isLoading() const { return m_load != nullptr; }
    // What the window last read or wrote of its file; none while there is nothing to edit.
    std::optional<FileVersion> version() const { return m_version; }
    // The changes that can be undone, each a step that writes its change or its inverse.
    QUndoStack& history() { return m_history; }

    // Starts reading a file; the map shown so far stays until it has been read.
    void open(const QString& path);
    // Reads the file shown again (File ▸ Reload, a line read back changed).
    void reload();
    // The same, after the window itself wrote the file: the watcher's later notice of the same
    // write does not read it a second time.
    void reloadOwnWrite();
    // File ▸ New: no file, nothing shown or watched, until the first addition writes one.
    void startNew();

    // Whether the map shown can be edited now, or have spheres added; says why not.
    bool canEdit();
    bool canAdd();
    // The edits, by the lines of the file (numbered from 1); each says what was done or why not.
    bool remove(std::vector<std::uint64_t> lines);
    bool move(std::vector<std::uint64_t> lines, Offset offset);
    // Adds these lines, `count` spheres, at the end of the file shown.
    bool add(const std::string& lines, std::size_t count);
    // A new map's first addition: the lines written to the file at `path`, which is opened; what
    // it held is kept for Undo.
    bool writeNew(const QString& path, const std::string& lines, std::size_t count);
    bool undo();
    bool redo();
    // Keeps a change already on disk as the latest step of the history, made to `before` and
    // giving `after`, which edits are made against from now on: every edit ends here, and so may
    // a writer outside the document that wrote under the file's lock.
    void record(FileChange change, FileVersion before, FileVersion after, const QString& text);

signals:
    void loadStarted(const QString& path);
    void loadProgressed(const talvane::LoadProgress& progress);
    void loadEnded();
    // A first look at a map, the map complete, or none; `how` says what follows from the one
    // before. The path is the map's by then.
    void mapChanged(const std::shared_ptr<const talvane::MapData>& map, talvane::MapChange how);
    // The map is complete, and what was read said.
    void mapRead();
    // The watcher saw the window's own write, which is not read a second time.
    void ownWriteSeen();
    // A change is on disk; the message says what it was.
    void edited(const QString& message, talvane::LinesEdited lines);
    // A change was not made; the message says why.
    void refused(const QString& message);
    // For the status bar, for so many milliseconds (0: until the next).
    void said(const QString& message, int timeoutMs);
    // For a message that stays until closed: the message (none when there are only warnings),
    // and what the safe writer warned of (a partial file an earlier run left beside the map).
    void problem(const QString& message, const QStringList& warnings);

private:
    struct Load;
    class Step;
    // How an edit is said: once done, as a step of the history, and what it did to the lines.
    struct Edit {
        QString done;
        QString step;
        LinesEdited lines = LinesEdited::Shifted;
        bool addition = false; // refused, it is said as spheres not added
    };

    void startLoad(const QString& path, bool reload);
    void cancelLoad();
    void tick();
    void showFirstLook(Load& load, std::shared_ptr<const MapData> map);
    void finishLoad(Load* load, LoadResult result);
    void complete(Load& done, std::shared_ptr<const MapData> map);
    void loadFailed(const Load& done, const std::string& error);
    void watch(const QString& path);
    void unwatch(const QString& path);
    void fileChanged();
    void checkReappeared();

    // The one end of every write: done, the version written is the one edits are made against
    // and the file is read again; else why not is said.
    bool take(const EditOutcome& outcome, const Edit& edit);
    void refuse(const EditOutcome& outcome);
    void refuseAddition(const QString& why, const QStringList& warnings);
    // Writes a change of the history again, only to the content `from` and only if it gives
    // `to`: the undo and redo of every step.
    bool apply(const FileChange& change, const FileVersion& from, const FileVersion& to,
               const QString& message, LinesEdited lines);
    // An undo (back) or a redo through the history's stack.
    bool walk(bool back);

    QString m_path;                       // the file shown
    std::optional<FileStamp> m_readState; // of the file shown, as it was when last read
    std::shared_ptr<const MapData> m_map;
    std::unique_ptr<Load> m_load;
    std::vector<std::unique_ptr<Load>> m_abandoned; // cancelled, not yet finished
    QFileSystemWatcher m_watcher;
    QTimer m_changeDelay; // lets a writer finish before the file is read again
    QTimer m_reappear;    // looks for a file that went away
    QTimer m_poll;        // looks for changes of a file Qt cannot watch by its name
    QTimer m_progressTick;
    bool m_goneReported = false;
    bool m_fileTouched = false; // the file's own watch fired, not only its folder's
    bool m_ownWrite = false;    // the last write to the file was the window's own
    QString m_afterRead;        // said once the file is read again

    std::optional<FileVersion> m_version;
    QUndoStack m_history;
    QString m_historyOf; // the file the changes kept were made to
    // The content an edit in place wrote, until the map read again is shown.
    std::optional<FileVersion> m_keptLinesIn;
};

} // namespace talvane
