#include "talvane/map_window.h"

#include "talvane/counted_words.h"
#include "talvane/findings_model.h"
#include "talvane/findings_view.h"
#include "talvane/local_path.h"
#include "talvane/map_editor.h"
#include "talvane/map_renderer.h"
#include "talvane/map_view.h"
#include "talvane/output_file.h"
#include "talvane/sphere_text.h"
#include "talvane/version.h"
#include "talvane/view_state.h"
#include "talvane/wording.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontInfo>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QSettings>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QSvgGenerator>
#include <QThread>
#include <QToolBar>
#include <utility>

namespace talvane {

namespace {

constexpr int maxRecentFiles = 10;
const QString recentKey = QStringLiteral("recentFiles");
const QString geometryKey = QStringLiteral("window/geometry");
const QString layoutKey = QStringLiteral("window/docks");
constexpr int layoutVersion = 1; // a layout saved by another arrangement of docks is not used
constexpr int progressSteps = 1000;
constexpr int progressShownAfterMs = 150; // small files open without a flicker of a bar
constexpr double zoomStep = 1.25;

QString folderOf(const QString& path) {
    return QFileInfo(path).absolutePath();
}

// A file's name as the window shows it.
QString shownName(const QString& path) {
    return shownPath(path.section(QLatin1Char('/'), -1));
}

// A tool button's tip names its keys too, as its menu entry does.
void tipWithShortcut(QAction* action) {
    const QKeySequence keys = action->shortcut();
    if (!keys.isEmpty()) {
        action->setToolTip(MapWindow::tr("%1 (%2)").arg(action->toolTip(),
                                                        keys.toString(QKeySequence::NativeText)));
    }
}

} // namespace

MapWindow::FileState MapWindow::stateOf(const QString& path) {
    return FileStamp::ofPath(localPath(path));
}

struct MapWindow::Load {
    QString path;
    bool reload = false;
    std::shared_ptr<LoadControl> control = std::make_shared<LoadControl>();
    QThread* thread = nullptr;
    QElapsedTimer started;
    bool shown = false; // its first look is on screen
    bool saidWaiting = false;
    FileState state; // of the file as the load began
    std::size_t spheresBefore = 0;

    ~Load() {
        if (thread) {
            control->cancelled = true;
            thread->wait();
            delete thread;
        }
    }
};

MapWindow::MapWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QString::fromUtf8(mapViewTitle));
    // The installed icon, by the name the desktop entry gives it, so that a task bar shows the
    // window as its menu entry; the one built in where it is not installed.
    setWindowIcon(QIcon::fromTheme(QStringLiteral(TALVANE_APP_ID),
                                   QIcon(QStringLiteral(":/talvane/mapview/app-icon.svg"))));
    setAcceptDrops(true);
    m_state = new ViewState(this);
    createViews();
    createDocks();
    m_editor = new MapEditor(*this);
    createMenus();
    createStatusBar();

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
    connect(&m_changeDelay, &QTimer::timeout, this, &MapWindow::fileChanged);
    m_poll.setInterval(1000);
    connect(&m_poll, &QTimer::timeout, this, [this] {
        if (!m_load && !m_path.isEmpty() && stateOf(m_path) != m_readState) {
            m_fileTouched = true;
            m_changeDelay.start();
        }
    });
    m_reappear.setInterval(500);
    connect(&m_reappear, &QTimer::timeout, this, &MapWindow::checkReappeared);
    m_progressTick.setInterval(50);
    connect(&m_progressTick, &QTimer::timeout, this, &MapWindow::updateProgress);

    connect(m_state, &ViewState::selectionChanged, this, [this] {
        const auto& map = m_state->map();
        const auto selected = m_state->selected();
        if (map && selected) {
            const std::optional<QString> details = sphereDetails(*map, *selected);
            if (!details) {
                lineUnreadable();
                return;
            }
            m_details->setPlainText(*details);
        }
    });
    resize(1200, 760);
    restoreLayout();
}

MapWindow::~MapWindow() = default;

void MapWindow::restoreLayout() {
    const QSettings settings;
    m_fitWhenShown = restoreGeometry(settings.value(geometryKey).toByteArray());
    restoreState(settings.value(layoutKey).toByteArray(), layoutVersion);
    fitOnScreen();
}

// A size saved on a larger screen, or a place on one that is gone, would leave the status bar
// and the docks out of reach: the window is kept within the screen it opens on, its frame too.
void MapWindow::fitOnScreen() {
    if (isMaximized() || isFullScreen()) {
        return; // the desktop fits those
    }
    const QScreen* on = QGuiApplication::screenAt(frameGeometry().center());
    const QRect available = (on ? on : screen())->availableGeometry();
    const QRect frame = frameGeometry(), inner = geometry();
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
                           frame.right() - inner.right(), frame.bottom() - inner.bottom());
    const QSize fits = inner.size().boundedTo(available.size().shrunkBy(margins));
    if (fits != inner.size()) {
        resize(fits.expandedTo(minimumSize()));
    }
    const QSize whole = size().grownBy(margins);
    const int x =
        std::max(available.left(), std::min(frame.left(), available.right() + 1 - whole.width()));
    const int y =
        std::max(available.top(), std::min(frame.top(), available.bottom() + 1 - whole.height()));
    if (QPoint(x, y) != frame.topLeft()) {
        move(x, y);
    }
}

void MapWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Once shown the frame is known: a restored window is fitted again with it.
    if (!event->spontaneous() && std::exchange(m_fitWhenShown, false)) {
        fitOnScreen();
    }
}

void MapWindow::saveLayout() const {
    QSettings settings;
    settings.setValue(geometryKey, saveGeometry());
    settings.setValue(layoutKey, saveState(layoutVersion));
}

void MapWindow::closeEvent(QCloseEvent* event) {
    saveLayout();
    QMainWindow::closeEvent(event);
}

const std::shared_ptr<const MapData>& MapWindow::map() const {
    return m_state->map();
}

void MapWindow::createViews() {
    m_top = new MapView(*m_state, SphereGrid::Plane::XY);
    m_top->setObjectName(QStringLiteral("topView"));
    m_side = new MapView(*m_state, SphereGrid::Plane::XZ);
    m_side->setObjectName(QStringLiteral("sideView"));
    auto* views = new QSplitter(Qt::Horizontal);
    views->addWidget(m_top);
    views->addWidget(m_side);
    views->setChildrenCollapsible(false);
    setCentralWidget(views);

    for (MapView* view : {m_top, m_side}) {
        const bool top = view == m_top;
        connect(view, &MapView::cursorMoved, this,
                [this, top](double a, double b) { showCursor(a, b, top); });
        connect(view, &MapView::cursorLeft, this, [this] { m_cursor->clear(); });
        connect(view, &MapView::sphereClicked, this, [this](std::optional<std::size_t> sphere) {
            select(sphere, {}, false);
            showFindingOf(sphere);
        });
        connect(view, &MapView::fileChanged, this, &MapWindow::lineUnreadable);
        connect(view, &MapView::resized, this, [this] {
            if (m_state->fitted()) {
                fitMap();
            }
        });
    }
}

void MapWindow::createDocks() {
    m_findings = new FindingsModel(this);
    m_findingsView = new FindingsView;
    m_findingsView->setObjectName(QStringLiteral("findings"));
    m_findingsView->setAccessibleName(tr("Findings"));
    m_findingsView->setModel(m_findings);
    connect(m_findings, &FindingsModel::fileChanged, this, &MapWindow::lineUnreadable);
    m_findingsView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_findingsView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_findingsView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_findingsView->setRowHeight(fontMetrics().height() + 6);
    m_findingsView->horizontalHeader()->setStretchLastSection(true);
    m_findingsView->horizontalHeader()->setSectionResizeMode(FindingsModel::LineColumn,
                                                             QHeaderView::ResizeToContents);
    m_findingsView->horizontalHeader()->setSectionResizeMode(FindingsModel::LevelColumn,
                                                             QHeaderView::ResizeToContents);
    connect(m_findingsView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { findingChosen(current.row()); });
    auto* findingsDock = new QDockWidget(tr("Findings"), this);
    findingsDock->setObjectName(QStringLiteral("findingsDock"));
    findingsDock->setWidget(m_findingsView);
    addDockWidget(Qt::BottomDockWidgetArea, findingsDock);

    m_details = new QPlainTextEdit;
    m_details->setObjectName(QStringLiteral("details"));
    m_details->setReadOnly(true);
    m_details->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_details->setPlaceholderText(tr("Click a sphere or a finding to see its line here."));
    auto* detailsDock = new QDockWidget(tr("Details"), this);
    detailsDock->setObjectName(QStringLiteral("detailsDock"));
    detailsDock->setWidget(m_details);
    addDockWidget(Qt::RightDockWidgetArea, detailsDock);
    resizeDocks({findingsDock}, {170}, Qt::Vertical);
    resizeDocks({detailsDock}, {260}, Qt::Horizontal);
}

void MapWindow::createMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    edit->setObjectName(QStringLiteral("editMenu"));
    createAddSpheres(file, edit);
    QAction* open = file->addAction(tr("&Open…"), this, &MapWindow::chooseFile);
    open->setObjectName(QStringLiteral("open"));
    open->setShortcut(QKeySequence::Open);
    m_recentMenu = file->addMenu(tr("Open &Recent"));
    m_recentMenu->setObjectName(QStringLiteral("recent"));
    fillRecentMenu();
    QAction* reload = file->addAction(tr("Re&load"), this, [this] {
        if (!m_path.isEmpty()) {
            startLoad(m_path, m_state->map() != nullptr);
        }
    });
    reload->setShortcut(QKeySequence::Refresh);
    file->addSeparator();
    QAction* exportPicture =
        file->addAction(tr("&Export Picture…"), this, &MapWindow::chooseExport);
    exportPicture->setObjectName(QStringLiteral("exportPicture"));
    exportPicture->setShortcut(Qt::CTRL | Qt::Key_E);
    file->addSeparator();
    QAction* quit = file->addAction(tr("&Quit"), this, &QWidget::close);
    quit->setObjectName(QStringLiteral("quit"));
    quit->setShortcut(QKeySequence::Quit);

    QMenu* view = menuBar()->addMenu(tr("&View"));
    QAction* zoomIn = view->addAction(tr("Zoom &In"), this, [this] { m_state->zoom(zoomStep); });
    zoomIn->setObjectName(QStringLiteral("zoomIn"));
    zoomIn->setShortcuts({QKeySequence::ZoomIn, Qt::CTRL | Qt::Key_Equal});
    QAction* zoomOut =
        view->addAction(tr("Zoom &Out"), this, [this] { m_state->zoom(1 / zoomStep); });
    zoomOut->setObjectName(QStringLiteral("zoomOut"));
    zoomOut->setShortcuts({QKeySequence::ZoomOut});
    QAction* fit = view->addAction(tr("&Fit the Map"), this, &MapWindow::fitMap);
    fit->setObjectName(QStringLiteral("fit"));
    fit->setShortcut(Qt::CTRL | Qt::Key_0);
    view->addSeparator();
    m_stretchZ = view->addAction(tr("Stretch &Z"));
    m_stretchZ->setObjectName(QStringLiteral("stretchZ"));
    m_stretchZ->setCheckable(true);
    m_stretchZ->setToolTip(tr("Draw Z larger than X in the side view, so that a flat-ish map "
                              "fills it; unticked, Z is drawn to the scale of X"));
    connect(m_stretchZ, &QAction::toggled, this,
            [this](bool on) { m_state->setStretchZ(on, QSizeF(m_side->size())); });
    view->addSeparator();
    m_editor->addActions(edit, view);
    // Undo and Redo head the Edit menu, as in other editors.
    QAction* first = edit->actions().value(0);
    edit->insertAction(first, m_editor->undoAction());
    edit->insertAction(first, m_editor->redoAction());
    edit->insertSeparator(first);
    view->addSeparator();
    for (QDockWidget* dock : findChildren<QDockWidget*>()) {
        view->addAction(dock->toggleViewAction());
    }

    QToolBar* tools = addToolBar(tr("View"));
    tools->setObjectName(QStringLiteral("viewToolBar"));
    tools->addAction(open);
    tools->addSeparator();
    tools->addAction(zoomIn);
    tools->addAction(zoomOut);
    tools->addAction(fit);
    tools->addAction(m_stretchZ);
    for (QAction* action : tools->actions()) {
        tipWithShortcut(action);
    }

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    QAction* about = help->addAction(tr("&About %1").arg(QString::fromUtf8(mapViewTitle)), this,
                                     &MapWindow::showAbout);
    about->setObjectName(QStringLiteral("about"));
}

void MapWindow::createStatusBar() {
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setRange(0, progressSteps);
    m_progress->setMaximumWidth(220);
    m_progress->hide();
    m_cursor = new QLabel;
    m_cursor->setObjectName(QStringLiteral("cursor"));
    m_counts = new QLabel;
    m_counts->setObjectName(QStringLiteral("counts"));
    statusBar()->addPermanentWidget(m_progress);
    statusBar()->addPermanentWidget(m_cursor);
    statusBar()->addPermanentWidget(m_counts);
    updateCounts();
}

void MapWindow::openFile(const QString& path) {
    startLoad(path, false);
}

void MapWindow::cancelLoad() {
    if (m_load) {
        m_load->control->cancelled = true;
        m_abandoned.push_back(std::move(m_load));
    }
}

void MapWindow::startLoad(const QString& path, bool reload) {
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
    load->spheresBefore = m_state->map() ? m_state->map()->spheres.size() : 0;
    load->thread = QThread::create([this, load, file, control] {
        const auto firstLook = [this, load](std::shared_ptr<const MapData> map) {
            QMetaObject::invokeMethod(
                this,
                [this, load, map = std::move(map)]() mutable {
                    if (load == m_load.get()) {
                        showMap(*load, std::move(map));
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
    m_progress->setRange(0, progressSteps);
    m_progress->setValue(0);
    m_progress->setFormat(QStringLiteral("%p%"));
    m_progressTick.start();
    statusBar()->showMessage(tr("Reading %1…").arg(shownName(path)));
}

void MapWindow::updateProgress() {
    if (!m_load) {
        return;
    }
    if (m_load->started.elapsed() >= progressShownAfterMs) {
        m_progress->show();
    }
    const LoadControl& c = *m_load->control;
    if (c.waitingForInput && c.bytesRead == 0 && !m_load->saidWaiting) {
        m_load->saidWaiting = true;
        statusBar()->showMessage(
            tr("Waiting for a program to write into %1…").arg(shownName(m_load->path)));
    }
    if (c.checkingOverlaps) {
        m_progress->setRange(0, progressSteps);
        m_progress->setFormat(tr("checking overlaps"));
        m_progress->setValue(progressSteps);
        return;
    }
    const std::uint64_t total = c.fileBytes;
    if (total == 0) {
        m_progress->setRange(0, 0); // a pipe: how much is to come is not known
        return;
    }
    m_progress->setRange(0, progressSteps);
    m_progress->setValue(static_cast<int>(
        std::min<std::uint64_t>(c.bytesRead * progressSteps / total, progressSteps)));
}

void MapWindow::finishLoad(Load* load, LoadResult result) {
    if (load != m_load.get()) {
        std::erase_if(m_abandoned, [load](const auto& l) { return l.get() == load; });
        return;
    }
    const std::unique_ptr<Load> done = std::move(m_load);
    m_progressTick.stop();
    m_progress->hide();
    if (result.cancelled) {
        return;
    }
    const QString name = shownName(done->path);
    if (!result.map) {
        // Nothing was shown of it: a file is either shown whole or not at all.
        statusBar()->showMessage(done->reload ? tr("%1 could not be read again; the map shows it "
                                                   "as it was last read")
                                                    .arg(name)
                                              : QString());
        showProblem(QString::fromStdString(result.error));
        m_afterReload.clear();
        if (done->reload) {
            m_readState = done->state;
            watch(done->path); // it may be put right
        }
        return;
    }
    showMap(*done, std::move(result.map));
    const std::size_t after = m_state->map()->spheres.size();
    if (!m_afterReload.isEmpty()) {
        statusBar()->showMessage(std::exchange(m_afterReload, QString()));
    } else if (done->reload) {
        const std::size_t before = done->spheresBefore;
        const QString change = after == before  ? tr("no change in the count")
                               : after > before ? tr("%1 more").arg(countText(after - before))
                                                : tr("%1 fewer").arg(countText(before - after));
        statusBar()->showMessage(
            tr("%1 changed on disk and was read again: %2 (%3)")
                .arg(name, countedWords(after, tr("sphere"), tr("spheres")), change));
    } else {
        statusBar()->showMessage(
            tr("Opened %1 in %2 s")
                .arg(name, QLocale().toString(done->started.elapsed() / 1000.0, 'f', 2)),
            8000);
    }
    emit mapShown();
}

void MapWindow::showMap(Load& load, std::shared_ptr<const MapData> map) {
    if (load.shown) {
        // The complete map after its first look: the camera and the selection stay.
        m_findings->setMap(map);
        m_state->setMap(std::move(map), true);
        updateCounts();
        return;
    }
    load.shown = true;
    const bool keepCamera = load.reload && m_state->map() != nullptr;
    if (!load.reload) {
        if (!m_path.isEmpty() && m_path != load.path) {
            m_watcher.removePath(m_path);
            if (folderOf(m_path) != folderOf(load.path)) {
                m_watcher.removePath(folderOf(m_path));
            }
        }
        remember(load.path);
    }
    m_path = load.path;
    m_readState = load.state;
    m_goneReported = false;
    m_reappear.stop();
    watch(m_path);
    setWindowTitle(
        QStringLiteral("%1 — %2").arg(shownName(m_path), QString::fromUtf8(mapViewTitle)));
    m_findings->setMap(map);
    m_state->setMap(std::move(map), keepCamera);
    if (!keepCamera) {
        fitMap();
        m_details->clear();
    }
    updateCounts();
    statusBar()->showMessage(tr("Looking for repeats and overlaps in %1…").arg(shownName(m_path)));
    emit firstLookShown();
}

void MapWindow::showProblem(const QString& message) {
    if (!m_problem) {
        m_problem = new QMessageBox(QMessageBox::Warning, QString::fromUtf8(mapViewTitle),
                                    QString(), QMessageBox::Ok, this);
        m_problem->setObjectName(QStringLiteral("problem"));
        m_problem->setAttribute(Qt::WA_DeleteOnClose);
    }
    QStringList parts = std::exchange(m_warnings, {});
    if (!message.isEmpty()) {
        parts.prepend(message);
    }
    const QString text = parts.join(QStringLiteral("\n\n"));
    m_problem->setText(text);
    // Not modal: the window stays usable behind it, and a later problem replaces the text.
    m_problem->setWindowModality(Qt::NonModal);
    m_problem->show();
    emit problemShown(text);
}

void MapWindow::fitMap() {
    m_state->fit(QSizeF(m_top->size()), QSizeF(m_side->size()));
}

void MapWindow::chooseFile() {
    const QString start = m_path.isEmpty() ? QString() : QFileInfo(m_path).absolutePath();
    const QString path =
        QFileDialog::getOpenFileName(this, tr("Open a Resource File"), start,
                                     tr("Resource files (*.txt *.res *.ini);;All files (*)"));
    if (!path.isEmpty()) {
        openFile(path);
    }
}

void MapWindow::chooseExport() {
    const QString base = m_path.isEmpty() ? QStringLiteral("map")
                                          : QFileInfo(m_path).absolutePath() + QLatin1Char('/') +
                                                QFileInfo(m_path).completeBaseName();
    const QString png = tr("PNG picture (*.png)"), svg = tr("SVG picture (*.svg)");
    QString filter = png;
    QString path =
        QFileDialog::getSaveFileName(this, tr("Export Picture"), base + QStringLiteral(".png"),
                                     png + QStringLiteral(";;") + svg, &filter);
    if (path.isEmpty()) {
        return;
    }
    // A name typed without an ending takes the one of the chosen kind.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += filter == svg ? QStringLiteral(".svg") : QStringLiteral(".png");
    }
    exportPictureTo(path);
}

void MapWindow::exportPictureTo(const QString& path) {
    QString error;
    if (exportPicture(path, &error)) {
        statusBar()->showMessage(tr("Exported the picture to %1").arg(path), 8000);
    } else {
        statusBar()->showMessage(tr("The picture was not exported"), 8000);
        showProblem(error);
    }
}

bool MapWindow::exportPicture(const QString& path, QString* error) {
    // Views that were never shown have no size of their own to give.
    const auto sizeOf = [](const MapView* view) {
        return view->isVisible() ? QSizeF(view->size()) : QSizeF(640, 480);
    };
    const QSizeF topSize = sizeOf(m_top), sideSize = sizeOf(m_side);
    constexpr int gap = 8;
    const QSize total(static_cast<int>(topSize.width() + gap + sideSize.width()),
                      static_cast<int>(std::max(topSize.height(), sideSize.height())));
    // The family the desktop's font resolves to, by name: an SVG viewer knows no "Sans Serif".
    QFont pictureFont = font();
    pictureFont.setFamily(QFontInfo(pictureFont).family());
    const auto paint = [&](QPainter& painter) {
        painter.setFont(pictureFont);
        painter.fillRect(QRect(QPoint(0, 0), total), palette().window());
        const MapData* map = m_state->map().get();
        for (const MapView* view : {m_top, m_side}) {
            const QSizeF size = view == m_top ? topSize : sideSize;
            const ViewTransform t = m_state->transform(view->plane(), size);
            painter.save();
            if (view == m_side) {
                painter.translate(topSize.width() + gap, 0);
            }
            painter.setClipRect(QRectF(QPointF(0, 0), size));
            drawMap(painter, map, view->plane(), t);
            drawOverlay(painter, map, view->plane(), t, m_state->selected(), m_state->partner(),
                        view->caption());
            painter.restore();
        }
    };
    // Drawn in memory first and written through the safe writer, so that a picture that cannot
    // be written whole leaves the old one as it was.
    const QString failed = tr("The picture was not exported: %1: %2");
    QBuffer picture;
    picture.open(QIODevice::WriteOnly);
    const bool svg = path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive);
    if (svg) {
        QSvgGenerator generator;
        generator.setOutputDevice(&picture);
        generator.setSize(total);
        generator.setViewBox(QRect(QPoint(0, 0), total));
        generator.setTitle(shownName(m_path));
        generator.setDescription(tr("Top view and side view of a Talvane resource file"));
        QPainter painter;
        if (!painter.begin(&generator)) {
            *error = failed.arg(path, tr("the picture could not be drawn"));
            return false;
        }
        paint(painter);
        if (!painter.end()) {
            *error = failed.arg(path, tr("the picture could not be drawn"));
            return false;
        }
    } else {
        QImage image(total, QImage::Format_ARGB32_Premultiplied);
        QPainter painter;
        if (image.isNull() || !painter.begin(&image)) {
            *error = failed.arg(path, tr("there is not enough memory to draw it"));
            return false;
        }
        paint(painter);
        painter.end();
        if (!image.save(&picture, "PNG")) {
            *error = failed.arg(path, tr("the picture could not be made into a PNG"));
            return false;
        }
    }
    // Never waiting on another program's lock, which would freeze the window.
    OutputFile file(localPath(path), OutputFile::Mode::Replace, OutputFile::WhenLocked::Refuse);
    const QByteArray& bytes = picture.buffer();
    if (!file.writeWhole(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
        *error = tr("The picture was not exported: %1").arg(QString::fromLocal8Bit(file.error()));
        return false;
    }
    return true;
}

void MapWindow::showAbout() {
    QMessageBox::about(
        this, tr("About %1").arg(QString::fromUtf8(mapViewTitle)),
        tr("<h3>%1</h3><p>Version %2</p>"
           "<p>Shows the spheres of a Talvane resource file from above and from the side, with "
           "the findings of <code>talvane-resgen-cli check</code>.</p>"
           "<p>Part of the Talvane Random Resource Generator.<br>Copyright © 2026 Talvane Map "
           "Tools. Released under the MIT licence.</p>")
            .arg(QString::fromUtf8(mapViewTitle), QStringLiteral(TALVANE_VERSION)));
}

namespace {

// The recent files as kept in the settings: a name Qt cannot read back from text is kept as its
// bytes.
QStringList recentFiles() {
    QStringList files;
    for (const QVariant& file : QSettings().value(recentKey).toList()) {
        files << (file.typeId() == QMetaType::QByteArray ? pathFromLocal(file.toByteArray())
                                                         : file.toString());
    }
    return files;
}

void keepRecentFiles(const QStringList& files) {
    QVariantList kept;
    for (const QString& file : files) {
        kept << (qtNamesIt(file) ? QVariant(file)
                                 : QVariant(QByteArray::fromStdString(localPath(file))));
    }
    QSettings().setValue(recentKey, kept);
}

} // namespace

void MapWindow::remember(const QString& path) {
    const QString absolute = absolutePath(path);
    QStringList recent = recentFiles();
    recent.removeAll(absolute);
    recent.prepend(absolute);
    while (recent.size() > maxRecentFiles) {
        recent.removeLast();
    }
    keepRecentFiles(recent);
    fillRecentMenu();
}

void MapWindow::fillRecentMenu() {
    m_recentMenu->clear();
    const QStringList recent = recentFiles();
    for (const QString& path : recent) {
        m_recentMenu->addAction(shownName(path) + QStringLiteral("  (") +
                                    shownPath(path.section(QLatin1Char('/'), 0, -2)) +
                                    QLatin1Char(')'),
                                this, [this, path] { openFile(path); });
    }
    if (recent.isEmpty()) {
        m_recentMenu->addAction(tr("No files yet"))->setEnabled(false);
        return;
    }
    m_recentMenu->addSeparator();
    m_recentMenu->addAction(tr("Clear the List"), this, [this] {
        QSettings().remove(recentKey);
        fillRecentMenu();
    });
}

void MapWindow::watch(const QString& path) {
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

void MapWindow::fileChanged() {
    if (m_path.isEmpty()) {
        return;
    }
    const bool touched = std::exchange(m_fileTouched, false);
    if (std::exchange(m_ownWrite, false) && stateOf(m_path) == m_readState) {
        // The window's own write, read again already: only the watch is set again.
        m_watcher.removePath(m_path);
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
        m_watcher.removePath(m_path);
        watch(m_path);
        startLoad(m_path, m_state->map() != nullptr);
        return;
    }
    // Writers that replace a file leave a moment without one: look again before saying so.
    m_reappear.start();
}

void MapWindow::reloadOwnWrite() {
    m_ownWrite = true;
    startLoad(m_path, m_state->map() != nullptr);
}

void MapWindow::checkReappeared() {
    if (stateOf(m_path)) {
        m_reappear.stop();
        watch(m_path);
        startLoad(m_path, m_state->map() != nullptr);
        return;
    }
    if (!m_goneReported) {
        m_goneReported = true;
        const QString name = shownName(m_path);
        statusBar()->showMessage(tr("%1 is gone; the map shows it as it was last read").arg(name));
        showProblem(tr("%1 was deleted or moved away. The map shows it as it was last read, and "
                       "is read again if the file comes back.")
                        .arg(shownPath(m_path)));
    }
}

void MapWindow::select(std::optional<std::size_t> sphere, std::optional<std::size_t> partner,
                       bool centre) {
    m_state->select(sphere, partner);
    const auto& map = m_state->map();
    if (!map || !sphere) {
        return;
    }
    if (centre) {
        const MapSphere& s = map->spheres[*sphere];
        m_state->centreOn(s.x, s.y, s.z);
    }
}

void MapWindow::showFindingOf(std::optional<std::size_t> sphere) {
    // Marks the row without choosing it, which would move the views.
    const QSignalBlocker quiet(m_findingsView->selectionModel());
    m_findingsView->clearSelection();
    const auto& map = m_state->map();
    if (map && sphere) {
        const auto row = map->findings.firstRowOf(map->spheres[*sphere].line);
        if (row && *row <= static_cast<std::size_t>(INT_MAX)) {
            const QModelIndex index = m_findings->index(static_cast<int>(*row), 0);
            m_findingsView->selectionModel()->setCurrentIndex(
                index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            m_findingsView->scrollTo(index);
        }
    }
    m_findingsView->viewport()->update();
}

void MapWindow::findingChosen(int row) {
    const std::optional<MapFinding> finding = m_findings->finding(row);
    const auto& map = m_state->map();
    if (!finding || !map) {
        return;
    }
    const auto sphere = map->sphereOfLine(finding->line);
    const auto partner = finding->otherLine != 0 ? map->sphereOfLine(finding->otherLine)
                                                 : std::optional<std::size_t>();
    if (sphere && m_findingsView->adding()) {
        m_state->choose({*sphere}, true, sphere);
        return;
    }
    if (sphere) {
        select(sphere, partner, true);
        return;
    }
    m_state->select({}, partner);
    // Both read back from the file, as the row was.
    const auto words = m_findings->words(row);
    const std::optional<std::string> line = map->lineTextOf(*finding);
    if (!words || !line) {
        lineUnreadable();
        return;
    }
    QString text =
        finding->line == 0
            ? words->second
            : tr("Line %1 is not drawn: it does not read as a sphere.\n\n%2\n\n%3")
                  .arg(countText(finding->line), QString::fromStdString(*line), words->second);
    m_details->setPlainText(text);
}

void MapWindow::lineUnreadable() {
    const QString name = shownName(m_path);
    const auto& map = m_state->map();
    if (map && !map->lines->identity) {
        // Nothing changed: a source read once, too long to keep, cannot be read again.
        m_details->setPlainText(
            tr("%1 is not a file but a stream too long to keep: its lines cannot be shown again.")
                .arg(name));
        return;
    }
    m_details->setPlainText(tr("%1 changed since it was read; it is being read again.").arg(name));
    if (m_load || m_path.isEmpty()) {
        return; // being read already
    }
    statusBar()->showMessage(tr("%1 changed since it was read; reading it again").arg(name));
    // A selected sphere is shown again from the new map; nothing else is left saying so.
    connect(
        this, &MapWindow::mapShown, this,
        [this] {
            if (!m_state->selected()) {
                m_details->clear();
            }
        },
        Qt::SingleShotConnection);
    startLoad(m_path, m_state->map() != nullptr);
}

void MapWindow::showCursor(double a, double b, bool top) {
    // Whole units, as the axes read them: scientific beyond the 64-bit range, with the digits a
    // pixel tells apart.
    const double pixel = std::max(1.0, 1.0 / m_state->scale());
    m_cursor->setText(tr("X %1, %2 %3")
                          .arg(axisText(a, pixel), top ? QStringLiteral("Y") : QStringLiteral("Z"),
                               axisText(b, pixel)));
}

void MapWindow::updateCounts() {
    const auto& map = m_state->map();
    if (!map) {
        m_counts->setText(tr("No map open"));
        return;
    }
    const CheckSummary& s = map->summary;
    m_counts->setText(
        tr("%1: %2 drawn (%3, %4); %5, %6")
            .arg(countedWords(s.resourceLines, tr("resource line"), tr("resource lines")),
                 countText(map->spheres.size()),
                 countedWords(s.asteroids, tr("asteroid"), tr("asteroids")),
                 countedWords(s.dustClouds, tr("dust cloud"), tr("dust clouds")),
                 countedWords(s.errors, tr("error"), tr("errors")),
                 // As check says it when the pairs were not all counted.
                 (s.overlapsCounted ? QString() : tr("at least ")) +
                     countedWords(s.warnings, tr("warning"), tr("warnings"))) +
        (map->complete ? QString() : tr("; looking for repeats and overlaps…")));
}

void MapWindow::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!urls.isEmpty() && urls.first().isLocalFile()) {
        event->acceptProposedAction();
    }
}

void MapWindow::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!urls.isEmpty() && urls.first().isLocalFile()) {
        // By the name's bytes: toLocalFile would read those that are not UTF-8 as U+FFFD.
        openFile(pathFromLocal(
            QByteArray::fromPercentEncoding(urls.first().path(QUrl::FullyEncoded).toLatin1())));
        event->acceptProposedAction();
    }
}

} // namespace talvane
