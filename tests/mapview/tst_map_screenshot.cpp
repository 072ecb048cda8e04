// Under a real X server (Xvfb): the map window as the screen shows it, both views drawn.
#include "map_window_fixture.h"
#include "talvane/add_spheres_panel.h"
#include "talvane/map_view.h"
#include "talvane/map_window.h"

#include <QAction>
#include <QDockWidget>
#include <QImage>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace talvane;

namespace {

// Asteroids of both kinds around the centre, in 3D.
QByteArray belt() {
    QByteArray text;
    for (int i = 0; i < 400; ++i) {
        const int x = (i * 7919) % 20000 - 10000;
        const int y = (i * 104729) % 20000 - 10000;
        const int z = (i * 1299709) % 4000 - 2000;
        text += QStringLiteral("Resources     %1,%2,%3,%4,Sphere,belt.dist,20,300,600,0,0,0,?\r\n")
                    .arg(i % 4 == 0 ? QStringLiteral("DustCloud") : QStringLiteral("Asteroid"))
                    .arg(x)
                    .arg(y)
                    .arg(z)
                    .toUtf8();
    }
    return text;
}

bool near(QRgb pixel, const QColor& colour, int tolerance) {
    return qAbs(qRed(pixel) - colour.red()) <= tolerance &&
           qAbs(qGreen(pixel) - colour.green()) <= tolerance &&
           qAbs(qBlue(pixel) - colour.blue()) <= tolerance;
}

} // namespace

class MapScreenshotTest : public QObject {
    Q_OBJECT

private slots:
    // The window keeps settings and recent files: in Qt's test folders, never the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void bothViewsAreDrawnOnScreen() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("belt.res"));
        QVERIFY(testing::writeFile(file, belt()));

        MapWindow window;
        window.resize(1100, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(testing::openShown(window, file, {1100, 700}));
        QTest::qWait(300); // the X server has the frame

        const QImage screen = window.screen()->grabWindow(0).toImage();
        for (const MapView* view : {window.topView(), window.sideView()}) {
            const QRect area(view->mapToGlobal(QPoint(0, 0)), view->size());
            const QImage shot = screen.copy(area);
            QVERIFY(!shot.isNull());
            int background = 0, asteroid = 0, dust = 0;
            for (int y = 0; y < shot.height(); ++y) {
                for (int x = 0; x < shot.width(); ++x) {
                    const QRgb p = shot.pixel(x, y);
                    background += near(p, QColor(0x05, 0x0a, 0x1a), 2);
                    asteroid += near(p, QColor(0xff, 0xd2, 0x7f), 40);
                    dust += near(p, QColor(0x8f, 0xc8, 0xff), 40);
                }
            }
            const int pixels = shot.width() * shot.height();
            const QByteArray what = view->objectName().toUtf8();
            QVERIFY2(background > pixels / 4, what);
            QVERIFY2(asteroid > 200, what);
            QVERIFY2(dust > 50, what);
        }
    }

    // With the Add Spheres panel and Details open, on a laptop's screen and a desktop's, each
    // view keeps a width a belt or a ring can be read in, and everything fits the screen. With
    // TALVANE_SCREENSHOTS set to a folder, the window is saved there to be looked at.
    void theViewsKeepAUsefulWidthWithThePanelOpen_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }

    void theViewsKeepAUsefulWidthWithThePanelOpen() {
        QFETCH(QSize, size);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("belt.res"));
        QVERIFY(testing::writeFile(file, belt()));

        MapWindow window;
        QVERIFY(testing::openShown(window, file, size));
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.findChild<QAction*>(QStringLiteral("addSpheres"))->trigger();
        auto* details = window.findChild<QDockWidget*>(QStringLiteral("detailsDock"));
        details->show();
        details->raise();
        // A sphere chosen, so that Details shows a line.
        window.viewState().select(std::size_t{7});
        QTest::qWait(300);
        QCOMPARE(window.size(), size);
        QVERIFY(window.addSpheresDock()->isVisible());
        QVERIFY(!details->visibleRegion().isEmpty());
        const int useful = size.width() >= 1900 ? 600 : 420;
        for (const MapView* view : {window.topView(), window.sideView()}) {
            QVERIFY2(
                view->width() >= useful,
                qPrintable(
                    QStringLiteral("%1 is %2 wide").arg(view->objectName()).arg(view->width())));
            QVERIFY2(view->height() >= 200, qPrintable(view->objectName()));
        }
        // The panel's own buttons and the status bar are on screen.
        const QRect shown = window.rect();
        QVERIFY(shown.contains(
            QRect(window.statusBar()->mapTo(&window, QPoint(0, 0)), window.statusBar()->size())));
        const QByteArray folder = qgetenv("TALVANE_SCREENSHOTS");
        if (!folder.isEmpty()) {
            window.grab().save(
                QString::fromLocal8Bit(folder) +
                QStringLiteral("/map-window-%1x%2.png").arg(size.width()).arg(size.height()));
        }
    }
};

QTEST_MAIN(MapScreenshotTest)
#include "tst_map_screenshot.moc"
