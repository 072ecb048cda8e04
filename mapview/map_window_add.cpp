// The map window's additions: Edit ▸ Add Spheres…, its preview in the views, Add to Map, the
// command line to and from the clipboard, and File ▸ New.
#include "talvane/add_spheres_panel.h"
#include "talvane/counted_words.h"
#include "talvane/file_change.h"
#include "talvane/findings_model.h"
#include "talvane/local_path.h"
#include "talvane/map_editor.h"
#include "talvane/map_view.h"
#include "talvane/map_window.h"
#include "talvane/output_file.h"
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
#include <unistd.h>

namespace talvane {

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
    connect(m_addDock, &QDockWidget::visibilityChanged, &m_addContext, redraw);
    connect(m_state, &ViewState::mapChanged, &m_addContext,
            [this] { m_addPanel->setMap(m_state->map(), m_path); });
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
            m_addPanel->drawHandles(painter, top, t);
        });
        view->setPointPicker([this, top](double a, double b) { return pickPoint(top, a, b); });
        view->setDragStarter([this, top](QPointF pos, const ViewTransform& t) {
            return m_addDock->isVisible() ? m_addPanel->grabHandle(top, pos, t)
                                          : MapView::HandleDrag{};
        });
    }
}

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
    cancelLoad();
    if (!m_path.isEmpty()) {
        m_watcher.removePath(m_path);
    }
    m_path.clear();
    m_readState = {};
    setWindowTitle(tr("New map — %1").arg(QString::fromUtf8(mapViewTitle)));
    m_findings->setMap(nullptr);
    m_state->setMap(nullptr, false);
    fitMap();
    updateCounts();
    m_addPanel->setMap(nullptr, QString());
    m_addDock->show();
    statusBar()->showMessage(
        tr("A new map: it is written to a file of your choice at its first addition"));
}

std::variant<MapWindow::Addition, QString> MapWindow::appendAddition(const std::string& bytes) {
    // A pipe or a device is read once, as it comes: what it gave cannot be added to.
    const std::optional<FileVersion> expected = m_editor->version();
    if (!isRegular(m_readState) || !expected) {
        return tr("%1 is not a regular file: the spheres can be added only to a file that the "
                  "window can read again.")
            .arg(shownPath(m_path));
    }
    const std::string name = localPath(m_path);
    // Never waiting on another program's lock, which would freeze the window.
    OutputFile file(name, OutputFile::Mode::Append, OutputFile::WhenLocked::Refuse);
    noteWarnings(file.warnings());
    // Watched from before it is read, so that what another program adds without the lock until
    // the lines are in place makes the addition refused rather than lost.
    if (!file.ok() || !file.watchForChanges()) {
        return QString::fromLocal8Bit(file.error());
    }
    const QString changed = tr("%1 changed since the window read it, so nothing was added; it "
                               "is read again: look at the preview once more, then add.")
                                .arg(shownPath(m_path));
    // Under the lock: the spheres kept clear of and the line numbers are those of the map read,
    // so the file must still hold what was read, byte for byte.
    ContentHash hash;
    if (file.lockedFile() < 0 || !hashContent(file.lockedFile(), hash)) {
        return tr("%1 could not be read again, so nothing was added.").arg(shownPath(m_path));
    }
    const FileVersion before{hash.value(), hash.size()};
    if (before != *expected) {
        return changed;
    }
    if (!file.writeWhole(bytes)) {
        return file.changedMeanwhile() ? changed : QString::fromLocal8Bit(file.error());
    }
    // A line end written first, after a last line without one, is part of the change: undone,
    // the file ends as it did.
    std::string added = file.lineEndAdded() + bytes;
    hash.add(added);
    return Addition{before, FileVersion{hash.value(), hash.size()}, std::move(added)};
}

bool MapWindow::writeNewMap(const std::string& text, std::size_t count) {
    const QString path =
        m_askNewFile
            ? m_askNewFile()
            : QFileDialog::getSaveFileName(this, tr("Save the New Map"), QStringLiteral("map.res"),
                                           tr("Resource files (*.txt *.res *.ini);;All files (*)"));
    if (path.isEmpty()) {
        return false;
    }
    if (const QFileInfo chosen(path); chosen.exists() && !chosen.isFile()) {
        // A pipe would freeze the window until read; a device is no map.
        showProblem(
            tr("%1 is not a regular file, so the new map cannot be written to it.").arg(path));
        return false;
    }
    OutputFile file(localPath(path), OutputFile::Mode::Replace, OutputFile::WhenLocked::Refuse);
    noteWarnings(file.warnings());
    // A map chosen to be replaced is read under the lock it is replaced under, for Undo to put
    // back byte for byte; watched from then on, so that nothing another program adds is lost.
    std::string old;
    if (file.ok() && file.watchForChanges() && QFileInfo::exists(path) &&
        (file.lockedFile() < 0 || !readContent(file.lockedFile(), old))) {
        showProblem(tr("%1 cannot be read, so what it holds could not be kept to undo its "
                       "replacing; nothing was written.")
                        .arg(shownPath(path)));
        return false;
    }
    if (!file.writeWhole(text)) {
        showProblem(QString::fromLocal8Bit(file.error()));
        return false;
    }
    const QString spheres = countedWords(count, tr("sphere"), tr("spheres"));
    const QString step =
        old.empty() ? tr("Add %1").arg(spheres)
                    : tr("Replace %1 by %2").arg(shownPath(QFileInfo(path).fileName()), spheres);
    m_editor->pushNewFile(path, std::move(old), text, step);
    m_afterReload = tr("Wrote %1 to %2, lines 1 to %3")
                        .arg(spheres, shownPath(QFileInfo(path).fileName()), countText(count));
    sayWarnings();
    openFile(path);
    return true;
}

void MapWindow::noteWarnings(const std::vector<std::string>& warnings) {
    for (const std::string& warning : warnings) {
        const QString text = QString::fromLocal8Bit(warning);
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

bool MapWindow::addToMap() {
    if (m_load && !m_path.isEmpty()) {
        statusBar()->showMessage(tr("The map is still being read; add once it is shown"), 8000);
        return false;
    }
    const auto preview = m_addPanel->previewNow();
    if (!preview->refusal.empty()) {
        statusBar()->showMessage(
            tr("Nothing was added: %1").arg(QString::fromStdString(preview->refusal)), 8000);
        return false;
    }
    const std::size_t count = preview->at.size();
    if (m_path.isEmpty()) {
        return writeNewMap(preview->text, count);
    }
    const std::shared_ptr<const MapData>& map = m_state->map();
    const std::uint64_t linesBefore = map ? map->summary.lines : 0;
    auto written = appendAddition(preview->text);
    if (auto* problem = std::get_if<QString>(&written)) {
        statusBar()->showMessage(
            tr("Nothing was added to %1").arg(shownPath(QFileInfo(m_path).fileName())), 8000);
        showProblem(*problem);
        startLoad(m_path, m_state->map() != nullptr);
        return false;
    }
    auto& added = std::get<Addition>(written);
    m_afterReload = tr("Added %1 to %2, lines %3 to %4")
                        .arg(countedWords(count, tr("sphere"), tr("spheres")),
                             shownPath(QFileInfo(m_path).fileName()), countText(linesBefore + 1),
                             countText(linesBefore + count));
    m_editor->pushApplied(FileChange::appending(added.before.size, std::move(added.bytes)),
                          added.before, added.after,
                          tr("Add %1").arg(countedWords(count, tr("sphere"), tr("spheres"))));
    sayWarnings();
    reloadOwnWrite();
    return true;
}

} // namespace talvane
