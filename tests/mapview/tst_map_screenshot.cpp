// Under a real X server (Xvfb): the map window as the screen shows it, both views drawn.
#include "map_window_fixture.h"
#include "talvane/map_view.h"
#include "talvane/map_window.h"

#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>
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
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(belt());
        out.close();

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
};

QTEST_MAIN(MapScreenshotTest)
#include "tst_map_screenshot.moc"
