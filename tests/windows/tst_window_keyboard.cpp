/*
 * Operates both windows from the keyboard and follows where the focus and the selected answer go.
 * walkFocus() records the stops of a Tab or Shift+Tab walk, which the tests compare with a whole
 * expected order. Other tests press Space, Return and the arrow keys on single controls and check
 * the selection together with the Z field it shows or hides. The two answers, Opty and Optn, count
 * as one stop, which follows the selected answer.
 */
#include "window_fixture.h"

#include <QRadioButton>
#include <algorithm>

using namespace talvane;
using talvane::testing::checkBoxName;
using talvane::testing::WindowFixture;

class WindowKeyboardTest : public QObject {
    Q_OBJECT

private:
    WindowFixture m_fixture;

    // The stops from the first one on, pressing key; with everything shown, from Command1.
    QStringList walkFocus(QWidget& window, WindowId id, bool everythingShown, qsizetype stops,
                          Qt::Key key) {
        // Showing the rate and Z fields takes mouse clicks, which can move the focus, so it is put
        // back on Command1 before the walk begins.
        if (everythingShown) {
            m_fixture.click(checkBoxName(id));
            m_fixture.click("Optn");
            m_fixture.control("Command1")->setFocus();
        }
        // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, so the key and the modifier
        // are sent together.
        const auto modifier = key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier;
        // The stop that has the focus already counts as the first, so a walk of 14 stops takes 13
        // key presses.
        QStringList walked{m_fixture.focused()};
        while (walked.size() < stops) {
            QTest::keyClick(&window, key, modifier);
            walked << m_fixture.focused();
        }
        return walked;
    }

private slots:
    void cleanup() { m_fixture.close(); }

    void keyboardOperatesTheControls() {
        m_fixture.open(WindowId::Form1, {0.0f});
        m_fixture.fillBelt();
        m_fixture.control("Command1")->setFocus();
        QTest::keyClick(m_fixture.control("Command1"), Qt::Key_Space);
        QCOMPARE(m_fixture.output().count('\n'), 1);
        // Emptied in between, because otherwise the line made with Space would still be there and
        // hide a Return that did nothing.
        m_fixture.control<OutputBox>("Text1")->clear();
        QTest::keyClick(m_fixture.control("Command1"), Qt::Key_Return);
        QCOMPARE(m_fixture.output().count('\n'), 1);
        m_fixture.control("Opty")->setFocus();
        // The arrow key both selects the other answer and runs its handler, which shows the Z
        // field.
        QTest::keyClick(m_fixture.control("Opty"), Qt::Key_Right);
        QVERIFY(m_fixture.control<QRadioButton>("Optn")->isChecked());
        QVERIFY(m_fixture.control("Text7")->isVisible());
        m_fixture.control("Check1")->setFocus();
        QTest::keyClick(m_fixture.control("Check1"), Qt::Key_Space);
        QVERIFY(m_fixture.control("Text6")->isVisible());
    }

    // Forwards with Tab, and backwards with Shift+Tab from the first stop of a fresh window: the
    // answers are one stop, on the selected one, from the moment the window opens.
    void tabWalksTheFocusOrder_data() {
        QTest::addColumn<WindowId>("id");
        QTest::addColumn<bool>("everythingShown");
        QTest::addColumn<QStringList>("order");
        // Each order ends with the stop it began with, so the walk has to come full circle. Text6
        // and Text7 are listed only where they are shown, and the answer is Opty in a fresh window
        // and Optn once walkFocus() has clicked it.
        const struct {
            const char* name;
            WindowId id;
            bool everythingShown;
            QStringList order;
        } windows[] = {
            {"asteroids", WindowId::Form1, false,
             QStringList{"Command1", "Text1", "Opty", "Text2", "Text3", "Text4", "Text5",
                         "Command4", "Command3", "Command2", "Command5", "Check1", "Picture1",
                         "Command1"}},
            {"asteroids, rate and Z shown", WindowId::Form1, true,
             QStringList{"Command1", "Text1", "Optn", "Text2", "Text3", "Text4", "Text5",
                         "Command4", "Command3", "Command2", "Command5", "Check1", "Text6", "Text7",
                         "Picture1", "Command1"}},
            {"dust clouds", WindowId::Form2, false,
             QStringList{"Command1", "Text1", "Command2", "Command3", "Command4", "Command5",
                         "Opty", "Text2", "Text3", "Text4", "Text5", "Check2", "Picture1",
                         "Command1"}},
            {"dust clouds, rate and Z shown", WindowId::Form2, true,
             QStringList{"Command1", "Text1", "Command2", "Command3", "Command4", "Command5",
                         "Optn", "Text2", "Text3", "Text4", "Text5", "Check2", "Text6", "Picture1",
                         "Text7", "Command1"}},
        };
        for (const auto& window : windows) {
            QTest::newRow(window.name) << window.id << window.everythingShown << window.order;
        }
    }
    void tabWalksTheFocusOrder() {
        QFETCH(WindowId, id);
        QFETCH(bool, everythingShown);
        QFETCH(QStringList, order);
        auto& window = m_fixture.open(id);
        // The walk is as long as the expected list, and comparing whole lists also catches a
        // missing, extra or swapped stop.
        QCOMPARE(walkFocus(window, id, everythingShown, order.size(), Qt::Key_Tab), order);
    }

    // Both directions share the same rows, so a change to the order is made in one place.
    void shiftTabWalksTheFocusOrderBackwards_data() { tabWalksTheFocusOrder_data(); }
    void shiftTabWalksTheFocusOrderBackwards() {
        QFETCH(WindowId, id);
        QFETCH(bool, everythingShown);
        QFETCH(QStringList, order);
        // Since an order starts and ends with the same stop, its reverse starts there too, and
        // walkFocus() can begin in the same way.
        std::reverse(order.begin(), order.end());
        auto& window = m_fixture.open(id);
        QCOMPARE(walkFocus(window, id, everythingShown, order.size(), Qt::Key_Backtab), order);

        // Space on the answer reached backwards keeps that answer.
        const QString answer = everythingShown ? "Optn" : "Opty";
        // Text2 comes right after the answers in both windows, so a single Shift+Tab from it lands
        // on the selected one.
        m_fixture.control("Text2")->setFocus();
        QTest::keyClick(&window, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(m_fixture.focused(), answer);
        QTest::keyClick(m_fixture.control(answer), Qt::Key_Space);
        QVERIFY(m_fixture.control<QRadioButton>(answer)->isChecked());
        // The Z field belongs to Optn, and that is the answer exactly when everything is shown.
        QCOMPARE(m_fixture.control("Text7")->isVisible(), everythingShown);
    }

    // Every arrow key selects the other answer and runs its handler; with two answers, a
    // second press of the same key comes back.
    void arrowKeysMoveBetweenTheAnswers_data() {
        QTest::addColumn<WindowId>("id");
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        const std::pair<const char*, Qt::Key> keys[] = {{"Left", Qt::Key_Left},
                                                        {"Right", Qt::Key_Right},
                                                        {"Up", Qt::Key_Up},
                                                        {"Down", Qt::Key_Down}};
        // Two windows, two starting answers and four keys make 16 rows. The key travels as an int
        // and is turned back into a Qt::Key in the test.
        for (const WindowId id : {WindowId::Form1, WindowId::Form2}) {
            for (const char* from : {"Opty", "Optn"}) {
                for (const auto& [name, key] : keys) {
                    QTest::addRow("%s, %s on %s",
                                  id == WindowId::Form1 ? "asteroids" : "dust clouds", name, from)
                        << id << QString(from) << int(key);
                }
            }
        }
    }
    void arrowKeysMoveBetweenTheAnswers() {
        QFETCH(WindowId, id);
        QFETCH(QString, from);
        QFETCH(int, key);
        m_fixture.open(id);
        const QString to = from == "Opty" ? "Optn" : "Opty";
        // The window opens on Opty, so only a start from Optn needs a click. The 250 is there to
        // show that leaving Optn resets the field.
        if (from == "Optn") {
            m_fixture.click("Optn");
            m_fixture.type("Text7", "250");
        }
        // Clicking and typing may have left the focus elsewhere, and the arrow key must start from
        // the selected answer.
        m_fixture.control(from)->setFocus();

        QTest::keyClick(m_fixture.control(from), Qt::Key(key));
        QVERIFY(m_fixture.control<QRadioButton>(to)->isChecked());
        QVERIFY(!m_fixture.control<QRadioButton>(from)->isChecked());
        QCOMPARE(m_fixture.focused(), to);
        QCOMPARE(m_fixture.control("Text7")->isVisible(), to == "Optn");
        QCOMPARE(m_fixture.control("Label10")->isVisible(), to == "Optn");
        // Holds in both directions: the field has been reset to 0 on leaving Optn, or shows 0 on
        // arriving there.
        QCOMPARE(m_fixture.control<QLineEdit>("Text7")->text(), QString("0"));

        // With only two answers the same key wraps round, so the second press must undo the first.
        QTest::keyClick(m_fixture.control(to), Qt::Key(key));
        QVERIFY(m_fixture.control<QRadioButton>(from)->isChecked());
        QCOMPARE(m_fixture.focused(), from);
        QCOMPARE(m_fixture.control("Text7")->isVisible(), from == "Optn");
    }

    // The stop is the selected answer however it was selected, and a press on the other answer
    // that is not released over it changes neither.
    void theStopFollowsTheSelectedAnswer() {
        auto& window = m_fixture.open(WindowId::Form1);
        m_fixture.control("Opty")->setFocus();
        // Selects Optn by key, without a click, so the stop has to follow this way of selecting
        // too.
        QTest::keyClick(m_fixture.control("Opty"), Qt::Key_Down);
        m_fixture.control("Text2")->setFocus();
        QTest::keyClick(&window, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(m_fixture.focused(), QString("Optn"));

        auto* yes = m_fixture.control("Opty");
        // The press alone moves the focus to Opty but does not select it yet.
        QTest::mousePress(yes, Qt::LeftButton);
        QCOMPARE(m_fixture.focused(), QString("Opty"));
        // The release is sent to the window near its corner, not to the button, so no click is
        // completed and Optn stays selected.
        QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(m_fixture.control<QRadioButton>("Optn")->isChecked());
        // In this window the answers come right after Text1, so one Tab reaches them. It must land
        // on Optn, although Opty was the last answer to have the focus.
        m_fixture.control("Text1")->setFocus();
        QTest::keyClick(&window, Qt::Key_Tab);
        QCOMPARE(m_fixture.focused(), QString("Optn"));
    }
};

QTEST_MAIN(WindowKeyboardTest)
#include "tst_window_keyboard.moc"
