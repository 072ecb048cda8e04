/*
 * Checks both generator windows against values written out by hand: title, size, initial state,
 * focus and the pixel place of every control. Each test slot has a _data slot that fills its rows,
 * and QtTest runs the test once per row. A run opens the window for its WindowId through the
 * shared fixture and reads the controls by object name; cleanup closes it afterwards. Places are
 * kept in twips and turned into pixels while the rows are built, so the comparison is between
 * pixel rectangles.
 */
#include "window_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

using namespace talvane;
using talvane::testing::checkBoxName;
using talvane::testing::WindowFixture;

namespace {

// Where each control sits in each window, in twips, written out apart from the window's own
// records so that a slip in either shows.
struct DesignedPlace {
    const char* control; // the check box is Check1 in Form1, Check2 in Form2
    Twips form1;
    Twips form2;
};

// One row for each of the 26 controls; a control without a row here would go unchecked by the
// placement test. Every number divides evenly by 15, so the integer division in pixels() drops
// nothing.
constexpr DesignedPlace designedPlaces[] = {
    {"Label7", {0, 0, 8055, 495}, {0, 0, 8055, 495}},
    {"Command1", {360, 600, 1575, 495}, {360, 600, 1665, 495}},
    {"Command2", {2520, 600, 1575, 495}, {2520, 600, 1575, 495}},
    {"Command3", {4680, 600, 1575, 495}, {4680, 600, 1575, 495}},
    {"Command4", {6840, 600, 1575, 495}, {6840, 600, 1575, 495}},
    {"Text1", {120, 1200, 8175, 3135}, {120, 1200, 8175, 3135}},
    {"Label8", {8520, 1200, 1815, 1575}, {8520, 1080, 1815, 1575}},
    {"Check1", {8520, 3120, 1455, 255}, {8520, 3000, 1455, 195}},
    {"Command5", {8400, 3480, 1575, 495}, {8400, 3360, 1575, 495}},
    {"Label10", {8520, 4320, 1095, 255}, {8640, 4440, 1095, 255}},
    {"Text7", {8160, 4560, 1695, 285}, {8160, 4680, 1815, 285}},
    {"Label2", {720, 4440, 1695, 255}, {720, 4440, 1695, 255}},
    {"Label6", {3720, 4440, 2055, 255}, {3600, 4440, 2415, 255}},
    {"Label1", {6960, 4440, 375, 255}, {6720, 4440, 375, 255}},
    {"Text2", {360, 4680, 2295, 285}, {360, 4680, 2295, 285}},
    {"Label3", {2760, 4800, 375, 255}, {2760, 4800, 375, 255}},
    {"Text5", {3600, 4680, 2175, 285}, {3600, 4680, 2175, 285}},
    {"Opty", {6600, 4680, 615, 195}, {6360, 4680, 615, 195}},
    {"Optn", {7200, 4680, 615, 195}, {6960, 4680, 615, 195}},
    {"Label5", {7080, 5040, 1575, 495}, {6240, 5040, 1695, 495}},
    {"Label4", {360, 5280, 2295, 255}, {240, 5280, 2535, 255}},
    {"Label9", {3720, 5280, 1935, 255}, {3600, 5280, 1935, 255}},
    {"Text3", {360, 5520, 2295, 285}, {360, 5520, 2295, 285}},
    {"Text6", {3720, 5520, 1935, 285}, {3600, 5520, 1935, 285}},
    {"Text4", {7680, 5520, 375, 285}, {6840, 5520, 375, 285}},
    {"Picture1", {720, 5880, 8310, 1410}, {720, 5880, 8310, 1410}},
};

// Command1 in Form2, {360, 600, 1665, 495}, becomes 24, 40, 111, 33. The 15 does not come from
// twipsPerPixel, so changing that constant makes the placement test fail instead of shifting both
// sides together.
QRect pixels(const Twips& t) {
    return {t.left / 15, t.top / 15, t.width / 15, t.height / 15};
}

} // namespace

class WindowLayoutTest : public QObject {
    Q_OBJECT

private:
    WindowFixture m_fixture;

private slots:
    // QtTest calls this after every data row, even when a failed check has returned early from the
    // test.
    void cleanup() { m_fixture.close(); }

    void opensInItsInitialState_data() {
        // QFETCH looks a column up by this name and type, so both must match the test below.
        QTest::addColumn<WindowId>("id");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("checkBox");
        QTest::addColumn<QString>("switchCaption");
        QTest::addColumn<QString>("spheresCaption");
        QTest::newRow("asteroids") << WindowId::Form1 << "Talvane Random Asteriod Generator"
                                   << "Check1"
                                   << "Go To Dust Clouds"
                                   << "Number of Asteriod Spheres";
        QTest::newRow("dust clouds") << WindowId::Form2 << "Talvane Random Dust Cloud Generator"
                                     << "Check2"
                                     << "Go To Asteroids"
                                     << "Number of Dust Cloud Spheres";
    }
    void opensInItsInitialState() {
        QFETCH(WindowId, id);
        QFETCH(QString, caption);
        QFETCH(QString, checkBox);
        QFETCH(QString, switchCaption);
        QFETCH(QString, spheresCaption);
        auto& window = m_fixture.open(id);
        const auto& f = m_fixture;

        QCOMPARE(window.windowTitle(), caption);
        // The client area of 10020 by 7275 twips, divided by 15.
        QCOMPARE(window.size(), QSize(668, 485));
        // Direct children only, because the output box has child widgets of its own that would
        // raise the count. The option pair is a plain QObject and adds nothing to it.
        QCOMPARE(window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 26);
        auto* check = window.findChild<QCheckBox*>(checkBox);
        QVERIFY(check != nullptr);
        QVERIFY(!check->isChecked());
        QCOMPARE(f.control<QPushButton>("Command5")->text(), switchCaption);
        QCOMPARE(f.control<QLabel>("Label5")->text(), spheresCaption);
        // Text7 is left out because it starts with "0", which is checked separately below.
        for (const char* field : {"Text2", "Text3", "Text4", "Text5", "Text6"}) {
            QVERIFY2(f.control<QLineEdit>(field)->text().isEmpty(), field);
        }
        QVERIFY(f.output().isEmpty());
        QVERIFY(f.control<QRadioButton>("Opty")->isChecked());
        QVERIFY(!f.control<QRadioButton>("Optn")->isChecked());
        QCOMPARE(f.control<QLineEdit>("Text7")->text(), QString("0"));
        // isHidden() reports a control's own hidden state, where isVisible() would also depend on
        // the window being shown.
        for (const char* hidden : {"Label9", "Text6", "Label10", "Text7"}) {
            QVERIFY2(f.control(hidden)->isHidden(), hidden);
        }
        QCOMPARE(f.focused(), QString("Command1"));
        // The credits are one string without line breaks, and the runs of spaces are part of it,
        // so one space more or less fails here.
        QCOMPARE(f.control<QLabel>("Label8")->text(),
                 QString("Creator: Talvane Map Tools") + QString(42, ' ') +
                     "Web Name: talvane-maps" + QString(43, ' ') +
                     "E-Mail Address: maps@talvane.example" + QString(44, ' ') + "Verison 2.3");
        const auto* banner = f.control<QLabel>("Picture1");
        QCOMPARE(banner->size(), QSize(554, 94));
        // The label is 8310 / 15 = 554 by 1410 / 15 = 94; its frame takes 2 pixels on each side,
        // which leaves exactly 550 by 90 for the picture.
        QCOMPARE(banner->pixmap().size(), QSize(550, 90));
    }

    void placesEveryControlAsDesigned_data() {
        QTest::addColumn<WindowId>("id");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("expected");
        for (const WindowId id : {WindowId::Form1, WindowId::Form2}) {
            const char* window = id == WindowId::Form1 ? "Form1" : "Form2";
            for (const DesignedPlace& place : designedPlaces) {
                // The table lists the check box once, as Check1; for Form2 the name must be
                // swapped or the lookup would find nothing.
                const QString control =
                    QString(place.control) == "Check1" ? checkBoxName(id) : place.control;
                QTest::addRow("%s %s", window, qPrintable(control))
                    << id << control << pixels(id == WindowId::Form1 ? place.form1 : place.form2);
            }
        }
    }
    void placesEveryControlAsDesigned() {
        QFETCH(WindowId, id);
        QFETCH(QString, control);
        QFETCH(QRect, expected);
        auto& window = m_fixture.open(id);
        window.resize(1200, 900); // resizing moves nothing
        auto* widget = m_fixture.control(control);
        QVERIFY(widget != nullptr);
        // geometry() is relative to the parent's client area, so the window's position on the
        // screen does not matter.
        QCOMPARE(widget->geometry(), expected);
    }
};

// The Q_OBJECT class is defined in this source file, so the moc output has to be included after
// it.
QTEST_MAIN(WindowLayoutTest)
#include "tst_window_layout.moc"
