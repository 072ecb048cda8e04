/*
 * Builds the main window and keeps it in step with the document it shows. Reading, editing and
 * messages come from a MapDocument as signals; a new map goes to the findings list and the shared
 * ViewState first, and to the window's own title, counts and fit after that. A click in either
 * view selects a sphere and marks its finding, while choosing a finding selects its sphere and
 * centres the views; signals are blocked one way so that the two do not chase each other. Pictures
 * are exported through memory, and the layout and recent files live in QSettings.
 */
#include "talvane/map_window.h"

#include "talvane/counted_words.h"
#include "talvane/findings_model.h"
#include "talvane/findings_view.h"
#include "talvane/layers_dock.h"
#include "talvane/local_path.h"
#include "talvane/map_document.h"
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
#include <QToolBar>
#include <functional>
#include <utility>

namespace talvane {

namespace {

constexpr int maxRecentFiles = 10;
const QString recentKey = QStringLiteral("recentFiles");
const QString geometryKey = QStringLiteral("window/geometry");
const QString layoutKey = QStringLiteral("window/docks");
constexpr int layoutVersion = 2; // a layout saved by another arrangement of docks is not used
// Byte counts are scaled to this range, since a file size may not fit the bar's int.
constexpr int progressSteps = 1000;
constexpr int progressShownAfterMs = 150; // small files open without a flicker of a bar
constexpr double zoomStep = 1.25;

// A tool button's tip names its keys too, as its menu entry does.
void tipWithShortcut(QAction* action) {
    const QKeySequence keys = action->shortcut();
    if (!keys.isEmpty()) {
        // An action without a tip of its own gives its text here, so Zoom In becomes something
        // like Zoom In (Ctrl++). Run twice on one action, this would name the keys twice.
        action->setToolTip(MapWindow::tr("%1 (%2)").arg(action->toolTip(),
                                                        keys.toString(QKeySequence::NativeText)));
    }
}

// A picture of that size drawn by paint into the buffer; empty, or why it could not be.
QString drawSvg(QBuffer& picture, QSize total, const QString& title,
                const std::function<void(QPainter&)>& paint) {
    QSvgGenerator generator;
    generator.setOutputDevice(&picture);
    generator.setSize(total);
    generator.setViewBox(QRect(QPoint(0, 0), total));
    generator.setTitle(title);
    generator.setDescription(MapWindow::tr("Top view and side view of a Talvane resource file"));
    QPainter painter;
    if (!painter.begin(&generator)) {
        return MapWindow::tr("the picture could not be drawn");
    }
    paint(painter);
    // The SVG text is written to the buffer when painting ends, so a failure here matters as much
    // as one at the start.
    if (!painter.end()) {
        return MapWindow::tr("the picture could not be drawn");
    }
    return {};
}

QString drawPng(QBuffer& picture, QSize total, const std::function<void(QPainter&)>& paint) {
    // The pixels start uninitialised, so paint has to cover the whole size. A null image means
    // that the memory could not be had.
    QImage image(total, QImage::Format_ARGB32_Premultiplied);
    QPainter painter;
    if (image.isNull() || !painter.begin(&image)) {
        return MapWindow::tr("there is not enough memory to draw it");
    }
    paint(painter);
    painter.end();
    if (!image.save(&picture, "PNG")) {
        return MapWindow::tr("the picture could not be made into a PNG");
    }
    return {};
}

} // namespace

MapWindow::MapWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QString::fromUtf8(mapViewTitle));
    // The installed icon, by the name the desktop entry gives it, so that a task bar shows the
    // window as its menu entry; the one built in where it is not installed.
    setWindowIcon(QIcon::fromTheme(QStringLiteral(TALVANE_APP_ID),
                                   QIcon(QStringLiteral(":/talvane/mapview/app-icon.svg"))));
    setAcceptDrops(true);
    // The order matters: the views need the state, the editor needs the views, the menus need the
    // editor and the docks, and followDocument connects to the progress bar made by
    // createStatusBar.
    m_document = new MapDocument(this);
    m_state = new ViewState(this);
    createViews();
    createDocks();
    m_editor = new MapEditor(*m_document, *m_state, {m_top, m_side}, *this);
    createMenus();
    createStatusBar();
    followDocument();

    connect(m_state, &ViewState::selectionChanged, this, &MapWindow::showChoice);
    resize(1200, 760);
    // Comes last, as restoreState finds docks and toolbars by their object names and so needs them
    // made. The size set above stands where nothing was saved.
    restoreLayout();
}

MapWindow::~MapWindow() = default;

void MapWindow::restoreLayout() {
    const QSettings settings;
    // True when a saved geometry was taken, which asks showEvent for a second fit. On a first run
    // the bytes are empty, so it is false and the default size goes through the one fit below.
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
    // The frame's width on each side. It is not known before the window is shown, which is why
    // showEvent calls this method again.
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
                           frame.right() - inner.right(), frame.bottom() - inner.bottom());
    const QSize fits = inner.size().boundedTo(available.size().shrunkBy(margins));
    if (fits != inner.size()) {
        resize(fits.expandedTo(minimumSize()));
    }
    const QSize whole = size().grownBy(margins);
    // QRect::right() is one less than left plus width, hence the + 1. On a screen from 0 to 1919,
    // a window 1200 wide at 1000 moves to 1920 - 1200 = 720. The outer max puts the left edge
    // first when the window is wider than the screen.
    const int x =
        std::max(available.left(), std::min(frame.left(), available.right() + 1 - whole.width()));
    const int y =
        std::max(available.top(), std::min(frame.top(), available.bottom() + 1 - whole.height()));
    if (QPoint(x, y) != frame.topLeft()) {
        move(x, y);
    }
}

// Spontaneous shows, such as coming back from an icon, do not use up the flag. The exchange clears
// it, so that hiding and showing the window later leaves it where the user put it.
void MapWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Once shown the frame is known: a restored window is fitted again with it.
    if (!event->spontaneous() && std::exchange(m_fitWhenShown, false)) {
        fitOnScreen();
    }
}

// The version has to be the one restoreLayout passes, or restoreState refuses the saved docks.
void MapWindow::saveLayout() const {
    QSettings settings;
    settings.setValue(geometryKey, saveGeometry());
    settings.setValue(layoutKey, saveState(layoutVersion));
}

void MapWindow::closeEvent(QCloseEvent* event) {
    saveLayout();
    QMainWindow::closeEvent(event);
}

void MapWindow::createViews() {
    m_top = new MapView(*m_state, SphereGrid::Plane::XY);
    m_top->setObjectName(QStringLiteral("topView"));
    m_side = new MapView(*m_state, SphereGrid::Plane::XZ);
    m_side->setObjectName(QStringLiteral("sideView"));
    m_views = new QSplitter(Qt::Horizontal);
    m_views->setObjectName(QStringLiteral("views"));
    m_views->addWidget(m_top);
    m_views->addWidget(m_side);
    m_views->setChildrenCollapsible(false);
    setCentralWidget(m_views);
    arrangeViews();

    // m_cursor is made later, by createStatusBar. The handlers read the member when a signal
    // comes, so the views must not report the cursor before then.
    for (MapView* view : {m_top, m_side}) {
        const bool top = view == m_top;
        connect(view, &MapView::cursorMoved, this,
                [this, top](double a, double b) { showCursor(a, b, top); });
        connect(view, &MapView::cursorLeft, this, [this] { m_cursor->clear(); });
        // Not centred, as the sphere is already under the pointer. A click on empty ground passes
        // no sphere, which clears the selection and the marked row.
        connect(view, &MapView::sphereClicked, this, [this](std::optional<std::size_t> sphere) {
            select(sphere, {}, false);
            showFindingOf(sphere);
        });
        connect(view, &MapView::fileChanged, this, &MapWindow::lineUnreadable);
        connect(view, &MapView::resized, this, [this] {
            // A fitted map is fitted again to the new size; a camera that is not fitted is left
            // alone.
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
    // Through the layers' filter, which leaves out the findings of hidden layers.
    m_layerFilter = new LayerFindingsFilter(this);
    m_layerFilter->setSourceModel(m_findings);
    m_findingsView->setModel(m_layerFilter);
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
    // Connected after setModel, which gives the view a new selection model; a connection made
    // before it would listen to the old one.
    connect(m_findingsView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // Rows in the view are counted after filtering and have to be turned into rows of
                // m_findings: with two findings hidden above it, row 3 of the view stands for row
                // 5. An invalid index has row -1.
                findingChosen(m_layerFilter->mapToSource(current).row());
            });
    auto* findingsDock = new QDockWidget(tr("Findings"), this);
    findingsDock->setObjectName(QStringLiteral("findingsDock"));
    findingsDock->setWidget(m_findingsView);
    addDockWidget(Qt::BottomDockWidgetArea, findingsDock);

    m_details = new QPlainTextEdit;
    m_details->setObjectName(QStringLiteral("details"));
    m_details->setAccessibleName(tr("Details"));
    m_details->setReadOnly(true);
    m_details->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Words stay whole: a line too long for the pane scrolls rather than breaking a field.
    m_details->setWordWrapMode(QTextOption::WordWrap);
    m_details->setPlaceholderText(tr("Click a sphere or a finding to see its line here."));
    auto* detailsDock = new QDockWidget(tr("Details"), this);
    detailsDock->setObjectName(QStringLiteral("detailsDock"));
    detailsDock->setWidget(m_details);
    // Beside the findings under the views, so that the views keep the window's width.
    addDockWidget(Qt::BottomDockWidgetArea, detailsDock);
    splitDockWidget(findingsDock, detailsDock, Qt::Horizontal);
    createLayersDock();
    tabifyDockWidget(detailsDock, m_layersDock);
    detailsDock->raise();
    resizeDocks({findingsDock}, {200}, Qt::Vertical);
    resizeDocks({findingsDock, detailsDock}, {640, 440}, Qt::Horizontal);
}

// Docks and editor have to exist by now: the View menu takes a toggle for each dock found among
// the children, and the editor adds its own actions. A dock made after this call would get no
// entry.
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
    QAction* reload = file->addAction(tr("Re&load"), m_document, &MapDocument::reload);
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
    createViewActions(view);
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
    // Each goes in before the action that was first, which gives Undo, Redo, a separator, then the
    // rest. In an empty menu first is null and Qt appends instead, so the order holds there too.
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
    m_snapStatus = new QLabel;
    m_snapStatus->setObjectName(QStringLiteral("snapStatus"));
    m_snapStatus->setAccessibleName(tr("Grid step"));
    m_snapStatus->hide();
    connect(m_state, &ViewState::snapChanged, this, &MapWindow::updateSnapStatus);
    connect(m_state, &ViewState::cameraChanged, this, &MapWindow::updateSnapStatus);
    statusBar()->addPermanentWidget(m_progress);
    statusBar()->addPermanentWidget(m_snapStatus);
    statusBar()->addPermanentWidget(m_cursor);
    statusBar()->addPermanentWidget(m_counts);
    // No map signal has come yet, so the text for an empty window is written here.
    updateCounts();
}

// Qt runs directly connected slots in the order of connection. showMap counts and fits through
// m_state, so m_state has to take the map first; swapped, the counts would be those of the map
// before.
void MapWindow::followDocument() {
    // In this order: the findings and the views have the map before the window says it.
    connect(m_document, &MapDocument::mapChanged, m_findings,
            [this](const std::shared_ptr<const MapData>& map) { m_findings->setMap(map); });
    connect(m_document, &MapDocument::mapChanged, m_state,
            [this](const std::shared_ptr<const MapData>& map, MapChange how) {
                m_state->setMap(map, how);
            });
    connect(m_document, &MapDocument::mapChanged, this, &MapWindow::showMap);
    connect(m_document, &MapDocument::mapRead, this, &MapWindow::mapShown);
    connect(m_document, &MapDocument::ownWriteSeen, this, &MapWindow::ownWriteSeen);
    connect(m_document, &MapDocument::loadStarted, this, &MapWindow::showLoading);
    connect(m_document, &MapDocument::loadProgressed, this, &MapWindow::showProgress);
    connect(m_document, &MapDocument::loadEnded, m_progress, &QWidget::hide);
    connect(m_document, &MapDocument::edited, this,
            [this](const QString&, LinesEdited lines) { showEdited(lines); });
    connect(m_document, &MapDocument::said, this, [this](const QString& message, int timeout) {
        statusBar()->showMessage(message, timeout);
    });
    connect(m_document, &MapDocument::problem, this, &MapWindow::sayProblem);
}

// Completed and ChoiceLost concern a map already seen, so they leave the title and the recent
// files alone and just renew the counts. Opened alone fits the camera and clears the details;
// other changes keep the place being looked at. The signal goes out last, when title, fit and
// counts are in place.
void MapWindow::showMap(const std::shared_ptr<const MapData>& map, MapChange how) {
    const bool firstLook = how != MapChange::Completed && how != MapChange::ChoiceLost;
    if (firstLook && map) {
        if (how == MapChange::Opened) {
            remember(m_document->path());
        }
        setWindowTitle(QStringLiteral("%1 — %2").arg(shownName(m_document->path()),
                                                     QString::fromUtf8(mapViewTitle)));
    }
    if (how == MapChange::Opened) {
        fitMap();
        m_details->clear();
    }
    updateCounts();
    if (firstLook && map) {
        emit firstLookShown();
    }
}

void MapWindow::showLoading(const QString& path) {
    // showProgress may have left the bar with another range and other words, so both are set back.
    // The bar is not shown yet, as a short read ends before it is due.
    m_progress->setRange(0, progressSteps);
    m_progress->setValue(0);
    m_progress->setFormat(QStringLiteral("%p%"));
    statusBar()->showMessage(tr("Reading %1…").arg(shownName(path)));
}

void MapWindow::showProgress(const LoadProgress& progress) {
    if (progress.elapsedMs >= progressShownAfterMs) {
        m_progress->show();
    }
    if (progress.checkingOverlaps) {
        // Set back in case the total was unknown before. The full bar with words stands for work
        // that has no measured share.
        m_progress->setRange(0, progressSteps);
        m_progress->setFormat(tr("checking overlaps"));
        m_progress->setValue(progressSteps);
        return;
    }
    const std::uint64_t total = progress.fileBytes;
    if (total == 0) {
        m_progress->setRange(0, 0); // a pipe: how much is to come is not known
        return;
    }
    m_progress->setRange(0, progressSteps);
    // 3 MB read of 12 MB gives 250 of 1000 steps. The cap is taken in 64 bits, before the cast,
    // and covers a file that grew while being read: 13 of 12 would give 1083.
    m_progress->setValue(static_cast<int>(
        std::min<std::uint64_t>(progress.bytesRead * progressSteps / total, progressSteps)));
}

void MapWindow::showEdited(LinesEdited lines) {
    if (lines == LinesEdited::Shifted) {
        // The lines after a removed or restored one have moved: nothing stays chosen.
        m_state->select({});
        m_details->clear();
    }
}

void MapWindow::sayProblem(const QString& message, const QStringList& warnings) {
    noteWarnings(warnings);
    if (message.isEmpty()) {
        sayWarnings();
    } else {
        showProblem(message);
    }
}

void MapWindow::showProblem(const QString& message) {
    if (!m_problem) {
        m_problem = new QMessageBox(QMessageBox::Warning, QString::fromUtf8(mapViewTitle),
                                    QString(), QMessageBox::Ok, this);
        m_problem->setObjectName(QStringLiteral("problem"));
        m_problem->setAttribute(Qt::WA_DeleteOnClose);
    }
    // Taking the list empties it, so a warning is told once. The message goes before them: one
    // message and two warnings make three paragraphs.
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
    // Both sizes go in together, as the two views share one camera.
    m_state->fit(QSizeF(m_top->size()), QSizeF(m_side->size()));
}

void MapWindow::chooseFile() {
    const QString shown = m_document->path();
    const QString start = shown.isEmpty() ? QString() : QFileInfo(shown).absolutePath();
    const QString path =
        QFileDialog::getOpenFileName(this, tr("Open a Resource File"), start,
                                     tr("Resource files (*.txt *.res *.ini);;All files (*)"));
    if (!path.isEmpty()) {
        openFile(path);
    }
}

void MapWindow::chooseExport() {
    const QFileInfo shown(m_document->path());
    // completeBaseName drops just the last ending, so /maps/belt.v2.txt proposes
    // /maps/belt.v2.png.
    const QString base = m_document->path().isEmpty()
                             ? QStringLiteral("map")
                             : shown.absolutePath() + QLatin1Char('/') + shown.completeBaseName();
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
        // exportPicture goes by the ending and not by the filter, so the filter's choice has to be
        // put into the name.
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
    // Widths of 600 and 500 with the gap make 1108; the height is that of the taller view.
    const QSize total(static_cast<int>(topSize.width() + gap + sideSize.width()),
                      static_cast<int>(std::max(topSize.height(), sideSize.height())));
    // The family the desktop's font resolves to, by name: an SVG viewer knows no "Sans Serif".
    QFont pictureFont = font();
    pictureFont.setFamily(QFontInfo(pictureFont).family());
    const auto paint = [&](QPainter& painter) {
        painter.setFont(pictureFont);
        // Fills the gap and the space under a shorter view too, and gives each pixel of the PNG
        // its first value.
        painter.fillRect(QRect(QPoint(0, 0), total), palette().window());
        const MapData* map = m_state->map().get();
        for (const MapView* view : {m_top, m_side}) {
            const QSizeF size = view == m_top ? topSize : sideSize;
            // Made for the exported size, which may differ from the widget's when the view is not
            // visible.
            const ViewTransform t = m_state->transform(view->plane(), size);
            painter.save();
            if (view == m_side) {
                painter.translate(topSize.width() + gap, 0);
            }
            painter.setClipRect(QRectF(QPointF(0, 0), size));
            drawMap(painter, map, view->plane(), t, m_state->drawn(view->plane()));
            drawOverlay(painter, map, view->plane(), t, m_state->selected(), m_state->partner(),
                        view->caption(), m_state->sideSlab());
            // Undoes the shift and the clip, so that the first view's clip does not cut the
            // second.
            painter.restore();
        }
    };
    // Drawn in memory first and written through the safe writer, so that a picture that cannot
    // be written whole leaves the old one as it was.
    QBuffer picture;
    picture.open(QIODevice::WriteOnly);
    const bool svg = path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive);
    const QString why = svg ? drawSvg(picture, total, shownName(m_document->path()), paint)
                            : drawPng(picture, total, paint);
    if (!why.isEmpty()) {
        *error = tr("The picture was not exported: %1: %2").arg(path, why);
        return false;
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
           "<p>Shows and edits the spheres of a Talvane resource file from above and from the "
           "side, with "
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
        // The stored type tells the two kinds apart: bytes go through pathFromLocal, text is the
        // path itself. This has to match what keepRecentFiles writes.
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

// The path is made absolute first, so that a file opened by a relative name is found again from
// another folder. With ten files kept, opening the fourth moves it to the front; opening a new one
// makes eleven and the last is dropped.
void MapWindow::remember(const QString& path) {
    const QString absolute = absolutePath(path);
    QStringList recent = recentFiles();
    recent.removeAll(absolute);
    recent.prepend(absolute);
    while (recent.size() > maxRecentFiles) {
        recent.removeLast();
    }
    // Saved before the menu is filled, which reads the list back from the settings.
    keepRecentFiles(recent);
    fillRecentMenu();
}

void MapWindow::fillRecentMenu() {
    m_recentMenu->clear();
    const QStringList recent = recentFiles();
    for (const QString& path : recent) {
        // Sections 0 to -2 leave out the last one, so /maps/old/belt.txt puts /maps/old in the
        // brackets, which tells files of one name apart. The path is captured by copy, as recent
        // ends with this method.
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

// The state is told first, so an empty sphere clears the selection too. Centring is for spheres
// chosen from the list, which may be out of sight. The index has to belong to the map that m_state
// holds.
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
    // With the signals blocked the view hears nothing of the change either, which is why the
    // viewport is repainted by hand at the end. The clearing comes first, so a sphere without a
    // finding leaves no row marked.
    m_findingsView->clearSelection();
    const auto& map = m_state->map();
    if (map && sphere) {
        const auto row = map->findings.firstRowOf(map->spheres[*sphere].line);
        // Qt counts rows in int, so a row beyond INT_MAX is left unmarked rather than cut to a
        // wrong one.
        if (row && *row <= static_cast<std::size_t>(INT_MAX)) {
            // Not listed while its layer is hidden: then no row is marked.
            const QModelIndex index =
                m_layerFilter->mapFromSource(m_findings->index(static_cast<int>(*row), 0));
            if (index.isValid()) {
                m_findingsView->selectionModel()->setCurrentIndex(
                    index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                m_findingsView->scrollTo(index);
            }
        }
    }
    m_findingsView->viewport()->update();
}

// Takes a row of m_findings, not of the filtered view. While the list is adding, the sphere goes
// to the chosen ones; otherwise it is selected with its partner and centred. A finding without a
// drawn sphere shows its text in the details instead.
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
        // If either cannot be read back, lineUnreadable tells why, and the details are its to
        // fill.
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

// Reached when text cannot be read back for a tip, the findings list or a chosen finding. A source
// without an identity gets an explanation and no reload, which could not help; a file is read
// again, unless that is under way.
void MapWindow::lineUnreadable() {
    const QString name = shownName(m_document->path());
    const auto& map = m_state->map();
    if (map && !map->lines->identity) {
        // Nothing changed: a source read once, too long to keep, cannot be read again.
        m_details->setPlainText(
            tr("%1 is not a file but a stream too long to keep: its lines cannot be shown again.")
                .arg(name));
        return;
    }
    m_details->setPlainText(tr("%1 changed since it was read; it is being read again.").arg(name));
    // Returning before the connection below also keeps several unreadable lines from each leaving
    // a handler of their own.
    if (m_document->isLoading() || m_document->path().isEmpty()) {
        return; // being read already
    }
    statusBar()->showMessage(tr("%1 changed since it was read; reading it again").arg(name));
    // A selected sphere is shown again from the new map; nothing else is left saying so.
    connect(
        this, &MapWindow::mapShown, this,
        [this] {
            // Runs at the next mapShown and is then disconnected. With nothing selected the notice
            // above would stay in the pane, so it is removed.
            if (!m_state->selected()) {
                m_details->clear();
            }
        },
        Qt::SingleShotConnection);
    // Started after the handler is connected, so that the end of the read cannot be missed.
    m_document->reload();
}

void MapWindow::showCursor(double a, double b, bool top) {
    // Whole units, as the axes read them: scientific beyond the 64-bit range, with the digits a
    // pixel tells apart.
    const double pixel = std::max(1.0, 1.0 / m_state->scale());
    // At 0.01 pixels a unit one pixel spans 100 units, so smaller steps cannot be pointed at; at 4
    // pixels a unit the max keeps to whole units.
    m_cursor->setText(tr("X %1, %2 %3")
                          .arg(axisText(a, pixel), top ? QStringLiteral("Y") : QStringLiteral("Z"),
                               axisText(b, pixel)));
}

// Built anew from the map's summary at each call. While a map is not complete the text ends by
// saying so, and the warnings are given as a lower bound when the overlaps were not all counted.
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
    // The list is empty for data without addresses, so that is tested before first() is taken. The
    // first file decides; others dropped with it are not opened.
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!urls.isEmpty() && urls.first().isLocalFile()) {
        event->acceptProposedAction();
    }
}

// The path is taken percent-encoded, which is plain ASCII, and then decoded to bytes:
// /maps/my%20belt.txt opens /maps/my belt.txt.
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
