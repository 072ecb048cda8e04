#pragma once

#include "talvane/file_change.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

class QAction;
class QDialog;
class QMainWindow;
class QMenu;
class QUndoStack;

namespace talvane {

class MapDocument;
class MapView;
class ViewState;

// The Edit menu of the map window: choosing spheres (Select All, Select Overlapping, a band or
// a Shift-click in a view), and Delete, Move Selected… (or a drag of a chosen sphere), Undo and
// Redo, each acting on the document with the lines of the spheres chosen.
class MapEditor : public QObject {
    Q_OBJECT

public:
    MapEditor(MapDocument& document, ViewState& state, const std::vector<MapView*>& views,
              QMainWindow& window);

    // Select All, Select Overlapping, Delete, Move Selected…, Undo and Redo in the Edit menu,
    // Select Overlapping in the View menu too.
    void addActions(QMenu* edit, QMenu* view);

    // The document's history and the version it edits, as the Edit menu acts on them.
    QUndoStack& undoStack();
    std::optional<FileVersion> version() const;
    // Records a change another writer made under the file's lock, as the document records its
    // own (MapDocument::record).
    void pushApplied(FileChange change, FileVersion before, FileVersion after,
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
    // The document's: a change is on disk, the message says what it was; or it was not made,
    // the message says why.
    void edited(const QString& message);
    void refused(const QString& message);

private:
    void followViews(const std::vector<MapView*>& views);
    void say(const QString& message);
    // The lines of the chosen spheres.
    std::vector<std::uint64_t> chosenLines() const;
    QDialog* makeOffsetDialog();

    MapDocument& m_document;
    ViewState& m_state;
    QMainWindow& m_window;
    QAction* m_delete = nullptr;
    QAction* m_undo = nullptr;
    QAction* m_redo = nullptr;
    QPointer<QDialog> m_offsetDialog;
};

} // namespace talvane
