/*
 * Drives the generator window and the navigator between its two forms with simulated clicks, keys
 * and pastes, then checks what a user would see: text, focus, visibility, message boxes and the
 * clipboard. The window tests share one scripted random source and one window; each test or data
 * row opens its own window, and cleanup destroys it before the next. Where a refusal is expected,
 * a helper that answers the message box must be armed before the click that raises it. The
 * navigator tests build their own objects, and one of them runs the real event loop.
 */
#include "scripted_random_source.h"
#include "talvane/generator_window.h"
#include "talvane/output_box.h"
#include "talvane/window_navigator.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>
#include <memory>

using namespace talvane;
using talvane::testing::largestUnitBelowOne;
using talvane::testing::ScriptedRandomSource;

// Qt Test carries data columns as QVariant, so the enums used with addColumn and QFETCH must be
// registered as metatypes. The macro has to stand at global scope.
Q_DECLARE_METATYPE(talvane::WindowId)
Q_DECLARE_METATYPE(talvane::PlacementMode)

namespace {

// A copy of what a message box displayed, taken while it is open, so a test can compare it after
// the box has closed.
struct BoxSeen {
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    // Together with shown, this default is what a test sees when no box appeared, so "no icon"
    // proves something only after shown has been verified.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool shown = false;
};

// Answers the next modal message box with OK and reports what it showed.
std::shared_ptr<BoxSeen> answerNextMessageBox() {
    // Shared ownership lets the timer's callback and the calling test both hold the record,
    // whichever of them finishes last.
    auto seen = std::make_shared<BoxSeen>();
    // The zero timer fires as soon as events are next processed, which is inside the loop that the
    // modal box runs. Call this helper before the click: the click does not return until the box
    // is answered.
    QTimer::singleShot(0, [seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // With no message box open, the record keeps shown == false and the caller's check fails,
        // instead of a null pointer being followed here.
        if (box == nullptr) {
            return;
        }
        *seen = {box->windowTitle(), box->text(), box->standardButtons(), box->icon(), true};
        // Enter presses the box's OK button and ends its loop, so the details have to be copied
        // first.
        QTest::keyClick(box, Qt::Key_Enter);
    });
    return seen;
}

} // namespace

class GeneratorWindowTest : public QObject {
    Q_OBJECT

private:
    // Declared before m_window and therefore destroyed after it, so the source outlives the window
    // that was constructed with it.
    ScriptedRandomSource m_random;
    std::unique_ptr<GeneratorWindow> m_window;

    // Starts a test with a fresh window for the given design and the given random units. The
    // source is replaced first, at a moment when cleanup has already removed the previous window.
    GeneratorWindow& open(WindowId id, std::vector<float> units = {}) {
        m_random = ScriptedRandomSource(std::move(units));
        m_window = std::make_unique<GeneratorWindow>(windowDesign(id), m_random);
        m_window->show();
        // Focus checks and keyboard tests need an active window. The result is deliberately not
        // checked here, so a platform that withholds activation shows up in the later focus
        // comparisons.
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(m_window.get());
        return *m_window;
    }
    // Finds a control by object name and type. A wrong name or a wrong type gives null plus a
    // warning that names the control; the helpers and tests use the result unchecked, so the
    // warning is the clue to a crash that follows.
    template <typename T = QWidget> T* control(const char* name) const {
        auto* found = m_window->findChild<T*>(QLatin1String(name));
        if (found == nullptr) {
            qWarning("no control %s", name);
        }
        return found;
    }
    void click(const char* name) { QTest::mouseClick(control(name), Qt::LeftButton); }
    // Replaces the field's text through key events, so the input passes through the field as typed
    // text would. An empty text leaves the field empty, which the "empty spheres" row depends on.
    void type(const char* name, const QString& text) {
        auto* field = control<QLineEdit>(name);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }
    // Replaces the field's text with the clipboard's, as Ctrl+V does for a map maker.
    void paste(const char* name, const QString& clip) {
        auto* field = control<QLineEdit>(name);
        field->setFocus();
        field->selectAll();
        QApplication::clipboard()->setText(clip);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    }
    // Fills in a valid request that tests then change one field at a time: name "belt", one sphere
    // (Text4) and radius 1500 (Text5). In the generated line it appears as
    // "belt.dist,20,1500,3000", where 3000 is twice the radius.
    void fillBelt() {
        type("Text2", "belt");
        type("Text3", "20");
        type("Text4", "1");
        type("Text5", "1500");
    }
    // The text as the box reports it, with plain LF line ends. The CR LF form is visible only
    // through the clipboard.
    QString output() const { return control<OutputBox>("Text1")->toPlainText(); }

private slots:
    // Qt Test calls this after each test function and after each data row, also when a check
    // failed, so no window is left over to take the focus from the next one.
    void cleanup() { m_window.reset(); }

    // The captions are compared letter for letter, so their spelling here has to match the
    // window's exactly.
    void opensInItsInitialState_data() {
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
        auto& window = open(id);

        QCOMPARE(window.windowTitle(), caption);
        QCOMPARE(window.size(), QSize(668, 485));
        // Only direct children count, which leaves out widgets that a control creates inside
        // itself. Adding or removing a control on the form changes this number.
        QCOMPARE(window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 26);
        auto* check = window.findChild<QCheckBox*>(checkBox);
        QVERIFY(check != nullptr);
        QVERIFY(!check->isChecked());
        QCOMPARE(control<QPushButton>("Command5")->text(), switchCaption);
        QCOMPARE(control<QLabel>("Label5")->text(), spheresCaption);
        for (const char* field : {"Text2", "Text3", "Text4", "Text5", "Text6"}) {
            QVERIFY2(control<QLineEdit>(field)->text().isEmpty(), field);
        }
        QVERIFY(output().isEmpty());
        QVERIFY(control<QRadioButton>("Opty")->isChecked());
        QVERIFY(!control<QRadioButton>("Optn")->isChecked());
        QCOMPARE(control<QLineEdit>("Text7")->text(), QString("0"));
        // isHidden asks whether the control itself was hidden, so the check does not depend on the
        // window being on screen.
        for (const char* hidden : {"Label9", "Text6", "Label10", "Text7"}) {
            QVERIFY2(control(hidden)->isHidden(), hidden);
        }
        QCOMPARE(QApplication::focusWidget(), control("Command1"));
        // The gaps between the parts are runs of 42, 43 and 44 spaces, and the comparison covers
        // them too.
        QCOMPARE(control<QLabel>("Label8")->text(),
                 QString("Creator: Talvane Map Tools") + QString(42, ' ') +
                     "Web Name: talvane-maps" + QString(43, ' ') +
                     "E-Mail Address: maps@talvane.example" + QString(44, ' ') + "Verison 2.3");
        const auto* banner = control<QLabel>("Picture1");
        // The label is 4 pixels wider and higher than the picture it holds.
        QCOMPARE(banner->size(), QSize(554, 94));
        QCOMPARE(banner->pixmap().size(), QSize(550, 90));
    }

    void placesEveryControlAsDesigned_data() {
        QTest::addColumn<WindowId>("id");
        QTest::newRow("asteroids") << WindowId::Form1;
        QTest::newRow("dust clouds") << WindowId::Form2;
    }
    void placesEveryControlAsDesigned() {
        QFETCH(WindowId, id);
        auto& window = open(id);
        window.resize(1200, 900); // resizing moves nothing
        for (const ControlPlace& place : windowDesign(id).places) {
            // The length is passed along with the pointer, so the name need not end in a zero
            // byte.
            const QString name = QString::fromUtf8(place.name.data(), place.name.size());
            auto* widget = window.findChild<QWidget*>(name);
            QVERIFY2(widget != nullptr, qPrintable(name));
            // Design coordinates are divided by 15 to give pixels, and a fraction is dropped: 1000
            // / 15 gives 66.
            const QRect expected(place.place.left / 15, place.place.top / 15,
                                 place.place.width / 15, place.place.height / 15);
            QVERIFY2(widget->geometry() == expected, qPrintable(name));
        }
    }

    // Typing "5" between the clicks shows that hiding the rate also empties it. The third click
    // checks that the old value does not return when the field is shown again.
    void regenerationToggleShowsAndEmptiesTheRate() {
        open(WindowId::Form1);
        click("Check1");
        QVERIFY(control<QCheckBox>("Check1")->isChecked());
        QVERIFY(control("Label9")->isVisible());
        QVERIFY(control("Text6")->isVisible());
        QVERIFY(control<QLineEdit>("Text6")->text().isEmpty());
        type("Text6", "5");
        click("Check1");
        QVERIFY(control("Label9")->isHidden());
        QVERIFY(control("Text6")->isHidden());
        QVERIFY(control<QLineEdit>("Text6")->text().isEmpty());
        click("Check1");
        QVERIFY(control("Text6")->isVisible());
        QVERIFY(control<QLineEdit>("Text6")->text().isEmpty());
    }

    // Z goes back to "0" rather than to empty: 250 is typed, the 3D answer hides the field, and
    // the next flat answer shows "0".
    void answersShowAndResetTheZField() {
        open(WindowId::Form2);
        click("Optn");
        QVERIFY(control("Text7")->isVisible());
        QVERIFY(control("Label10")->isVisible());
        type("Text7", "250");
        click("Opty");
        QVERIFY(control("Text7")->isHidden());
        QVERIFY(control("Label10")->isHidden());
        click("Optn");
        QCOMPARE(control<QLineEdit>("Text7")->text(), QString("0"));
        click("Opty");
        click("Opty"); // already selected: nothing to see
        QVERIFY(control<QRadioButton>("Opty")->isChecked());
        QVERIFY(control("Text7")->isHidden());
    }

    void generateFillsTheOutputBox_data() {
        QTest::addColumn<WindowId>("id");
        QTest::addColumn<QString>("button");
        QTest::addColumn<PlacementMode>("mode");
        QTest::addColumn<bool>("rate");
        QTest::addColumn<QString>("expected");
        // The end of a line when no rate is asked for: the last two values are "0" and "?". The
        // row with rate 5 spells its line out, because there they become "2048" and "5".
        const QString tail = ",Sphere,belt.dist,20,1500,3000,0,0,0,?\r\n";
        // The rows together press each of the four distance buttons once. With the scripted unit 0
        // they place the sphere at 500,500,100, at 50,50 and at 10,10; in the flat rows the third
        // coordinate is the typed Z, -40.
        QTest::newRow("asteroids really far 3D")
            << WindowId::Form1 << "Command1" << PlacementMode::ThreeD << false
            << "Resources     Asteroid,500,500,100" + tail;
        QTest::newRow("asteroids far flat") << WindowId::Form1 << "Command2" << PlacementMode::Flat
                                            << false << "Resources     Asteroid,50,50,-40" + tail;
        QTest::newRow("dust clouds close 3D")
            << WindowId::Form2 << "Command3" << PlacementMode::ThreeD << false
            << "Resources     DustCloud,10,10,10" + tail;
        QTest::newRow("dust clouds really close flat with rate")
            << WindowId::Form2 << "Command4" << PlacementMode::Flat << true
            << "Resources     DustCloud,10,10,-40,Sphere,belt.dist,20,1500,3000,0,0,2048,5\r\n";
    }
    void generateFillsTheOutputBox() {
        QFETCH(WindowId, id);
        QFETCH(QString, button);
        QFETCH(PlacementMode, mode);
        QFETCH(bool, rate);
        QFETCH(QString, expected);
        open(id, {0.0f});
        fillBelt();
        // Text7 is shown only after the flat answer, so Optn has to be clicked before Z is typed.
        // 3D rows keep the initial answer.
        if (mode == PlacementMode::Flat) {
            click("Optn");
            type("Text7", "-40");
        }
        if (rate) {
            // The check box is named Check1 on one form and Check2 on the other, so its name is
            // looked up in the design. The temporary string lives until the click has returned.
            click(std::string(controlName(windowDesign(id), tableRow("Check"))).c_str());
            type("Text6", "5");
        }
        click(qPrintable(button));
        // The box reports LF where the generated text has CR LF, so the expected text is converted
        // before comparing.
        QCOMPARE(output(), QString(expected).replace("\r\n", "\n"));

        // What reaches the clipboard is the generated text, CR LF and all.
        auto* box = control<OutputBox>("Text1");
        box->selectAll();
        box->copy();
        QCOMPARE(QApplication::clipboard()->text(), expected);
    }

    // Two spheres give two line ends; then text is typed into the box and one sphere is requested.
    // The exact comparison at the end fails if anything of the first result or the typed words
    // survives. The largest unit below one gives the coordinate 9510 here.
    void aSecondClickReplacesTheFirst() {
        open(WindowId::Form1, {largestUnitBelowOne});
        fillBelt();
        type("Text4", "2");
        click("Command4");
        QCOMPARE(output().count('\n'), 2);
        QTest::keyClicks(control("Text1"), "typed by the user");
        type("Text4", "1");
        click("Command3");
        QCOMPARE(
            output(),
            QString(
                "Resources     Asteroid,9510,9510,9510,Sphere,belt.dist,20,1500,3000,0,0,0,?\n"));
    }

    void keyboardOperatesTheControls() {
        open(WindowId::Form1, {0.0f});
        fillBelt();
        control("Command1")->setFocus();
        QTest::keyClick(control("Command1"), Qt::Key_Space);
        QCOMPARE(output().count('\n'), 1);
        // Emptying the box first means that the one line counted afterwards can only come from
        // Return, not from the earlier Space.
        control<OutputBox>("Text1")->clear();
        QTest::keyClick(control("Command1"), Qt::Key_Return);
        QCOMPARE(output().count('\n'), 1);
        control("Opty")->setFocus();
        // An arrow key inside an exclusive group moves the selection as well as the focus, so it
        // has to show the Z field just as a mouse click does.
        QTest::keyClick(control("Opty"), Qt::Key_Right);
        QVERIFY(control<QRadioButton>("Optn")->isChecked());
        QVERIFY(control("Text7")->isVisible());
        control("Check1")->setFocus();
        QTest::keyClick(control("Check1"), Qt::Key_Space);
        QVERIFY(control("Text6")->isVisible());
    }

    // An empty field name means that the valid belt values stay as they are. The icon column tells
    // the plain question about 3D apart from the refusals that carry an icon.
    void refusalsShowAMessageAndKeepTheText_data() {
        QTest::addColumn<WindowId>("id");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("noAnswer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("icon");
        QTest::newRow("no answer")
            << WindowId::Form1 << ""
            << "" << true << "Please specify if you want them 3D or not." << false;
        QTest::newRow("empty spheres")
            << WindowId::Form1 << "Text4"
            << "" << false
            << "\"Number of Asteriod Spheres\" does not hold a number. Please type a number, such "
               "as 20 or 1500.5."
            << true;
        QTest::newRow("decimal comma radius")
            << WindowId::Form2 << "Text5"
            << "1,5" << false
            << "\"Radius of Dust Cloud Shperes\" does not hold a number. Please type a number, "
               "such as 20 or 1500.5."
            << true;
        // 1e308 is itself a valid double, but twice that, 2e308, is beyond the largest double of
        // about 1.8e308.
        QTest::newRow("radius too large")
            << WindowId::Form1 << "Text5"
            << "1e308" << false
            << "\"Radius of Asteriods Spheres\" is too large: twice the radius must still be a "
               "number. Please type a smaller radius."
            << true;
        // One more than the limit of 100,000, so the row tests the boundary itself.
        QTest::newRow("too many spheres")
            << WindowId::Form2 << "Text4"
            << "100001" << false
            << "\"Number of Dust Cloud Spheres\" asks for more than 100,000 spheres, the most one "
               "request can make. Please type a smaller number."
            << true;
    }
    void refusalsShowAMessageAndKeepTheText() {
        QFETCH(WindowId, id);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(bool, noAnswer);
        QFETCH(QString, message);
        QFETCH(bool, icon);
        open(id);
        fillBelt();
        if (!field.isEmpty()) {
            type(qPrintable(field), typed);
        }
        if (noAnswer) {
            // Out of reach of the mouse: the answers are one exclusive group.
            auto* group = control<QRadioButton>("Opty")->group();
            // An exclusive group does not let its checked button be unchecked, so exclusivity is
            // lifted for that one step and then restored.
            group->setExclusive(false);
            control<QRadioButton>("Opty")->setChecked(false);
            group->setExclusive(true);
        }
        // Marker text: finding it unchanged after the click shows that a refused request neither
        // clears the box nor writes to it.
        control<OutputBox>("Text1")->setPlainText("earlier lines");

        const auto seen = answerNextMessageBox();
        click("Command2");
        QVERIFY(seen->shown);
        QCOMPARE(seen->title, QString("Talvane Random Resource Generator"));
        QCOMPARE(seen->text, message);
        QCOMPARE(seen->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(seen->icon != QMessageBox::NoIcon, icon);
        QCOMPARE(output(), QString("earlier lines"));
        // No random unit may be used up by a refused request, so the checks have to come before
        // the first draw.
        QCOMPARE(m_random.unitsTaken(), 0u);
        if (!field.isEmpty()) {
            QCOMPARE(control<QLineEdit>(qPrintable(field))->text(), typed);
        }
    }

    // The rows cover LF, CR and CR LF, at the start, in the middle and at the end of the text. One
    // offending field gets a message in the singular; two are named together in the plural.
    void lineBreaksPastedIntoTextFieldsAreRefused_data() {
        QTest::addColumn<WindowId>("id");
        QTest::addColumn<QString>("nameClip");
        QTest::addColumn<QString>("rateClip");
        QTest::addColumn<QString>("message");
        const QString nameOnly = "\"Distribution File Name\" holds a line break, which would "
                                 "split every line in two. Please remove it.";
        QTest::newRow("asteroids, LF in the name") << WindowId::Form1 << "belt\nring"
                                                   << "" << nameOnly;
        QTest::newRow("dust clouds, CR LF in the name") << WindowId::Form2 << "nebula\r\n"
                                                        << "" << nameOnly;
        QTest::newRow("asteroids, CR in the rate")
            << WindowId::Form1 << "belt"
            << "5\r"
            << "\"Rate of Regeneration 0 - 7\" holds a line break, which would split every "
               "line in two. Please remove it.";
        QTest::newRow("dust clouds, both")
            << WindowId::Form2 << "\nbelt"
            << "\r\n3"
            << "\"Distribution File Name\" and \"Rate of Regeneration 0 - 7\" hold line "
               "breaks, which would split every line in two. Please remove them.";
    }
    void lineBreaksPastedIntoTextFieldsAreRefused() {
        QFETCH(WindowId, id);
        QFETCH(QString, nameClip);
        QFETCH(QString, rateClip);
        QFETCH(QString, message);
        open(id);
        fillBelt();
        // Text6 is hidden until the check box is set, so this comes before pasting the rate.
        click(std::string(controlName(windowDesign(id), tableRow("Check"))).c_str());
        paste("Text2", nameClip);
        paste("Text6", rateClip);
        control<OutputBox>("Text1")->setPlainText("earlier lines");

        const auto seen = answerNextMessageBox();
        click("Command3");
        QVERIFY(seen->shown);
        QCOMPARE(seen->text, message);
        QCOMPARE(seen->icon, QMessageBox::Warning);
        QCOMPARE(output(), QString("earlier lines"));
        QCOMPARE(m_random.unitsTaken(), 0u);
    }

    // The largest pastes there are: Qt cuts each field at its own limit, and the request is
    // refused instead of ending the program or freezing the window.
    void textTheBoxCouldNotShowIsRefused_data() {
        QTest::addColumn<WindowId>("id");
        QTest::addColumn<QChar>("letter");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("message");
        const QString shorten =
            "shorten \"Distribution File Name\" or \"Rate of Regeneration 0 - 7\".";
        // Two fields of 32767 one-byte letters make a line of about 65 KB, below the limit of 100
        // KB for one line. 100,000 such lines come to about 6.5 GB, so the 40 MB limit refuses the
        // request and the message names the sphere count.
        QTest::newRow("asteroids, plain letters, the most spheres")
            << WindowId::Form1 << QChar('b') << "100000"
            << "\"Number of Asteriod Spheres\" would make more than 40 MB of text, more than the "
               "output box can show at once. Please ask for fewer spheres, or " +
                   shorten;
        // The euro sign takes three bytes in UTF-8, so two full fields make about 196 KB. A single
        // line is already too long, and asking for fewer spheres would not help.
        QTest::newRow("dust clouds, letters of three bytes, one sphere")
            << WindowId::Form2 << QChar(0x20AC) << "1"
            << "Every line would be longer than 100 KB, more than the output box can show at "
               "once. Please " +
                   shorten;
    }
    void textTheBoxCouldNotShowIsRefused() {
        QFETCH(WindowId, id);
        QFETCH(QChar, letter);
        QFETCH(QString, count);
        QFETCH(QString, message);
        open(id);
        fillBelt();
        type("Text4", count);
        click(std::string(controlName(windowDesign(id), tableRow("Check"))).c_str());
        // Longer than a line edit's default limit, so both pastes are cut; the comparisons below
        // confirm that each field holds exactly the allowed part.
        const QString clip(40000, letter);
        paste("Text2", clip);
        paste("Text6", clip);
        // Taken from a fresh line edit, so the test follows Qt's own default rather than a copied
        // number.
        const int qtLimit = QLineEdit().maxLength();
        QCOMPARE(control<QLineEdit>("Text2")->text(), clip.left(qtLimit));
        QCOMPARE(control<QLineEdit>("Text6")->text(), clip.left(qtLimit));
        control<OutputBox>("Text1")->setPlainText("earlier lines");

        const auto seen = answerNextMessageBox();
        click("Command1");
        QVERIFY(seen->shown);
        QCOMPARE(seen->text, message);
        QCOMPARE(seen->icon, QMessageBox::Warning);
        QCOMPARE(output(), QString("earlier lines"));
        QCOMPARE(m_random.unitsTaken(), 0u);
    }

    // Each list starts and ends with Command1, which proves that the walk closes its circle.
    // Hidden fields are skipped, and of the two answers only the checked one is a stop: Opty at
    // first, Optn once Z is shown. Text7 comes before Picture1 on one form and after it on the
    // other.
    void tabWalksTheFocusOrder_data() {
        QTest::addColumn<WindowId>("id");
        QTest::addColumn<bool>("everythingShown");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("asteroids")
            << WindowId::Form1 << false
            << QStringList{"Command1", "Text1",  "Opty",     "Text2",    "Text3",
                           "Text4",    "Text5",  "Command4", "Command3", "Command2",
                           "Command5", "Check1", "Picture1", "Command1"};
        QTest::newRow("asteroids, rate and Z shown")
            << WindowId::Form1 << true
            << QStringList{"Command1", "Text1",    "Optn",     "Text2",    "Text3",    "Text4",
                           "Text5",    "Command4", "Command3", "Command2", "Command5", "Check1",
                           "Text6",    "Text7",    "Picture1", "Command1"};
        QTest::newRow("dust clouds")
            << WindowId::Form2 << false
            << QStringList{"Command1", "Text1",  "Command2", "Command3", "Command4",
                           "Command5", "Opty",   "Text2",    "Text3",    "Text4",
                           "Text5",    "Check2", "Picture1", "Command1"};
        QTest::newRow("dust clouds, rate and Z shown")
            << WindowId::Form2 << true
            << QStringList{"Command1", "Text1",    "Command2", "Command3", "Command4", "Command5",
                           "Optn",     "Text2",    "Text3",    "Text4",    "Text5",    "Check2",
                           "Text6",    "Picture1", "Text7",    "Command1"};
    }
    void tabWalksTheFocusOrder() {
        QFETCH(WindowId, id);
        QFETCH(bool, everythingShown);
        QFETCH(QStringList, order);
        auto& window = open(id);
        if (everythingShown) {
            click(std::string(controlName(windowDesign(id), tableRow("Check"))).c_str());
            click("Optn");
            // The clicks above moved the focus, and the walk has to begin at the first name in the
            // list.
            control("Command1")->setFocus();
        }
        QStringList walked{QApplication::focusWidget()->objectName()};
        // The starting control is already recorded, so one Tab fewer than the list has names is
        // sent.
        for (qsizetype i = 1; i < order.size(); ++i) {
            QTest::keyClick(&window, Qt::Key_Tab);
            walked << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(walked, order);
    }
};

// Checks the change from one form to the other through the navigator: the new window starts fresh,
// the old one is destroyed, and the program runs on until the user closes the window.
class WindowNavigatorTest : public QObject {
    Q_OBJECT

private slots:
    void switchingOpensAFreshWindow() {
        // Declared before the navigator, so it is destroyed after it.
        ScriptedRandomSource random;
        WindowNavigator navigator(random);
        navigator.open(WindowId::Form1);
        // A QPointer becomes null when its window is deleted, which lets the test watch for the
        // deletion without touching a dead object.
        QPointer<GeneratorWindow> first = navigator.current();
        QCOMPARE(first->objectName(), QString("Form1"));
        // Leaves a trace in the first window. When Form1 is opened again its name field must be
        // empty, which shows that a new window was built.
        first->findChild<QLineEdit*>("Text2")->setText("belt");

        QTest::mouseClick(first->findChild<QPushButton*>("Command5"), Qt::LeftButton);
        QPointer<GeneratorWindow> second = navigator.current();
        QCOMPARE(second->objectName(), QString("Form2"));
        QVERIFY(second->isVisible());
        // The old window may still exist when the click returns, so the check keeps processing
        // events until the pointer is null or the wait runs out.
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
        // Records a quit that arrives before the test closes the window itself. The exit code
        // cannot show this, because an early quit would also return 0.
        connect(qApp, &QCoreApplication::aboutToQuit, this, [&] { endedEarly = !closing; });
        QTimer::singleShot(0, this, [&] {
            QTest::mouseClick(navigator.current()->findChild<QPushButton*>("Command5"),
                              Qt::LeftButton);
            opened << navigator.current()->objectName();
            // The pause returns control to the event loop, so the closing of the old window, and
            // any quit it might cause, is handled before the next switch.
            QTimer::singleShot(50, this, [&] {
                QTest::mouseClick(navigator.current()->findChild<QPushButton*>("Command5"),
                                  Qt::LeftButton);
                opened << navigator.current()->objectName();
                QTimer::singleShot(50, this, [&] {
                    // Set just before the close, so the quit that follows counts as expected.
                    closing = true;
                    navigator.current()->close();
                });
            });
        });
        // A guard against hanging: if the close does not end the loop within ten seconds, exec
        // returns 2 and the comparison fails.
        QTimer::singleShot(10000, this, [] { QCoreApplication::exit(2); });
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!endedEarly);
        // Both switches must have happened; a loop that ended after the first would leave only
        // "Form2" in the list.
        QCOMPARE(opened, (QStringList{"Form2", "Form1"}));
    }
};

// Runs both test classes under one QApplication, which must exist before any widget is created.
// The second class runs even if the first had failures.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    int status = 0;
    {
        GeneratorWindowTest windows;
        // qExec returns 0 only when nothing failed, so combining the results with OR keeps a
        // failure from either class: 2 and then 0 still gives 2.
        status |= QTest::qExec(&windows, argc, argv);
    }
    {
        WindowNavigatorTest navigation;
        status |= QTest::qExec(&navigation, argc, argv);
    }
    return status;
}

#include "tst_generator_window.moc"
