/*
 * Drives the navigator through real clicks on Command5, from Form1 to Form2 and back. One test
 * checks that each switch destroys the old window and brings up a new one; the other runs the
 * event loop to check that only closing the window ends it.
 */
#include "scripted_random_source.h"
#include "talvane/generator_window.h"
#include "talvane/window_navigator.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace talvane;
using talvane::testing::ScriptedRandomSource;

class WindowNavigatorTest : public QObject {
    Q_OBJECT

private slots:
    void switchingOpensAFreshWindow() {
        ScriptedRandomSource random;
        WindowNavigator navigator(random);
        navigator.open(WindowId::Form1);
        // A QPointer turns null when its window is destroyed, which the checks below wait for.
        QPointer<GeneratorWindow> first = navigator.current();
        QCOMPARE(first->objectName(), QString("Form1"));
        // Typed so that the empty field in the third window proves it is not this one shown again.
        first->findChild<QLineEdit*>("Text2")->setText("belt");

        QTest::mouseClick(first->findChild<QPushButton*>("Command5"), Qt::LeftButton);
        QPointer<GeneratorWindow> second = navigator.current();
        QCOMPARE(second->objectName(), QString("Form2"));
        QVERIFY(second->isVisible());
        QTRY_VERIFY(first.isNull()); // closed and gone
        QTest::mouseClick(second->findChild<QCheckBox*>("Check2"), Qt::LeftButton);

        QTest::mouseClick(second->findChild<QPushButton*>("Command5"), Qt::LeftButton);
        QPointer<GeneratorWindow> third = navigator.current();
        QCOMPARE(third->objectName(), QString("Form1"));
        QVERIFY(third->findChild<QLineEdit*>("Text2")->text().isEmpty());
        QTRY_VERIFY(second.isNull());
    }

    // Qt ends a program on its last window only inside the event loop, so the switch and the
    // close run there.
    void onlyClosingTheWindowEndsTheProgram() {
        ScriptedRandomSource random;
        WindowNavigator navigator(random);
        navigator.open(WindowId::Form1);
        QStringList opened;
        bool closing = false;
        bool endedEarly = false;
        // A quit during a switch would also make exec() return 0, so this flag tells it from the
        // expected one.
        connect(qApp, &QCoreApplication::aboutToQuit, this, [&] { endedEarly = !closing; });
        QTimer::singleShot(0, this, [&] {
            QTest::mouseClick(navigator.current()->findChild<QPushButton*>("Command5"),
                              Qt::LeftButton);
            opened << navigator.current()->objectName();
            // The pause lets the loop handle the old window's closing, and any quit it causes,
            // before the next click.
            QTimer::singleShot(50, this, [&] {
                QTest::mouseClick(navigator.current()->findChild<QPushButton*>("Command5"),
                                  Qt::LeftButton);
                opened << navigator.current()->objectName();
                QTimer::singleShot(50, this, [&] {
                    closing = true;
                    navigator.current()->close();
                });
            });
        });
        // If the last close does not end the loop, this exit code fails the comparison instead of
        // hanging the test.
        QTimer::singleShot(10000, this, [] { QCoreApplication::exit(2); });
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!endedEarly);
        // The extra parentheses keep the macro from splitting the list at its comma.
        QCOMPARE(opened, (QStringList{"Form2", "Form1"}));
    }
};

QTEST_MAIN(WindowNavigatorTest)
#include "tst_window_navigator.moc"
