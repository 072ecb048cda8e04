#pragma once

#include "talvane/map_data.h"
#include "talvane/map_document.h"

#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QDockWidget;
class QLabel;
class QMenu;
class QMessageBox;
class QPlainTextEdit;
class QProgressBar;
class QSplitter;

namespace talvane {

class AddSpheresPanel;
class FindingsModel;
class FindingsView;
class LayerFindingsFilter;
class LayersPane;
class MapEditor;
class MapView;
class ViewState;

inline constexpr char mapViewTitle[] = "Talvane Map View";

// The map window: a map document (its file, read on a worker thread into a MapData, watched and
// read again when it changes, and edited) shown in a top and a side view over one ViewState,
// its findings in a dock, the picked sphere's line in another; menus, docks and the status bar
// follow the document's signals, and its actions act on the document.
class MapWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MapWindow(QWidget* parent = nullptr);
    ~MapWindow() override;

    // The file, its map and its edits.
    MapDocument& document() const { return *m_document; }
    // Starts reading the file; the map shown so far stays until it has been read.
    void openFile(const QString& path) { m_document->open(path); }
    bool isLoading() const { return m_document->isLoading(); }
    const std::shared_ptr<const MapData>& map() const { return m_document->map(); }
    QString currentFile() const { return m_document->path(); }
    ViewState& viewState() { return *m_state; }
    MapView* topView() const { return m_top; }
    MapView* sideView() const { return m_side; }
    // Deletes, moves, undoes and redoes; the Edit menu's actions.
    MapEditor* editor() const { return m_editor; }
    // Reads the file again at once, after the window itself wrote it or found it changed: the
    // watcher's later notice of the same write does not read it a second time.
    void reloadOwnWrite() { m_document->reloadOwnWrite(); }

    // Both views side by side as they are shown: PNG or SVG by the name's ending.
    // Whole or not at all: on failure the file is left as it was and error says why.
    bool exportPicture(const QString& path, QString* error);
    // The same, said in the status bar or, failing, in a message.
    void exportPictureTo(const QString& path);

    // Edit ▸ Add Spheres…: the panel, shown beside the views or not.
    AddSpheresPanel* addSpheresPanel() const { return m_addPanel; }
    QDockWidget* addSpheresDock() const { return m_addDock; }
    // Add to Map: the panel's lines written to the map, which is read again; false when they
    // were not written, with the reason said.
    bool addToMap();
    // File ▸ New: an empty map, written at its first addition under the name this asks for (a
    // save dialog unless set).
    void newMap();
    void setNewFileAsker(std::function<QString()> ask) { m_askNewFile = std::move(ask); }

    // View ▸ Zoom to Selection: the chosen spheres whole in both views; false for none.
    bool zoomToSelection();
    // View ▸ Side View Slab… and View ▸ Grid Step…: their dialogs, opened.
    void chooseSlab();
    void chooseGridStep();
    // The Layers dock: the map's kinds and distribution files, hidden or locked.
    QDockWidget* layersDock() const { return m_layersDock; }
    LayersPane* layersPane() const { return m_layersPane; }
    // View ▸ Go to Layers: the dock in front, the keys in its table.
    void goToLayers();

signals:
    // A map is shown complete, its findings all listed, after an open or a reload.
    void mapShown();
    // The spheres of a file are drawn, before its repeats and overlaps are found.
    void firstLookShown();
    // A file could not be shown; the message says why.
    void problemShown(const QString& message);
    // The watcher saw the window's own write, which is not read a second time.
    void ownWriteSeen();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createViews();
    void createDocks();
    void createMenus();
    void createStatusBar();
    void createAddSpheres(QMenu* file, QMenu* edit);
    // The View menu's steps over the views: zoom to the chosen, the side view's slab, the grid.
    void createViewActions(QMenu* view);
    void createLayersDock();
    // Side by side while each view keeps a useful width, else one above the other.
    void arrangeViews();
    // The Details pane for the choice: one sphere's line, or what the chosen spheres are.
    void showChoice();
    void updateSnapStatus();
    void copyCommand();
    void pasteCommand();
    bool pickPoint(bool top, double a, double b);
    // The window's size, place and docks as the user last left them.
    void restoreLayout();
    void saveLayout() const;
    void fitOnScreen();

    // The document's parts shown: the map as it comes, the reading's progress, what it says.
    void followDocument();
    void showMap(const std::shared_ptr<const MapData>& map, MapChange how);
    void showLoading(const QString& path);
    void showProgress(const LoadProgress& progress);
    void showEdited(LinesEdited lines);
    void sayProblem(const QString& message, const QStringList& warnings);
    // Says a problem in a message that stays until closed, with the warnings noted since the
    // last one.
    void showProblem(const QString& message);
    // The safe writer's warnings (a partial file an earlier run left beside the map): each is
    // said once a window, with the next problem or by sayWarnings().
    void noteWarnings(const QStringList& warnings);
    void sayWarnings();
    // The name File ▸ New's first addition is written under; empty when none was given.
    QString askNewFile();
    void fitMap();
    void chooseFile();
    void chooseExport();
    void showAbout();
    void remember(const QString& path);
    void fillRecentMenu();
    void select(std::optional<std::size_t> sphere, std::optional<std::size_t> partner, bool centre);
    void findingChosen(int row);
    // The first finding of a clicked sphere's line, marked in the list.
    void showFindingOf(std::optional<std::size_t> sphere);
    void showCursor(double a, double b, bool top);
    // A line to be shown could not be read back as it was read: the file is read again, and
    // nothing of it is shown from the map that is out of date.
    void lineUnreadable();
    void updateCounts();

    MapDocument* m_document = nullptr;
    ViewState* m_state = nullptr;
    MapView* m_top = nullptr;
    MapView* m_side = nullptr;
    FindingsModel* m_findings = nullptr;
    FindingsView* m_findingsView = nullptr;
    QPlainTextEdit* m_details = nullptr;
    QSplitter* m_views = nullptr;
    LayerFindingsFilter* m_layerFilter = nullptr;
    LayersPane* m_layersPane = nullptr;
    QDockWidget* m_layersDock = nullptr;
    QLabel* m_snapStatus = nullptr;
    QPointer<QDialog> m_slabDialog;
    QPointer<QDialog> m_gridDialog;
    QLabel* m_cursor = nullptr;
    QLabel* m_counts = nullptr;
    QProgressBar* m_progress = nullptr;
    QMenu* m_recentMenu = nullptr;
    QAction* m_stretchZ = nullptr;
    QPointer<QMessageBox> m_problem;
    MapEditor* m_editor = nullptr;
    bool m_fitWhenShown = false; // a saved geometry was restored, not yet fitted with its frame

    AddSpheresPanel* m_addPanel = nullptr;
    QDockWidget* m_addDock = nullptr;
    QAction* m_addToMap = nullptr;
    std::function<QString()> m_askNewFile;
    QStringList m_warnings; // noted, not yet said
    QSet<QString> m_warned; // said or to be said
    // The context of the panel's connections: gone before the window's children are, so that
    // none is called on a window half destroyed.
    QObject m_addContext;
};

} // namespace talvane
