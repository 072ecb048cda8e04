// The map window's painting where maps are hostile: coordinates far beyond where doubles hold
// whole units, up to the largest double, and crowds of spheres. Every view paints; axis labels
// say the number they stand at.
#include "map_window_fixture.h"
#include "talvane/map_data.h"
#include "talvane/map_renderer.h"
#include "talvane/map_view.h"
#include "talvane/map_window.h"
#include "talvane/view_state.h"

#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace talvane;

namespace {

QByteArray line(const QString& x, const QString& y, const QString& z) {
    return QStringLiteral("Resources     Asteroid,%1,%2,%3,Sphere,b.dist,20,1,2,0,0,0,?\r\n")
        .arg(x, y, z)
        .toUtf8();
}

using testing::writeFile;

// A view painted: something besides the background colour shows.
bool painted(const QImage& image) {
    const QRgb background = mapColours::background.rgb();
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            if (image.pixel(x, y) != background) {
                return true;
            }
        }
    }
    return false;
}

// A paint device that keeps nothing but the sizes of the ellipses drawn on it.
class EllipseCounter : public QPaintDevice {
public:
    class Engine : public QPaintEngine {
    public:
        Engine() : QPaintEngine(AllFeatures) {}
        std::vector<double> widths;
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&,
                       Qt::ImageConversionFlags) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawEllipse(const QRectF& r) override { widths.push_back(r.width()); }
        void drawTextItem(const QPointF&, const QTextItem&) override {}
        Type type() const override { return User; }
    };
    Engine engine;
    QPaintEngine* paintEngine() const override { return const_cast<Engine*>(&engine); }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth:
            return 800;
        case PdmHeight:
            return 800;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return 1;
        }
    }
};

// The grids both views draw from, once the spheres are in.
void buildGrids(MapData& map) {
    map.top.build(map.spheres.all(), SphereGrid::Plane::XY);
    map.side.build(map.spheres.all(), SphereGrid::Plane::XZ);
}

// The top view of a map as the window paints it, into an image of the transform's size.
QImage topView(const MapData& map, const ViewTransform& t) {
    QImage image(t.size.toSize(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    drawMap(painter, &map, SphereGrid::Plane::XY, t);
    return image;
}

// Spheres on a square lattice of the given pitch, as one view of a map: so many of the given
// radius, the rest of radius 5.
MapData latticeMap(int across, double pitch, double radius, int large) {
    MapData map;
    for (int i = 0; i < across * across; ++i) {
        MapSphere s;
        s.x = (i % across) * pitch;
        s.y = (i / across) * pitch;
        s.radius = i < large ? radius : 5;
        s.line = static_cast<std::uint32_t>(i) + 1;
        map.spheres.fill().push_back(s);
    }
    map.bounds = {0, (across - 1) * pitch, 0, (across - 1) * pitch, 0, 0};
    buildGrids(map);
    return map;
}

} // namespace

class MapPaintingTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // The window shown, with a map of this text read whole.
    [[nodiscard]] bool shows(MapWindow& window, const QByteArray& text) {
        const QString file = m_dir.filePath(QStringLiteral("far.res"));
        return writeFile(file, text) && testing::openShown(window, file, {900, 600});
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
    }
    // A NaN or an infinity handed to the painter shows as its warning.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("QPainter"))); }

    void farCoordinatesPaint_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<double>("far");
        const char* values[] = {"9007199254740992", "1e18", "9.3e18", "1e300",
                                "1.7976931348623157e308"};
        for (const char* value : values) {
            for (const QString& v :
                 {QString::fromLatin1(value), "-" + QString::fromLatin1(value)}) {
                const QString o = QStringLiteral("0");
                const QString opposite = v.startsWith('-') ? v.mid(1) : "-" + v;
                const double far = v.toDouble();
                QTest::addRow("one at %s", qPrintable(v)) << line(v, o, o) << far;
                QTest::addRow("corner at %s", qPrintable(v)) << line(v, v, v) << far;
                QTest::addRow("%s and the centre", qPrintable(v))
                    << line(v, o, o) + line(o, o, o) << far;
                QTest::addRow("%s and its opposite", qPrintable(v))
                    << line(v, QStringLiteral("1"), o) + line(opposite, o, QStringLiteral("5"))
                    << far;
            }
        }
    }

    // Fitted, zoomed in as far as the view goes, centred on the far sphere and panned: each
    // paints, and no label reads as a 64-bit overflow.
    void farCoordinatesPaint() {
        QFETCH(QByteArray, text);
        QFETCH(double, far);
        MapWindow window;
        QVERIFY(shows(window, text));
        ViewState& state = window.viewState();
        // Selected, with a partner: their rings are drawn over the map too.
        state.select(0, window.map()->spheres.size() - 1);
        const auto paintsBoth = [&] {
            return painted(window.topView()->grab().toImage()) &&
                   painted(window.sideView()->grab().toImage());
        };
        QVERIFY(paintsBoth());
        for (int step = 0; step < 6; ++step) {
            state.zoom(1e4);
            QVERIFY(paintsBoth());
        }
        // Centred on the far sphere, a few pixels across: it is drawn there, in both views.
        const MapSphere& s = window.map()->spheres[0];
        QCOMPARE(s.x, far);
        state.centreOn(s.x, s.y, s.z);
        state.zoom(16 / state.scale());
        for (MapView* view : {window.topView(), window.sideView()}) {
            const QImage image = view->grab().toImage();
            const QColor middle = image.pixelColor(image.width() / 2 + 3, image.height() / 2 + 5);
            QVERIFY2(middle.red() > 60 && middle.red() > middle.blue() + 20,
                     qPrintable(middle.name()));
        }
        state.pan(SphereGrid::Plane::XY, 1e-3, 1e-3);
        QVERIFY(paintsBoth());
        state.zoom(1e-30);
        QVERIFY(paintsBoth());
    }

    // Spheres so large that their edges pass the largest double: the map is fitted and drawn
    // (most of each view is the spheres' tint), and stays so zoomed out, panned and zoomed in.
    void spheresPastTheLargestNumberAreDrawn_data() {
        QTest::addColumn<QByteArray>("text");
        const auto sphere = [](const char* x, const char* radius) {
            return QStringLiteral(
                       "Resources     Asteroid,%1,0,0,Sphere,b.dist,20,%2,%2,0,0,0,?\r\n")
                .arg(QLatin1String(x), QLatin1String(radius))
                .toUtf8();
        };
        QTest::newRow("1e308 at the centre") << sphere("0", "1e308");
        QTest::newRow("1e308 at 1e308") << sphere("1e308", "1e308");
        QTest::newRow("1e308 at either end")
            << sphere("-1e308", "1e308") + sphere("1e308", "1e308");
        QTest::newRow("the largest at the largest")
            << sphere("1.7976931348623157e308", "1.7976931348623157e308") + sphere("0", "1");
    }
    void spheresPastTheLargestNumberAreDrawn() {
        QFETCH(QByteArray, text);
        MapWindow window;
        QVERIFY(shows(window, text));
        const MapBounds& b = window.map()->bounds;
        for (const double edge : {b.minX, b.maxX, b.minY, b.maxY, b.minZ, b.maxZ}) {
            QVERIFY(std::isfinite(edge));
        }
        const auto tinted = [](const QImage& image) {
            const QRgb background = mapColours::background.rgb();
            int inside = 0, all = 0;
            for (int y = 0; y < image.height(); y += 7) {
                for (int x = 0; x < image.width(); x += 7) {
                    ++all;
                    inside += image.pixel(x, y) != background;
                }
            }
            return inside > all / 4;
        };
        ViewState& state = window.viewState();
        state.select(0);
        for (MapView* view : {window.topView(), window.sideView()}) {
            QVERIFY2(tinted(view->grab().toImage()), qPrintable(view->objectName()));
        }
        const auto transformsAreFinite = [&] {
            for (MapView* view : {window.topView(), window.sideView()}) {
                const ViewTransform t = view->transform();
                const QPointF origin = t.toScreen(0, 0);
                if (!std::isfinite(t.centreA) || !std::isfinite(t.centreB) ||
                    !std::isfinite(t.aAt(0)) || !std::isfinite(t.aAt(t.size.width())) ||
                    !std::isfinite(t.bAt(0)) || !std::isfinite(origin.x()) ||
                    !std::isfinite(origin.y())) {
                    return false;
                }
            }
            return true;
        };
        QVERIFY(transformsAreFinite());
        state.zoom(1e-30);
        QVERIFY(transformsAreFinite());
        QVERIFY(painted(window.topView()->grab().toImage()));
        state.pan(SphereGrid::Plane::XY, 1e308, -1e308);
        state.pan(SphereGrid::Plane::XY, 1e308, -1e308);
        QVERIFY(transformsAreFinite());
        QVERIFY(painted(window.topView()->grab().toImage()));
        state.zoom(1e20);
        QVERIFY(transformsAreFinite());
        QVERIFY(painted(window.sideView()->grab().toImage()));
    }

    // Near the edge of a sphere many views across, the inside is tinted and the outside not.
    void theEdgeOfAGiantSphereIsDrawn() {
        const QString file = m_dir.filePath(QStringLiteral("giant.res"));
        QVERIFY(writeFile(file, "Resources     Asteroid,0,0,0,Sphere,b.dist,20,1000000000,"
                                "2000000000,0,0,0,?\r\n"));
        MapWindow window;
        QVERIFY(testing::openShown(window, file, {900, 600}));
        ViewState& state = window.viewState();
        state.centreOn(1e9, 0, 0);
        state.zoom(1 / state.scale());
        state.select(0);
        const QImage image = window.topView()->grab().toImage();
        const int w = image.width(), h = image.height();
        QVERIFY2(image.pixelColor(w / 4, h / 3).red() > 60,
                 qPrintable(image.pixelColor(w / 4, h / 3).name()));
        QVERIFY2(image.pixelColor(3 * w / 4, h / 3).red() < 60,
                 qPrintable(image.pixelColor(3 * w / 4, h / 3).name()));
    }

    // The status bar gives the point under the cursor as the axes read it.
    void theCursorIsGivenAsTheAxesReadIt() {
        const QString file = m_dir.filePath(QStringLiteral("far.res"));
        QVERIFY(writeFile(
            file, line(QStringLiteral("1e300"), QStringLiteral("-2e300"), QStringLiteral("0"))));
        MapWindow window;
        QVERIFY(testing::openShown(window, file, {900, 600}));
        MapView* top = window.topView();
        const QPoint middle = top->rect().center();
        QTest::mouseMove(top, middle);
        QMouseEvent move(QEvent::MouseMove, QPointF(middle), top->mapToGlobal(QPointF(middle)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(top, &move);
        const auto* cursor = window.findChild<QLabel*>(QStringLiteral("cursor"));
        QVERIFY(cursor);
        const ViewTransform t = top->transform();
        const double pixel = 1 / t.scaleA;
        QCOMPARE(cursor->text(),
                 QStringLiteral("X %1, Y %2")
                     .arg(axisText(t.aAt(middle.x()), pixel), axisText(t.bAt(middle.y()), pixel)));
        QVERIFY2(cursor->text().contains(QStringLiteral("e+300")), qPrintable(cursor->text()));
        QVERIFY2(cursor->text().size() < 60, qPrintable(cursor->text())); // not 301 digits
    }

    // A crowded view draws a bounded number of outlines, the largest among them, and the rest
    // as density; a sparse one draws every sphere.
    void outlinesAFrameAreBounded_data() {
        QTest::addColumn<int>("across");
        QTest::addColumn<int>("large");
        QTest::addColumn<int>("fewest");
        QTest::addColumn<int>("most");
        QTest::addColumn<double>("radius");
        // 40 across: 2 pixels a unit, spheres of 6 pixels; 200 across: 0.4 pixels a unit,
        // spheres of 2 pixels, and 50 giants of 12 among them.
        QTest::newRow("sparse: every sphere") << 40 << 1600 << 1600 << 1600 << 3.0;
        QTest::newRow("crowded: bounded") << 200 << 40000 << 1 << 4000 << 5.0;
        QTest::newRow("crowded with giants: the giants") << 200 << 50 << 50 << 4000 << 30.0;
    }

    void outlinesAFrameAreBounded() {
        QFETCH(int, across);
        QFETCH(int, large);
        QFETCH(int, fewest);
        QFETCH(int, most);
        QFETCH(double, radius);
        const double pitch = 10;
        const MapData map = latticeMap(across, pitch, radius, large);
        const ViewTransform t{across * pitch / 2, across * pitch / 2, 800.0 / (across * pitch),
                              800.0 / (across * pitch), QSizeF(800, 800)};
        EllipseCounter device;
        {
            QPainter painter(&device);
            drawMap(painter, &map, SphereGrid::Plane::XY, t);
        }
        const std::vector<double>& widths = device.engine.widths;
        // The map's centre is a ring of its own.
        const auto drawn =
            std::count_if(widths.begin(), widths.end(), [](double w) { return w != 8.0; });
        QVERIFY2(drawn >= fewest && drawn <= most, qPrintable(QString::number(drawn)));
        const double giant = 2 * radius * t.scaleA;
        const auto giants = std::count_if(widths.begin(), widths.end(),
                                          [&](double w) { return w >= giant * 0.99; });
        if (large < across * across) {
            QCOMPARE(static_cast<int>(giants), large);
        }
    }

    // However small, or flattened by a stretched side view, a sphere shows at least two pixels
    // across each way.
    void smallSpheresAreTwoPixelsAcross_data() {
        QTest::addColumn<double>("radius");
        QTest::addColumn<double>("scaleB");
        QTest::newRow("a speck") << 0.01 << 1.0;
        QTest::newRow("a pixel across") << 0.5 << 1.0;
        QTest::newRow("a circle flattened to a line") << 2.0 << 0.01;
    }

    void smallSpheresAreTwoPixelsAcross() {
        QFETCH(double, radius);
        QFETCH(double, scaleB);
        MapData map;
        MapSphere s;
        s.x = 37;
        s.y = -23.5 / scaleB; // below the X axis, clear of every grid line, mid-pixel
        s.radius = radius;
        s.line = 1;
        map.spheres.fill().push_back(s);
        buildGrids(map);
        const QImage image = topView(map, {0, 0, 1, scaleB, QSizeF(200, 200)});
        // Where the sphere is, at (137, 123.5): the columns and rows it lights.
        QRect lit;
        for (int y = 113; y <= 133; ++y) {
            for (int x = 127; x <= 147; ++x) {
                if (image.pixelColor(x, y).red() > 0x50) {
                    lit |= QRect(x, y, 1, 1);
                }
            }
        }
        QVERIFY2(lit.width() >= 2 && lit.height() >= 2,
                 qPrintable(QStringLiteral("%1x%2").arg(lit.width()).arg(lit.height())));
        QVERIFY2(lit.width() <= 6 && lit.height() <= 6,
                 qPrintable(QStringLiteral("%1x%2").arg(lit.width()).arg(lit.height())));
    }

    // The legend shows however narrow the view and large the font: beside the caption where
    // it fits, else under it, wrapped.
    void theLegendIsAlwaysShown_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("pointSize");
        QTest::newRow("wide") << 1000 << 9;
        QTest::newRow("the default size, a desktop theme's font") << 590 << 13;
        QTest::newRow("narrow") << 330 << 9;
        QTest::newRow("narrower than the legend") << 160 << 9;
        QTest::newRow("narrow, a large font") << 240 << 16;
    }

    void theLegendIsAlwaysShown() {
        QFETCH(int, width);
        QFETCH(int, pointSize);
        QImage image(width, 400, QImage::Format_ARGB32_Premultiplied);
        image.fill(mapColours::background);
        {
            QPainter painter(&image);
            QFont font = painter.font();
            font.setPointSize(pointSize);
            painter.setFont(font);
            const ViewTransform t{0, 0, 1, 1, QSizeF(image.size())};
            drawOverlay(painter, nullptr, SphereGrid::Plane::XZ, t, {}, {},
                        QStringLiteral("Side view: X across, Z up; Z to the scale of X"));
        }
        for (const QColor& key :
             {mapColours::asteroid, mapColours::dustCloud, mapColours::overlap}) {
            int found = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    found += image.pixelColor(x, y) == key;
                }
            }
            QVERIFY2(found >= 4, qPrintable(key.name()));
        }
    }

    // The empty view's hint is not crossed by the centre's mark, and shows near it.
    void theEmptyViewsHintIsClearOfTheCentre() {
        MapWindow window;
        window.resize(1000, 640);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        MapView* view = window.topView();
        const QImage image = view->grab().toImage();
        const QPoint centre = view->transform().toScreen(0, 0).toPoint();
        const auto text = [&](const QRect& area) {
            int n = 0;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    n += qAbs(c.red() - mapColours::label.red()) <= 12 &&
                         qAbs(c.green() - mapColours::label.green()) <= 12 &&
                         qAbs(c.blue() - mapColours::label.blue()) <= 12;
                }
            }
            return n;
        };
        QCOMPARE(text(QRect(centre - QPoint(60, 12), QSize(121, 25))), 0);
        QVERIFY(text(QRect(centre + QPoint(-150, 12), QSize(301, 70)) & image.rect()) > 20);
    }

    // A map crowded enough to be searched in bands on several cores, giants (wider than a cell
    // of its grid) among small spheres: every sphere's centre shows, whether as an outline or
    // as density, and the picture is the same each time it is drawn.
    void aCrowdedMapShowsEverySphere() {
        MapData map;
        std::uint64_t state = 3;
        const auto next = [&] {
            state = state * 6364136223846793005u + 1442695040888963407u;
            return static_cast<double>(state >> 11) / 9007199254740992.0;
        };
        for (std::uint32_t i = 0; i < 150'000; ++i) {
            MapSphere s;
            s.x = 1 + std::floor(next() * 9'999); // within the picture
            s.y = 1 + std::floor(next() * 9'999);
            s.radius = i % 3 == 0 ? 60 : 37.5; // 4.8 and 3 pixels
            s.layer = i % 2 ? MapLayer::Asteroid : MapLayer::DustCloud;
            s.overlaps = i % 5 == 0;
            s.line = i + 1;
            map.spheres.fill().push_back(s);
        }
        map.bounds = {0, 10'000, 0, 10'000, 0, 0};
        buildGrids(map);
        const ViewTransform t{5'000, 5'000, 0.08, 0.08, QSizeF(800, 800)};
        const QImage image = topView(map, t);
        const QRgb background = mapColours::background.rgb();
        int unseen = 0;
        for (const MapSphere& s : map.spheres) {
            const QPointF at = t.toScreen(s.x, s.y);
            const int x = std::clamp(static_cast<int>(at.x()), 0, 799);
            const int y = std::clamp(static_cast<int>(at.y()), 0, 799);
            unseen += image.pixel(x, y) == background;
        }
        QCOMPARE(unseen, 0);
        QVERIFY(topView(map, t) == image);
    }

    void axisLabelsBeyondTheLongRange_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("step");
        QTest::addColumn<QString>("expected");
        const QLocale locale;
        QTest::newRow("a whole number") << 12000.0 << 1000.0 << locale.toString(12000);
        QTest::newRow("a fraction") << 0.25 << 0.05 << locale.toString(0.25, 'f', 2);
        QTest::newRow("2^53") << 0x1p53 << 2.0 << locale.toString(qlonglong{1} << 53);
        QTest::newRow("below 2^63") << 9.2e18 << 1e17 << locale.toString(9200000000000000000LL);
        QTest::newRow("2^63") << 0x1p63 << 1e17 << locale.toString(0x1p63, 'e', 2);
        QTest::newRow("1e19") << 1e19 << 1e18 << locale.toString(1e19, 'e', 1);
        QTest::newRow("-1e19") << -1e19 << 1e18 << locale.toString(-1e19, 'e', 1);
        QTest::newRow("1e300 by fives") << 1.5e300 << 5e299 << locale.toString(1.5e300, 'e', 1);
        QTest::newRow("the largest double")
            << std::numeric_limits<double>::max() << 1e300
            << locale.toString(std::numeric_limits<double>::max(), 'e', 9);
        // Far out a step may be below the spacing of doubles: no decimals they do not hold.
        QTest::newRow("1e18 by thousandths")
            << 1e18 << 0.001 << locale.toString(1000000000000000000LL);
    }

    void axisLabelsBeyondTheLongRange() {
        QFETCH(double, value);
        QFETCH(double, step);
        QFETCH(QString, expected);
        QCOMPARE(axisText(value, step), expected);
    }
};

QTEST_MAIN(MapPaintingTest)
#include "tst_map_painting.moc"
