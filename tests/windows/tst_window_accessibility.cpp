/*
 * Checks, in both windows, the names, label relations and banner description that Qt reports to
 * assistive software. Qt Test runs a slot once for each row that its _data slot adds. Each row
 * opens a window through the shared fixture, asks for a control's accessible interface and
 * compares its texts with the row. cleanup() closes the window after the row, so the next one
 * opens its own.
 */
#include "window_fixture.h"

#include <QAccessible>
#include <QLabel>

using namespace talvane;
using talvane::testing::checkBoxName;
using talvane::testing::WindowFixture;

// What a screen reader hears of each control, through Qt's accessibility interfaces, the ones
// the AT-SPI bridge hands on to the desktop.
class WindowAccessibilityTest : public QObject {
    Q_OBJECT

private:
    WindowFixture m_fixture;

private slots:
    // Qt Test calls this after every row, also when a failed check has left the test early.
    void cleanup() { m_fixture.close(); }

    void controlsCarryTheirNames_data() {
        QTest::addColumn<WindowId>("id");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label"); // the caption label that names it, if any
        // One entry serves both windows: the accessible name may differ between them, the label's
        // object name does not.
        struct Named {
            const char* control;
            const char* form1;
            const char* form2;
            const char* label;
        };
        const Named named[] = {
            {"Text1", "Generated resource lines", "Generated resource lines", ""},
            {"Text2", "Distribution File Name", "Distribution File Name", "Label2"},
            {"Text3", "Number of Asteriods Per Sphere", "Number of Dust Clouds per Sphere",
             "Label4"},
            {"Text4", "Number of Asteriod Spheres", "Number of Dust Cloud Spheres", "Label5"},
            {"Text5", "Radius of Asteriods Spheres", "Radius of Dust Cloud Shperes", "Label6"},
            {"Text6", "Rate of Regeneration 0 - 7", "Rate of Regeneration 0 - 7", "Label9"},
            {"Text7", "Z Coordinates", "Z Coordinates", "Label10"},
            {"Opty", "3D? Yes", "3D? Yes", ""},
            {"Optn", "3D? No", "3D? No", ""},
            {"Command1", "Generate Really Far Away From Center",
             "Generate Really Far Away From Center", ""},
            {"Command5", "Go To Dust Clouds", "Go To Asteroids", ""},
            {"Check1", "Regeneration", "Regeneration", ""},
        };
        // Twelve entries in two windows make 24 rows.
        for (const WindowId id : {WindowId::Form1, WindowId::Form2}) {
            for (const Named& n : named) {
                // The regeneration check box has a different object name in each window, so the
                // table's Check1 is only a key that is translated here.
                const QString control =
                    QString(n.control) == "Check1" ? checkBoxName(id) : n.control;
                QTest::addRow("%s %s", id == WindowId::Form1 ? "Form1" : "Form2",
                              qPrintable(control))
                    << id << control << (id == WindowId::Form1 ? n.form1 : n.form2) << n.label;
            }
        }
    }
    void controlsCarryTheirNames() {
        QFETCH(WindowId, id);
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(QString, label);
        m_fixture.open(id);
        QAccessibleInterface* widget =
            QAccessible::queryAccessibleInterface(m_fixture.control(control));
        // A failed QVERIFY returns from the slot, so the null interface is never used below.
        QVERIFY(widget != nullptr);
        QCOMPARE(widget->text(QAccessible::Name), name);
        // Controls without a caption label end here, with only their name checked.
        if (label.isEmpty()) {
            return;
        }
        // The label is the field's buddy, so the reader may also say which label it is.
        QCOMPARE(m_fixture.control<QLabel>(label)->buddy(), m_fixture.control(control));
        const auto labels = widget->relations(QAccessible::Label);
        // Each relation pairs an interface with its kind, hence first().first below. The size is
        // checked before that, because first() needs a list that is not empty.
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().first->object(), m_fixture.control(label));
    }

    void theBannerIsDescribed_data() {
        QTest::addColumn<WindowId>("id");
        QTest::newRow("asteroids") << WindowId::Form1;
        QTest::newRow("dust clouds") << WindowId::Form2;
    }
    void theBannerIsDescribed() {
        QFETCH(WindowId, id);
        m_fixture.open(id);
        QAccessibleInterface* banner =
            QAccessible::queryAccessibleInterface(m_fixture.control("Picture1"));
        QVERIFY(banner != nullptr);
        // Only the description is compared here, so a change to the banner's name would not fail
        // this test.
        QCOMPARE(banner->text(QAccessible::Description),
                 QString("Banner: the game's logo in glowing blue outline letters over a "
                         "starfield, with spaceships trailing white engine streaks"));
    }
};

// The .moc file is included below because the Q_OBJECT class is defined in this .cpp file, where
// the generated code must be able to see it.
QTEST_MAIN(WindowAccessibilityTest)
#include "tst_window_accessibility.moc"
