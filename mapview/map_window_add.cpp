// The map window's additions: Edit ▸ Add Spheres…, its preview in the views, Add to Map, the
// command line to and from the clipboard, and File ▸ New.
#include "talvane/add_spheres_panel.h"
#include "talvane/counted_words.h"
#include "talvane/findings_model.h"
#include "talvane/local_path.h"
#include "talvane/map_document.h"
#include "talvane/map_view.h"
#include "talvane/map_window.h"
#include "talvane/view_state.h"
#include "talvane/wording.h"

#include <QAction>
#include <QClipboard>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>

namespace talvane {

// Fills the File and Edit menus, then builds the panel in its hidden dock, then hooks the panel
// into both views. The views, the state and the document are used here, so they must exist before
// this runs. The hooks stay installed for good: each asks whether the dock is visible at the
// moment it is called.
void MapWindow::createAddSpheres(QMenu* file, QMenu* edit) {
    QAction* newMap = file->addAction(tr("&New"), this, &MapWindow::newMap);
    newMap->setObjectName(QStringLiteral("newMap"));
    newMap->setShortcut(QKeySequence::New);

    QAction* addSpheres = edit->addAction(tr("Add Spheres…"));
    addSpheres->setObjectName(QStringLiteral("addSpheres"));
    addSpheres->setShortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_A);
    m_addToMap = edit->addAction(tr("Add to Map"), this, [this] { addToMap(); });
    m_addToMap->setObjectName(QStringLiteral("addToMap"));
    m_addToMap->setShortcut(Qt::CTRL | Qt::Key_Return);
    QAction* copy = edit->addAction(tr("Copy as Command"), this, &MapWindow::copyCommand);
    copy->setObjectName(QStringLiteral("copyCommand"));
    copy->setShortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_C);
    QAction* paste = edit->addAction(tr("Paste Command"), this, &MapWindow::pasteCommand);
    paste->setObjectName(QStringLiteral("pasteCommand"));
    paste->setShortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_V);

    // The panel is handed the menu's own actions, so all three must be created before it.
    m_addPanel = new AddSpheresPanel(m_addToMap, copy, paste);
    auto* scroll = new QScrollArea;
    scroll->setWidget(m_addPanel);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Room for the scroll bar a long message brings, so that it never pushes the fields out of
    // sight to the right.
    scroll->setMinimumWidth(m_addPanel->minimumSizeHint().width() +
                            scroll->verticalScrollBar()->sizeHint().width());
    m_addDock = new QDockWidget(tr("Add Spheres"), this);
    m_addDock->setObjectName(QStringLiteral("addSpheresDock"));
    m_addDock->setWidget(scroll);
    addDockWidget(Qt::LeftDockWidgetArea, m_addDock);
    m_addDock->hide();
    // Tied to m_addContext rather than to the window: Qt drops these connections when that object
    // is destroyed, so none of the lambdas runs after it.
    connect(addSpheres, &QAction::triggered, &m_addContext, [this] {
        m_addDock->show();
        m_addDock->raise();
        if (auto* first = m_addPanel->findChild<QWidget*>(QStringLiteral("kind"))) {
            first->setFocus(Qt::ShortcutFocusReason);
        }
    });
    // The preview is drawn while the panel is open; copy and paste work on it closed too.
    const auto redraw = [this] {
        m_top->update();
        m_side->update();
    };
    connect(m_addPanel, &AddSpheresPanel::previewChanged, &m_addContext, redraw);
    // What the overlay draws depends on the dock being visible, so opening or closing the dock
    // must repaint both views, or a closed panel's preview would linger until the next paint.
    connect(m_addDock, &QDockWidget::visibilityChanged, &m_addContext, redraw);
    connect(m_state, &ViewState::mapChanged, &m_addContext,
            [this] { m_addPanel->setMap(m_state->map(), m_document->path()); });
    // The flag top is copied into each lambda, since the lambdas outlive the loop.
    for (MapView* view : {m_top, m_side}) {
        const bool top = view == m_top;
        view->setOverlay([this, top](QPainter& painter, const ViewTransform& t) {
            if (!m_addDock->isVisible()) {
                return;
            }
            if (const auto preview = m_addPanel->currentPreview()) {
                drawAdditionPreview(painter, *preview,
                                    top ? SphereGrid::Plane::XY : SphereGrid::Plane::XZ, t);
            }
            // Drawn after the preview, so that the handles lie on top of it.
            m_addPanel->drawHandles(painter, top, t);
        });
        view->setPointPicker([this, top](double a, double b) { return pickPoint(top, a, b); });
        view->setDragStarter([this, top](QPointF pos, const ViewTransform& t) {
            return m_addDock->isVisible() ? m_addPanel->grabHandle(top, pos, t)
                                          : MapView::HandleDrag{};
        });
    }
}

// Returns whether the panel took the point. The top view gives both X and Y; the side view shows X
// and Z, and only its Z is used: a click at (300, -40) there sets the centre's Z to -40 and leaves
// its X and Y alone.
bool MapWindow::pickPoint(bool top, double a, double b) {
    if (!m_addDock->isVisible()) {
        return false;
    }
    if (top) {
        m_addPanel->setCenter(a, b);
    } else {
        m_addPanel->setCenterZ(b);
    }
    return true;
}

void MapWindow::copyCommand() {
    const QString command = m_addPanel->command();
    QGuiApplication::clipboard()->setText(command);
    statusBar()->showMessage(tr("Copied the command: %1").arg(command), 8000);
}

// The dock is opened before the text is tried, so the panel is in sight whether or not the command
// is accepted. The text in problem is shown only when setCommand returns false.
void MapWindow::pasteCommand() {
    m_addDock->show();
    m_addDock->raise();
    QString problem;
    if (m_addPanel->setCommand(QGuiApplication::clipboard()->text(), &problem)) {
        statusBar()->showMessage(tr("The panel holds the pasted command"), 8000);
    } else {
        statusBar()->showMessage(problem, 8000);
    }
}

void MapWindow::newMap() {
    m_document->startNew();
    setWindowTitle(tr("New map — %1").arg(QString::fromUtf8(mapViewTitle)));
    m_addDock->show();
    // No time limit is given, so this hint stays until another message replaces it or the bar is
    // cleared.
    statusBar()->showMessage(
        tr("A new map: it is written to a file of your choice at its first addition"));
}

// A function set in m_askNewFile answers in place of the dialog. The path is empty when the user
// cancels the dialog, and addToMap counts on that.
QString MapWindow::askNewFile() {
    return m_askNewFile ? m_askNewFile()
                        : QFileDialog::getSaveFileName(
                              this, tr("Save the New Map"), QStringLiteral("map.res"),
                              tr("Resource files (*.txt *.res *.ini);;All files (*)"));
}

// Keeps the first appearance of each text, in order: A, B, A adds A and B, and a later B, C adds
// just C. The set m_warned is what remembers them between calls.
void MapWindow::noteWarnings(const QStringList& warnings) {
    for (const QString& text : warnings) {
        if (!m_warned.contains(text)) {
            m_warned.insert(text);
            m_warnings << text;
        }
    }
}

void MapWindow::sayWarnings() {
    if (!m_warnings.isEmpty()) {
        showProblem(QString());
    }
}

// Returns true only when the document reports the addition done. The refusal is checked before a
// file is asked for, so the user never picks a name for an addition that cannot be made.
bool MapWindow::addToMap() {
    if (!m_document->canAdd()) {
        return false;
    }
    const auto preview = m_addPanel->previewNow();
    if (!preview->refusal.empty()) {
        statusBar()->showMessage(
            tr("Nothing was added: %1").arg(QString::fromStdString(preview->refusal)), 8000);
        return false;
    }
    // Count and text come from the same preview, so the number handed to the document belongs to
    // the text handed with it.
    const std::size_t count = preview->at.size();
    if (!m_document->path().isEmpty()) {
        return m_document->add(preview->text, count);
    }
    // Reached while the map has no file yet, as after newMap. An empty path stops the && before
    // writeNew, so a cancelled dialog writes nothing.
    const QString path = askNewFile();
    return !path.isEmpty() && m_document->writeNew(path, preview->text, count);
}

} // namespace talvane
