#pragma once

#include "talvane/file_change.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUndoStack>
#include <cstddef>
#include <optional>
#include <vector>

class QAction;
class QDialog;
class QDoubleSpinBox;
class QMenu;

namespace talvane {

class MapWindow;

// The map window's edits of its file: deleting and moving the chosen spheres, and undoing and
// redoing every change, each one written whole through the safe writer and only to the content
// the window last read. A file that changed since is refused and read again; nothing another
// program wrote is lost. Every change is on disk when the status bar says it was made.
class MapEditor : public QObject {
    Q_OBJECT

public:
    // At least this many changes can be undone.
    static constexpr int undoSteps = 1000;

    explicit MapEditor(MapWindow& window);

    // Select All, Select Overlapping, Delete, Move Selected…, Undo and Redo in the Edit menu,
    // Select Overlapping in the View menu too.
    void addActions(QMenu* edit, QMenu* view);

    QUndoStack& undoStack() { return m_stack; }
    // What the window last read or wrote of its file; none while there is nothing to edit.
    std::optional<FileVersion> version() const { return m_version; }

    // Records a change another part of the window has already written (an addition appended
    // under the file's lock), so that it can be undone and redone like the others. `before` is
    // the version the change was made to (the one version() gave), `after` the one written; from
    // now on edits are made against `after`. The caller reads the file again with
    // MapWindow::reloadOwnWrite().
    void pushApplied(FileChange change, FileVersion before, FileVersion after,
                     const QString& description);
    // Records the first addition to a new map, written at `path` (which the window is about to
    // open) over what it held: undone, it holds that again (empty, for a file made new).
    void pushNewFile(const QString& path, std::string old, const std::string& lines,
                     const QString& description);

    // The edits themselves; each says in the status bar what was done, or why not.
    void selectAll();
    void selectOverlapping();
    bool deleteChosen();
    bool moveChosen(Offset offset);
    bool undo();
    bool redo();
    // Asks for the offset to move the chosen spheres by.
    void chooseOffset();

    QAction* deleteAction() const { return m_delete; }
    QAction* undoAction() const { return m_undo; }
    QAction* redoAction() const { return m_redo; }

signals:
    // A change is on disk; the message says what it was.
    void edited(const QString& message);
    // A change was not made; the message says why.
    void refused(const QString& message);

private:
    // Whether the map shown can be edited now; says why not when it cannot.
    bool ready();
    // Takes the outcome of a write: true when it is on disk.
    bool finish(const EditOutcome& outcome, const QString& message, bool keepChoice);
    void mapShown();
    // The lines of the chosen spheres.
    std::vector<std::uint64_t> chosenLines() const;
    QString linesText(const std::vector<std::uint64_t>& lines) const;

    MapWindow& m_window;
    QUndoStack m_stack;
    std::optional<FileVersion> m_version;
    QString m_path;           // of the file the changes kept were made to
    QString m_pendingMessage; // shown once the map is read again after a write
    // The content a move kept the choice by line for, until the map read again is shown.
    std::optional<FileVersion> m_choiceKeptIn;
    QAction* m_delete = nullptr;
    QAction* m_undo = nullptr;
    QAction* m_redo = nullptr;
    QPointer<QDialog> m_offsetDialog;
};

} // namespace talvane
