// The map window's views as a map maker reads them: overlaps marked without hiding the map, the
// side view's slab of Y, the layers hidden and locked, Zoom to Selection, Snap to Grid, and the
// Details of what is chosen; each step by mouse and by keys, named for screen readers.
#include "map_window_fixture.h"
#include "talvane/add_spheres_panel.h"
#include "talvane/findings_view.h"
#include "talvane/layers_dock.h"
#include "talvane/map_data.h"
#include "talvane/map_editor.h"
#include "talvane/map_renderer.h"
#include "talvane/map_view.h"
#include "talvane/map_window.h"
#include "talvane/sphere_text.h"
#include "talvane/view_state.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTableView>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>
#include <cmath>
#include <map>

using namespace talvane;

namespace {

QByteArray sphereLine(const char* kind, long x, long y, long z, int radius, const char* dist) {
    return QStringLiteral("Resources     %1,%2,%3,%4,Sphere,%5,20,%6,%7,0,0,0,?\r\n")
        .arg(QLatin1String(kind))
        .arg(x)
        .arg(y)
        .arg(z)
        .arg(QLatin1String(dist))
        .arg(radius)
        .arg(2 * radius)
        .toUtf8();
}

// Lines 1 and 2 overlap (belt.dist), 3 is a dust cloud of gas.dist, 4 and 5 are rock.dist far
// apart in Y, 6 does not read as a sphere.
const QByteArray fixture = sphereLine("Asteroid", 0, 0, 0, 1500, "belt.dist") +
                           sphereLine("Asteroid", 1000, 0, 0, 1500, "belt.dist") +
                           sphereLine("DustCloud", 20000, -5000, 100, 800, "gas.dist") +
                           sphereLine("Asteroid", -20000, 5000, 0, 1500, "rock.dist") +
                           sphereLine("Asteroid", 40000, 30000, 0, 1500, "rock.dist") +
                           "Resources     Asteroid,1,2\r\n";

using testing::readFile;
using testing::writeFile;

// How a pixel of a sphere reads: red (overlaps) or a kind's colour.
enum class Seen { Red, Kind };
Seen seenAs(QRgb p) {
    const auto distance = [p](const QColor& c) {
        return std::abs(qRed(p) - c.red()) + std::abs(qGreen(p) - c.green()) +
               std::abs(qBlue(p) - c.blue());
    };
    const int red = distance(mapColours::overlap);
    return red < distance(mapColours::asteroid) && red < distance(mapColours::dustCloud)
               ? Seen::Red
               : Seen::Kind;
}

// A map as usual: X within ±4.75 million, Z within ±10,100, one sphere in 25 overlapping.
MapData usualMap() {
    MapData map;
    std::uint64_t state = 11;
    const auto next = [&] {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    for (std::uint32_t i = 0; i < 40'000; ++i) {
        MapSphere s;
        s.x = std::round((next() * 2 - 1) * 4'750'000);
        s.y = std::round((next() * 2 - 1) * 4'750'000);
        s.z = std::round((next() * 2 - 1) * 10'100);
        s.radius = 1500;
        s.layer = i % 4 == 0 ? MapLayer::DustCloud : MapLayer::Asteroid;
        s.overlaps = i % 25 == 0;
        s.line = i + 1;
        map.spheres.fill().push_back(s);
    }
    map.top.build(map.spheres.all(), SphereGrid::Plane::XY);
    map.side.build(map.spheres.all(), SphereGrid::Plane::XZ);
    return map;
}

// A view of the map painted, and of no map: the pixels where they differ are the spheres'.
QImage painted(const MapData* map, SphereGrid::Plane plane, const ViewTransform& t) {
    QImage image(t.size.toSize(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    drawMap(painter, map, plane, t);
    return image;
}

std::map<Seen, int> census(const MapData& map, SphereGrid::Plane plane, const ViewTransform& t) {
    const QImage spheres = painted(&map, plane, t);
    const QImage ground = painted(nullptr, plane, t);
    std::map<Seen, int> seen{{Seen::Red, 0}, {Seen::Kind, 0}};
    for (int y = 0; y < spheres.height(); ++y) {
        for (int x = 0; x < spheres.width(); ++x) {
            if (spheres.pixel(x, y) != ground.pixel(x, y)) {
                ++seen[seenAs(spheres.pixel(x, y))];
            }
        }
    }
    return seen;
}

QAction* actionNamed(QMainWindow& window, const QString& name) {
    return window.findChild<QAction*>(name);
}

} // namespace

class MapViewsTest : public QObject, public testing::MapWindowFixture {
    Q_OBJECT

    QString m_file;

    [[nodiscard]] bool openShown(const QByteArray& content = fixture, QSize size = {1000, 700}) {
        m_file = path(QStringLiteral("map.res"));
        QFile::remove(m_file);
        return writeFile(m_file, content) && MapWindowFixture::openShown(m_file, size);
    }

    void key(QWidget* to, int key, Qt::KeyboardModifiers modifiers = {}) {
        if (QApplication::activeWindow() != m_window.get() && !QApplication::activeModalWidget()) {
            m_window->activateWindow();
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == m_window.get(), 5000);
        }
        QTest::keyClick(to, static_cast<Qt::Key>(key), modifiers);
    }

    std::size_t sphereOf(std::uint64_t line) const { return *m_window->map()->sphereOfLine(line); }

    QPoint onScreen(MapView* view, std::uint64_t line) const {
        const MapSphere& s = m_window->map()->spheres[sphereOf(line)];
        const bool top = view->plane() == SphereGrid::Plane::XY;
        return view->transform().toScreen(s.x, top ? s.y : s.z).toPoint();
    }

    std::vector<std::uint32_t> chosenLines() const {
        std::vector<std::uint32_t> lines;
        for (const std::size_t sphere : m_window->viewState().chosen()) {
            lines.push_back(m_window->map()->spheres[sphere].line);
        }
        return lines;
    }

    LayersModel* layersModel() const {
        return qobject_cast<LayersModel*>(m_window->layersPane()->table()->model());
    }

    // The row of the layers' table named so.
    int layerRow(const QString& name) const {
        LayersModel* model = layersModel();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, LayersModel::NameColumn).data().toString() == name) {
                return row;
            }
        }
        return -1;
    }

    QString layerCount(const QString& name) const {
        return layersModel()->index(layerRow(name), LayersModel::CountColumn).data().toString();
    }

    // Ticks or unticks a box of the layers' table by keys alone: to the dock, onto the box by
    // the arrows, then Space.
    void pressLayerBox(const QString& name, int column) {
        key(m_window.get(), Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
        QTableView* table = m_window->layersPane()->table();
        QTRY_VERIFY(table->hasFocus());
        const QModelIndex current = table->currentIndex();
        const int row = layerRow(name);
        QVERIFY(row >= 0);
        for (int r = current.row(); r < row; ++r) {
            key(table, Qt::Key_Down);
        }
        for (int r = current.row(); r > row; --r) {
            key(table, Qt::Key_Up);
        }
        for (int c = table->currentIndex().column(); c < column; ++c) {
            key(table, Qt::Key_Right);
        }
        for (int c = table->currentIndex().column(); c > column; --c) {
            key(table, Qt::Key_Left);
        }
        QCOMPARE(table->currentIndex().row(), row);
        QCOMPARE(table->currentIndex().column(), column);
        key(table, Qt::Key_Space);
    }

    std::vector<std::uint64_t> listedLines() const {
        const QAbstractItemModel* model =
            m_window->findChild<FindingsView*>(QStringLiteral("findings"))->model();
        std::vector<std::uint64_t> lines;
        for (int row = 0; row < model->rowCount(); ++row) {
            lines.push_back(model->index(row, 0).data(Qt::UserRole).toULongLong());
        }
        return lines;
    }

private slots:
    void initTestCase() { QVERIFY(setUpFolder()); }

    void cleanup() { m_window.reset(); }

    // A usual map from the side at true scale is a band a few pixels high: it reads in its
    // kinds' colours, the overlaps tinting it, not as one red line.
    void theSideViewOfAUsualMapShowsItsKinds() {
        const MapData map = usualMap();
        for (const auto plane : {SphereGrid::Plane::XZ, SphereGrid::Plane::XY}) {
            const double scale = 600 / 9'600'000.0;
            const ViewTransform t{0, 0, scale, scale, QSizeF(600, 400)};
            std::map<Seen, int> seen = census(map, plane, t);
            const int kind = seen[Seen::Kind];
            const int red = seen[Seen::Red];
            QVERIFY2(kind > 0, plane == SphereGrid::Plane::XZ ? "side" : "top");
            QVERIFY2(red * 5 < kind + red,
                     qPrintable(QStringLiteral("%1 red of %2 drawn").arg(red).arg(kind + red)));
        }
    }

    // Overlaps are still there to be seen: a pair alone is red as dots, and outlined in red as
    // circles, its inside in its kind's colour.
    void overlapsAreStillMarked() {
        MapData map;
        for (std::uint32_t i = 0; i < 2; ++i) {
            MapSphere s;
            s.x = 2000 + i * 10.0; // clear of the centre's mark
            s.radius = 15;
            s.overlaps = true;
            s.line = i + 1;
            map.spheres.fill().push_back(s);
        }
        map.top.build(map.spheres.all(), SphereGrid::Plane::XY);
        map.side.build(map.spheres.all(), SphereGrid::Plane::XZ);
        // Far out, each a dot.
        std::map<Seen, int> dots =
            census(map, SphereGrid::Plane::XY, {0, 0, 0.01, 0.01, QSizeF(100, 100)});
        QVERIFY(dots[Seen::Red] >= 2);
        QCOMPARE(dots[Seen::Kind], 0);
        // Near, circles of 30 pixels: red at the rim, the kind's colour inside.
        const QImage near = painted(&map, SphereGrid::Plane::XY, {2005, 0, 2, 2, QSizeF(200, 200)});
        QCOMPARE(seenAs(near.pixel(100, 100)), Seen::Kind);
        int redRim = 0;
        for (int x = 0; x < 200; ++x) {
            redRim += seenAs(near.pixel(x, 100)) == Seen::Red;
        }
        QVERIFY(redRim >= 2);
    }

    // View ▸ Side View Slab…, by keys: only the spheres of the slab are drawn from the side
    // and found under the pointer there; the top view marks the slab; the caption says it;
    // Export Picture draws the same.
    void theSideViewCanBeASlabOfY() {
        QVERIFY(openShown());
        QAction* slab = actionNamed(*m_window, QStringLiteral("sideViewSlab"));
        QVERIFY(slab);
        QCOMPARE(slab->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Y));
        key(m_window->topView(), Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
        auto* dialog = m_window->findChild<QDialog*>(QStringLiteral("slabDialog"));
        QTRY_VERIFY(dialog && dialog->isVisible());
        auto* from = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("slabFrom"));
        QCOMPARE(from->accessibleName(), QStringLiteral("From Y"));
        QTRY_VERIFY(from->hasFocus());
        QTest::keyClicks(from, QStringLiteral("-1000"));
        QTest::keyClick(from, Qt::Key_Tab);
        auto* to = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("slabTo"));
        QCOMPARE(to->accessibleName(), QStringLiteral("To Y"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("6000"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!dialog->isVisible());
        ViewState& state = m_window->viewState();
        QVERIFY(state.sideSlab());
        QCOMPARE(state.sideSlab()->low(), -1000.0);
        QCOMPARE(state.sideSlab()->high(), 6000.0);
        // Line 3 (Y -5000) and 5 (Y 30000) are out of it; 1, 2 and 4 in.
        for (const auto& [line, drawn] :
             {std::pair(1, true), std::pair(3, false), std::pair(4, true), std::pair(5, false)}) {
            QCOMPARE(state.isDrawn(SphereGrid::Plane::XZ, sphereOf(line)), drawn);
            QCOMPARE(state.isDrawn(SphereGrid::Plane::XY, sphereOf(line)), true);
        }
        MapView* side = m_window->sideView();
        QVERIFY(side->caption().contains(QStringLiteral("Y from -1,000 to 6,000")));
        QCOMPARE(side->sphereAt(onScreen(side, 3)), std::nullopt);
        QCOMPARE(side->sphereAt(onScreen(side, 4)), std::optional(sphereOf(4)));
        // A band over the whole side view chooses only what it draws.
        state.choose(state.spheresInBand(SphereGrid::Plane::XZ, -1e6, -1e6, 1e6, 1e6), false, {});
        QCOMPARE(chosenLines(), (std::vector<std::uint32_t>{1, 2, 4}));
        state.select({});
        // The top view marks the slab's edges.
        const QImage top = m_window->topView()->grab().toImage();
        const int y = static_cast<int>(m_window->topView()->transform().toScreen(0, 6000).y());
        int marked = 0;
        for (int x = 0; x < top.width(); ++x) {
            marked += QColor(top.pixel(x, y)) == mapColours::slab;
        }
        QVERIFY2(marked > top.width() / 4, qPrintable(QString::number(marked)));
        // Exported, the side view is as shown.
        const QString png = path(QStringLiteral("slab.png"));
        QString error;
        QVERIFY2(m_window->exportPicture(png, &error), qPrintable(error));
        const QImage exported(png);
        const QImage shown = side->grab().toImage().convertToFormat(exported.format());
        const QImage part =
            exported.copy(QRect(QPoint(exported.width() - shown.width(), 0), shown.size()));
        QCOMPARE(part, shown);
        // Unticked, the whole map again.
        key(m_window->topView(), Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(dialog->isVisible());
        auto* on = dialog->findChild<QCheckBox*>(QStringLiteral("slabOn"));
        QVERIFY(on->isChecked());
        on->setChecked(false);
        dialog->accept();
        QVERIFY(!state.sideSlab());
        QVERIFY(state.isDrawn(SphereGrid::Plane::XZ, sphereOf(3)));
    }

    // The Layers dock lists the kinds and the distribution files with their counts; the
    // counts follow an edit and another program's change, and what is hidden stays hidden.
    void theLayersAreCountedAfterEditsAndReloads() {
        QVERIFY(openShown());
        QCOMPARE(layerCount(QStringLiteral("Asteroids")), QStringLiteral("4"));
        QCOMPARE(layerCount(QStringLiteral("Dust clouds")), QStringLiteral("1"));
        QCOMPARE(layerCount(QStringLiteral("belt.dist")), QStringLiteral("2"));
        QCOMPARE(layerCount(QStringLiteral("gas.dist")), QStringLiteral("1"));
        QCOMPARE(layerCount(QStringLiteral("rock.dist")), QStringLiteral("2"));
        pressLayerBox(QStringLiteral("gas.dist"), LayersModel::ShownColumn);
        QVERIFY(m_window->viewState().layers().hidden(sphereOf(3)));
        // An edit of the window's own: line 4 deleted.
        m_window->viewState().select(sphereOf(4));
        QVERIFY(shownAfter([&] { QVERIFY(m_window->editor()->deleteChosen()); }));
        QCOMPARE(layerCount(QStringLiteral("rock.dist")), QStringLiteral("1"));
        QCOMPARE(layerCount(QStringLiteral("Asteroids")), QStringLiteral("3"));
        // Another program appends a belt of a new file.
        QFile out(m_file);
        QVERIFY(out.open(QIODevice::Append));
        out.write(sphereLine("Asteroid", 90000, 0, 0, 100, "new.dist") +
                  sphereLine("DustCloud", 95000, 0, 0, 100, "gas.dist"));
        out.close();
        QVERIFY(shownAfter([&] { m_window->document().reload(); }));
        QCOMPARE(layerCount(QStringLiteral("new.dist")), QStringLiteral("1"));
        QCOMPARE(layerCount(QStringLiteral("gas.dist")), QStringLiteral("2"));
        QCOMPARE(layerCount(QStringLiteral("Dust clouds")), QStringLiteral("2"));
        // Hidden over the readings, the new sphere of gas.dist too.
        const QModelIndex shown =
            layersModel()->index(layerRow(QStringLiteral("gas.dist")), LayersModel::ShownColumn);
        QCOMPARE(shown.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
        const MapData& map = *m_window->map();
        for (std::size_t i = 0; i < map.spheres.size(); ++i) {
            QCOMPARE(m_window->viewState().layers().hidden(i),
                     map.spheres[i].layer == MapLayer::DustCloud);
        }
    }

    // A hidden layer is not drawn, not found under the pointer, not chosen by Select All or a
    // band, and its findings are not listed unless asked; shown again, all comes back.
    void aHiddenLayerIsNeitherDrawnNorChosen() {
        QVERIFY(openShown());
        ViewState& state = m_window->viewState();
        const std::vector<std::uint64_t> all = listedLines();
        QCOMPARE(all, (std::vector<std::uint64_t>{6, 2}));
        pressLayerBox(QStringLiteral("belt.dist"), LayersModel::ShownColumn);
        MapView* top = m_window->topView();
        QCOMPARE(top->sphereAt(onScreen(top, 1)), std::nullopt);
        QVERIFY(!state.isDrawn(SphereGrid::Plane::XY, sphereOf(2)));
        m_window->editor()->selectAll();
        QCOMPARE(chosenLines(), (std::vector<std::uint32_t>{3, 4, 5}));
        state.choose(state.spheresInBand(SphereGrid::Plane::XY, -1e6, -1e6, 1e6, 1e6), false, {});
        QCOMPARE(chosenLines(), (std::vector<std::uint32_t>{3, 4, 5}));
        QCOMPARE(listedLines(), (std::vector<std::uint64_t>{6}));
        QCheckBox* ask = m_window->layersPane()->hiddenFindingsBox();
        QCOMPARE(ask->accessibleName(), QStringLiteral("Show findings of hidden layers"));
        QCOMPARE(ask->text(), QStringLiteral("Show &findings of hidden layers"));
        ask->setFocus();
        QTest::keyClick(ask, Qt::Key_Space);
        QCOMPARE(listedLines(), all);
        pressLayerBox(QStringLiteral("belt.dist"), LayersModel::ShownColumn);
        QCOMPARE(top->sphereAt(onScreen(top, 1)), std::optional(sphereOf(1)));
        m_window->editor()->selectAll();
        QCOMPARE(chosenLines(), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
    }

    // With a layer's findings left out, a row of the list still chooses its own sphere, and a
    // sphere clicked marks its own row.
    void theListedRowsAreTheirSpheres() {
        QVERIFY(openShown(sphereLine("Asteroid", 0, 0, 0, 1500, "belt.dist") +
                          sphereLine("Asteroid", 1000, 0, 0, 1500, "belt.dist") +
                          sphereLine("Asteroid", 50000, 0, 0, 100, "rock.dist") +
                          sphereLine("Asteroid", 50050, 0, 0, 100, "rock.dist")));
        QCOMPARE(listedLines(), (std::vector<std::uint64_t>{2, 4}));
        pressLayerBox(QStringLiteral("belt.dist"), LayersModel::ShownColumn);
        QCOMPARE(listedLines(), (std::vector<std::uint64_t>{4}));
        auto* list = m_window->findChild<FindingsView*>(QStringLiteral("findings"));
        list->setCurrentIndex(list->model()->index(0, 0));
        ViewState& state = m_window->viewState();
        QCOMPARE(state.selected(), std::optional(sphereOf(4)));
        QCOMPARE(state.partner(), std::optional(sphereOf(3)));
        list->setCurrentIndex({});
        MapView* top = m_window->topView();
        state.select({});
        QTest::mouseClick(top, Qt::LeftButton, {}, onScreen(top, 4));
        QCOMPARE(state.selected(), std::optional(sphereOf(4)));
        QCOMPARE(list->currentIndex().row(), 0);
    }

    // A locked layer is drawn and can be looked at, but nothing of it is chosen, so a Delete
    // or a drag leaves the file as it was; its chosen spheres are let go when it is locked.
    void aLockedLayerIsDrawnButNeverChanged() {
        QVERIFY(openShown());
        ViewState& state = m_window->viewState();
        state.choose({sphereOf(4), sphereOf(5), sphereOf(1)}, false, {});
        pressLayerBox(QStringLiteral("rock.dist"), LayersModel::LockedColumn);
        QCOMPARE(chosenLines(), (std::vector<std::uint32_t>{1}));
        MapView* top = m_window->topView();
        QCOMPARE(top->sphereAt(onScreen(top, 4)), std::optional(sphereOf(4)));
        QTest::mouseClick(top, Qt::LeftButton, {}, onScreen(top, 4));
        QCOMPARE(state.selected(), std::optional(sphereOf(4)));
        QVERIFY(state.chosen().empty());
        const QString details =
            m_window->findChild<QPlainTextEdit*>(QStringLiteral("details"))->toPlainText();
        QVERIFY2(details.contains(QStringLiteral("locked")), qPrintable(details));
        QVERIFY(!m_window->editor()->deleteChosen());
        // A drag from a locked sphere pans rather than moves.
        QTest::mousePress(top, Qt::LeftButton, {}, onScreen(top, 4));
        QTest::mouseMove(top, onScreen(top, 4) + QPoint(40, 0));
        QTest::mouseRelease(top, Qt::LeftButton, {}, onScreen(top, 4) + QPoint(40, 0));
        m_window->editor()->selectAll();
        QCOMPARE(chosenLines(), (std::vector<std::uint32_t>{1, 2, 3}));
        QCOMPARE(readFile(m_file), fixture);
    }

    // The layers' boxes are named for a screen reader by what they do and to which layer.
    void theLayersAreNamedForScreenReaders() {
        QVERIFY(openShown());
        QTableView* table = m_window->layersPane()->table();
        QCOMPARE(table->accessibleName(), QStringLiteral("Layers"));
        m_window->goToLayers();
        QAccessibleInterface* view = QAccessible::queryAccessibleInterface(table);
        QVERIFY(view && view->tableInterface());
        const int row = layerRow(QStringLiteral("belt.dist"));
        QAccessibleInterface* shown = view->tableInterface()->cellAt(row, LayersModel::ShownColumn);
        QAccessibleInterface* locked =
            view->tableInterface()->cellAt(row, LayersModel::LockedColumn);
        QVERIFY(shown && locked);
        QCOMPARE(shown->text(QAccessible::Name), QStringLiteral("Show belt.dist"));
        QCOMPARE(locked->text(QAccessible::Name), QStringLiteral("Lock belt.dist"));
        QVERIFY(shown->state().checkable);
        QVERIFY(shown->state().checked);
        QVERIFY(!locked->state().checked);
    }

    // View ▸ Zoom to Selection: the chosen spheres whole in both views, nearer than the map.
    void zoomToSelectionShowsTheChosen() {
        QVERIFY(openShown());
        QAction* zoom = actionNamed(*m_window, QStringLiteral("zoomToSelection"));
        QVERIFY(zoom);
        QCOMPARE(zoom->text().remove(QLatin1Char('&')), QStringLiteral("Zoom to Selection"));
        ViewState& state = m_window->viewState();
        const double fitted = state.scale();
        key(m_window->topView(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(status().contains(QStringLiteral("Nothing is selected")));
        QCOMPARE(state.scale(), fitted);
        state.choose({sphereOf(1), sphereOf(3)}, false, {});
        key(m_window->topView(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(state.scale() > fitted * 1.5);
        for (MapView* view : {m_window->topView(), m_window->sideView()}) {
            for (const std::uint64_t line : {1, 3}) {
                QVERIFY2(view->rect().contains(onScreen(view, line)),
                         qPrintable(view->objectName()));
            }
        }
        // One sphere fills the views.
        state.select(sphereOf(5));
        QVERIFY(m_window->zoomToSelection());
        const double across = 2 * 1500 * state.scale();
        QVERIFY(across > m_window->topView()->height() * 0.8);
    }

    // Details for several chosen spheres says how many of each kind and file; for two, how far
    // apart their centres and their surfaces are.
    void detailsSayWhatIsChosen() {
        QVERIFY(openShown());
        ViewState& state = m_window->viewState();
        auto* details = m_window->findChild<QPlainTextEdit*>(QStringLiteral("details"));
        state.choose({sphereOf(1), sphereOf(3), sphereOf(4)}, false, {});
        QString text = details->toPlainText();
        QVERIFY2(text.startsWith(
                     QStringLiteral("3 spheres chosen: 2 asteroid spheres, 1 dust cloud sphere")),
                 qPrintable(text));
        for (const char* name : {"belt.dist: 1", "gas.dist: 1", "rock.dist: 1"}) {
            QVERIFY2(text.contains(QLatin1String(name)), qPrintable(text));
        }
        const struct {
            std::uint64_t a, b;
            const char* centres;
            const char* surfaces;
        } pairs[] = {
            {4, 5, "between their centres: 65,000\n", "between their surfaces: 62,000"},
            {3, 4, "between their centres: 41,231.18", "between their surfaces: 38,931.18"},
            {1, 2, "between their centres: 1,000", "none, they overlap by 2,000"},
        };
        for (const auto& pair : pairs) {
            state.choose({sphereOf(pair.a), sphereOf(pair.b)}, false, {});
            text = details->toPlainText();
            QVERIFY2(text.contains(QLatin1String(pair.centres)), qPrintable(text));
            QVERIFY2(text.contains(QLatin1String(pair.surfaces)), qPrintable(text));
        }
    }

    // The two fixed fields after twice the radius are the 10th and 11th of the line.
    void theFieldsAreCountedAsTheLineCountsThem() {
        const QByteArray text = "Resources     Asteroid,1,2,3,Sphere,belt.dist,20,5,10,7,8,0,?\r\n";
        QVERIFY(openShown(text));
        const std::optional<QString> summary = sphereSummary(*m_window->map(), 0);
        QVERIFY(summary);
        QVERIFY2(summary->contains(QStringLiteral("10th field: 7")), qPrintable(*summary));
        QVERIFY2(summary->contains(QStringLiteral("11th field: 8")), qPrintable(*summary));
        QVERIFY(!summary->contains(QStringLiteral("12th")));
    }

    // Details breaks its lines between words only: however narrow the pane, no word of the
    // sphere's line or its fields is cut in two.
    void detailsWrapBetweenWordsOnly() {
        QVERIFY(openShown());
        auto* details = m_window->findChild<QPlainTextEdit*>(QStringLiteral("details"));
        m_window->findChild<QDockWidget*>(QStringLiteral("detailsDock"))->setFloating(true);
        details->window()->resize(180, 400);
        m_window->viewState().select(sphereOf(3));
        QTest::qWait(50);
        for (QTextBlock block = details->document()->begin(); block.isValid();
             block = block.next()) {
            const QTextLayout* layout = block.layout();
            const QString text = block.text();
            for (int i = 1; i < layout->lineCount(); ++i) {
                const int at = layout->lineAt(i).textStart();
                QVERIFY2(at == 0 || !text.at(at - 1).isLetterOrNumber() ||
                             !text.at(at).isLetterOrNumber(),
                         qPrintable(text.left(at) + QStringLiteral(" | ") + text.mid(at)));
            }
        }
    }

    // Snap to Grid: the status bar says the step; clicks and drags land on its multiples, and
    // the step can be typed.
    void snapToGridLandsOnTheGrid() {
        QVERIFY(openShown());
        ViewState& state = m_window->viewState();
        QAction* snap = actionNamed(*m_window, QStringLiteral("snapToGrid"));
        QVERIFY(snap && snap->isCheckable());
        QCOMPARE(snap->text().remove(QLatin1Char('&')), QStringLiteral("Snap to Grid"));
        key(m_window->topView(), Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(state.snapsToGrid());
        QVERIFY(snap->isChecked());
        auto* shown = m_window->findChild<QLabel*>(QStringLiteral("snapStatus"));
        QVERIFY(shown->isVisible());
        QCOMPARE(shown->accessibleName(), QStringLiteral("Grid step"));
        const double ticks = state.gridStep();
        QCOMPARE(ticks, niceStep(tickSpacingPixels / state.scale()));
        QVERIFY(shown->text().contains(QString::fromStdString(readableNumber(ticks))));
        QCOMPARE(state.snapped(ticks * 3.4), ticks * 3);
        // Typed, by keys.
        key(m_window->topView(), Qt::Key_G, Qt::ControlModifier | Qt::AltModifier);
        auto* dialog = m_window->findChild<QDialog*>(QStringLiteral("gridStepDialog"));
        QTRY_VERIFY(dialog && dialog->isVisible());
        auto* field = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("gridStepField"));
        QTRY_VERIFY(field->hasFocus());
        QCOMPARE(field->accessibleName(), QStringLiteral("Grid step"));
        QTest::keyClicks(field, QStringLiteral("250"));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(state.gridStep(), 250.0);
        QVERIFY(shown->text().contains(QStringLiteral("250")));
        // A drag of line 4 (at -20000, 5000) by about 1.3 steps lands it on the grid.
        MapView* top = m_window->topView();
        state.select(sphereOf(4));
        const QPoint from = onScreen(top, 4);
        const QPoint to = from + QPoint(static_cast<int>(std::round(330 * state.scale())), 0);
        QTest::mousePress(top, Qt::LeftButton, {}, from);
        QTest::mouseMove(top, from + QPoint(5, 0));
        QTest::mouseMove(top, to);
        QVERIFY(shownAfter([&] { QTest::mouseRelease(top, Qt::LeftButton, {}, to); }));
        const MapSphere& moved = m_window->map()->spheres[sphereOf(4)];
        QCOMPARE(moved.y, 5000.0);
        QCOMPARE(std::fmod(moved.x, 250.0), 0.0);
        QVERIFY(moved.x > -20000);
        // Unsnapped, a coordinate is where it is.
        state.setSnapToGrid(false);
        QCOMPARE(state.snapped(1234.5), 1234.5);
        QVERIFY(!shown->isVisible());
    }

    // A click that picks the Add Spheres panel's centre lands on the grid too.
    void aPickedCentreLandsOnTheGrid() {
        QVERIFY(openShown());
        ViewState& state = m_window->viewState();
        state.setTypedGridStep(1000);
        state.setSnapToGrid(true);
        actionNamed(*m_window, QStringLiteral("addSpheres"))->trigger();
        MapView* top = m_window->topView();
        const QPoint at = top->transform().toScreen(12345, -6789).toPoint();
        QTest::mouseClick(top, Qt::LeftButton, {}, at);
        auto* centre = m_window->addSpheresPanel()->findChild<QLineEdit*>(QStringLiteral("center"));
        QVERIFY(centre);
        QCOMPARE(centre->text(), QStringLiteral("12000,-7000,0"));
    }

    // The steps of the views have keys of their own, none shared with another action.
    void theViewStepsHaveKeysOfTheirOwn() {
        QVERIFY(openShown());
        const std::pair<const char*, QKeySequence> keys[] = {
            {"zoomToSelection", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)},
            {"sideViewSlab", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Y)},
            {"goToLayers", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L)},
            {"snapToGrid", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G)},
            {"gridStep", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_G)},
        };
        std::map<QString, QString> owner;
        for (QAction* action : m_window->findChildren<QAction*>()) {
            QSet<QString> own;
            for (const QKeySequence& sequence : action->shortcuts()) {
                own.insert(sequence.toString());
            }
            for (const QString& sequence : own) {
                const auto [at, fresh] = owner.emplace(sequence, action->text());
                QVERIFY2(fresh, qPrintable(sequence + QStringLiteral(": ") + at->second +
                                           QStringLiteral(" and ") + action->text()));
            }
        }
        for (const auto& [name, sequence] : keys) {
            QAction* action = actionNamed(*m_window, QLatin1String(name));
            QVERIFY2(action, name);
            QCOMPARE(action->shortcut(), sequence);
            QVERIFY2(!action->text().isEmpty() && !action->toolTip().isEmpty(), name);
        }
    }
};

QTEST_MAIN(MapViewsTest)
#include "tst_map_views.moc"
