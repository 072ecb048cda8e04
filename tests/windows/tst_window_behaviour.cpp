/*
 * Drives both windows with clicks, typing and pastes, and checks what the fields, the output box
 * and the message boxes then show. The fixture opens a window with chosen random units, so the
 * generated lines can be compared exactly. Tests of refusals put a marker text in the output box
 * and arm answerNextMessageBox() before they click a generate button. Afterwards the marker must
 * still be there and no random unit may have been taken.
 */
#include "window_fixture.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QRadioButton>

using namespace talvane;
using talvane::testing::answerNextMessageBox;
using talvane::testing::checkBoxName;
using talvane::testing::largestUnitBelowOne;
using talvane::testing::WindowFixture;

class WindowBehaviourTest : public QObject {
    Q_OBJECT

private:
    // One fixture serves all the tests; each of them opens a window on it and cleanup() closes
    // that window again.
    WindowFixture m_fixture;

private slots:
    void cleanup() { m_fixture.close(); }

    // The field is read both after it is hidden and after it is shown again, so the 5 must go when
    // the box is cleared and must not come back later.
    void regenerationToggleShowsAndEmptiesTheRate() {
        m_fixture.open(WindowId::Form1);
        m_fixture.click("Check1");
        QVERIFY(m_fixture.control<QCheckBox>("Check1")->isChecked());
        QVERIFY(m_fixture.control("Label9")->isVisible());
        QVERIFY(m_fixture.control("Text6")->isVisible());
        QVERIFY(m_fixture.control<QLineEdit>("Text6")->text().isEmpty());
        m_fixture.type("Text6", "5");
        m_fixture.click("Check1");
        // isHidden() is true only for a widget that is itself hidden, whereas !isVisible() would
        // also pass if just its window were not shown.
        QVERIFY(m_fixture.control("Label9")->isHidden());
        QVERIFY(m_fixture.control("Text6")->isHidden());
        QVERIFY(m_fixture.control<QLineEdit>("Text6")->text().isEmpty());
        m_fixture.click("Check1");
        QVERIFY(m_fixture.control("Text6")->isVisible());
        QVERIFY(m_fixture.control<QLineEdit>("Text6")->text().isEmpty());
    }

    // Unlike the rate, which comes back empty, the Z field comes back as "0": the 250 typed here
    // is gone after Opty and Optn are clicked in turn.
    void answersShowAndResetTheZField() {
        m_fixture.open(WindowId::Form2);
        m_fixture.click("Optn");
        QVERIFY(m_fixture.control("Text7")->isVisible());
        QVERIFY(m_fixture.control("Label10")->isVisible());
        m_fixture.type("Text7", "250");
        m_fixture.click("Opty");
        QVERIFY(m_fixture.control("Text7")->isHidden());
        QVERIFY(m_fixture.control("Label10")->isHidden());
        m_fixture.click("Optn");
        QCOMPARE(m_fixture.control<QLineEdit>("Text7")->text(), QString("0"));
        m_fixture.click("Opty");
        m_fixture.click("Opty"); // already selected: nothing to see
        QVERIFY(m_fixture.control<QRadioButton>("Opty")->isChecked());
        QVERIFY(m_fixture.control("Text7")->isHidden());
    }

    // Every row runs with all random units at 0, which gives each button's smallest coordinates,
    // such as 500,500,100 for Command1 and 10,10,10 for Command3. In the flat rows the third
    // coordinate is the typed Z, -40.
    void generateFillsTheOutputBox_data() {
        QTest::addColumn<WindowId>("id");
        QTest::addColumn<QString>("button");
        QTest::addColumn<PlacementMode>("mode");
        QTest::addColumn<bool>("rate");
        QTest::addColumn<QString>("expected");
        // Lines without a rate end in "0,?". The row with a rate ends in "2048,5" and so spells
        // out its whole line.
        const QString tail = ",Sphere,belt.dist,20,1500,3000,0,0,0,?\r\n";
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
        m_fixture.open(id, {0.0f});
        m_fixture.fillBelt();
        // A newly opened window already has the 3D answer selected, so only Flat needs a click. Z
        // is typed after it, because changing the answer resets the field to 0.
        if (mode == PlacementMode::Flat) {
            m_fixture.click("Optn");
            m_fixture.type("Text7", "-40");
        }
        // The check box comes first, since toggling it empties the rate field.
        if (rate) {
            m_fixture.click(checkBoxName(id));
            m_fixture.type("Text6", "5");
        }
        m_fixture.click(button);
        // The box gives its line breaks back as a plain LF, so the CR LF of the expected text is
        // reduced before comparing.
        QCOMPARE(m_fixture.output(), QString(expected).replace("\r\n", "\n"));

        // What reaches the clipboard is the generated text, CR LF and all.
        auto* box = m_fixture.control<OutputBox>("Text1");
        // copy() takes only the selection, so the whole text has to be selected first.
        box->selectAll();
        box->copy();
        QCOMPARE(QApplication::clipboard()->text(), expected);
    }

    void aSecondClickReplacesTheFirst() {
        // The single unit serves every draw, so both spheres of the first request and the one of
        // the second get it.
        m_fixture.open(WindowId::Form1, {largestUnitBelowOne});
        m_fixture.fillBelt();
        m_fixture.type("Text4", "2");
        m_fixture.click("Command4");
        QCOMPARE(m_fixture.output().count('\n'), 2);
        // These keys go straight to the output box. Whether or not it accepts them, nothing of
        // them may be left after the next click.
        QTest::keyClicks(m_fixture.control("Text1"), "typed by the user");
        m_fixture.type("Text4", "1");
        m_fixture.click("Command3");
        // One line is expected, not three: the two lines of the first request must be gone.
        QCOMPARE(
            m_fixture.output(),
            QString(
                "Resources     Asteroid,9510,9510,9510,Sphere,belt.dist,20,1500,3000,0,0,0,?\n"));
    }

    // An empty field name leaves the filled form as it is, and icon tells whether the message box
    // shows any icon at all. Only the missing answer comes without one.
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
        // 1e308 is itself a valid double, but twice that is past the largest one, about 1.8e308.
        QTest::newRow("radius too large")
            << WindowId::Form1 << "Text5"
            << "1e308" << false
            << "\"Radius of Asteriods Spheres\" is too large: twice the radius must still be a "
               "number. Please type a smaller radius."
            << true;
        // Four hundred nines are beyond any double, so there is no value to double. The message
        // names the limit instead, which is half the largest double.
        QTest::newRow("radius of four hundred nines")
            << WindowId::Form1 << "Text5" << QString(400, '9') << false
            << "\"Radius of Asteriods Spheres\" is too large: the largest number it takes is "
               "8.988465674311579e+307. Please type a smaller number."
            << true;
        // 1e400 does not fit a double, yet the message gives the sphere limit of 100,000. The next
        // row, 100001, can be read as a number and gets a different wording.
        QTest::newRow("spheres beyond doubles")
            << WindowId::Form2 << "Text4"
            << "1e400" << false
            << "\"Number of Dust Cloud Spheres\" is too large: the largest number it takes is "
               "100,000. Please type a smaller number."
            << true;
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
        m_fixture.open(id);
        m_fixture.fillBelt();
        if (!field.isEmpty()) {
            m_fixture.type(field, typed);
        }
        if (noAnswer) {
            // Out of reach of the mouse: the answers are one exclusive group.
            auto* group = m_fixture.control<QRadioButton>("Opty")->group();
            // An exclusive group does not let its checked button be unchecked, so the rule is
            // lifted for this one change and restored before the request is made.
            group->setExclusive(false);
            m_fixture.control<QRadioButton>("Opty")->setChecked(false);
            group->setExclusive(true);
        }
        // The marker shows whether a refused request cleared or changed the box.
        m_fixture.control<OutputBox>("Text1")->setPlainText("earlier lines");

        // The answer has to be arranged before the click, because the message box appears while
        // the click is being handled.
        const auto seen = answerNextMessageBox();
        m_fixture.click("Command2");
        // Checked first, since the title, text and buttons mean something only once a box has been
        // shown.
        QVERIFY(seen->shown);
        QCOMPARE(seen->title, QString("Talvane Random Resource Generator"));
        QCOMPARE(seen->text, message);
        QCOMPARE(seen->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(seen->icon != QMessageBox::NoIcon, icon);
        QCOMPARE(m_fixture.output(), QString("earlier lines"));
        // No unit taken means the request was refused before the first coordinate was drawn.
        QCOMPARE(m_fixture.random().unitsTaken(), 0u);
        if (!field.isEmpty()) {
            // The refused entry stays in its field, so the user can correct it instead of typing
            // it again.
            QCOMPARE(m_fixture.control<QLineEdit>(field)->text(), typed);
        }
    }

    // The rows cover LF, CR and CR LF, at the start, in the middle and at the end of the text. One
    // field at fault gives the singular message, two give the plural one naming both.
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
        m_fixture.open(id);
        m_fixture.fillBelt();
        // The rate must be switched on before the paste, because toggling the check box empties
        // the field.
        m_fixture.click(checkBoxName(id));
        m_fixture.paste("Text2", nameClip);
        m_fixture.paste("Text6", rateClip);
        m_fixture.control<OutputBox>("Text1")->setPlainText("earlier lines");

        const auto seen = answerNextMessageBox();
        m_fixture.click("Command3");
        QVERIFY(seen->shown);
        QCOMPARE(seen->text, message);
        QCOMPARE(seen->icon, QMessageBox::Warning);
        QCOMPARE(m_fixture.output(), QString("earlier lines"));
        QCOMPARE(m_fixture.random().unitsTaken(), 0u);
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
        // Both fields are cut at 32,767 letters, so a line takes about 65,600 bytes. That is
        // within 100 KB, but 100,000 such lines come to over 6 GB, so the number of spheres is
        // named.
        QTest::newRow("asteroids, plain letters, the most spheres")
            << WindowId::Form1 << QChar('b') << "100000"
            << "\"Number of Asteriod Spheres\" would make more than 40 MB of text, more than the "
               "output box can show at once. Please ask for fewer spheres, or " +
                   shorten;
        // At three bytes a letter the two fields alone take 2 * 32,767 * 3 = 196,602 bytes. A
        // single line is already too long, so the message does not suggest fewer spheres.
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
        m_fixture.open(id);
        m_fixture.fillBelt();
        m_fixture.type("Text4", count);
        m_fixture.click(checkBoxName(id));
        // 40,000 letters are more than a field holds, so the cut at its limit is exercised too.
        const QString clip(40000, letter);
        m_fixture.paste("Text2", clip);
        m_fixture.paste("Text6", clip);
        // The limit is read from a plain QLineEdit, so the test follows Qt's default and would
        // notice a field with a limit of its own.
        const int qtLimit = QLineEdit().maxLength();
        QCOMPARE(m_fixture.control<QLineEdit>("Text2")->text(), clip.left(qtLimit));
        QCOMPARE(m_fixture.control<QLineEdit>("Text6")->text(), clip.left(qtLimit));
        m_fixture.control<OutputBox>("Text1")->setPlainText("earlier lines");

        const auto seen = answerNextMessageBox();
        m_fixture.click("Command1");
        QVERIFY(seen->shown);
        QCOMPARE(seen->text, message);
        QCOMPARE(seen->icon, QMessageBox::Warning);
        QCOMPARE(m_fixture.output(), QString("earlier lines"));
        QCOMPARE(m_fixture.random().unitsTaken(), 0u);
    }

    // At and around both limits, Really Close in 3D in the dust cloud window, one per sphere of
    // radius 1: a line is 57 bytes and the name and rate with a rate, 55 and the name without,
    // and its coordinates 6 bytes at their shortest ("10,10,10") and 15 at their longest
    // ("-1010,-1010,-1010"). Letters of three bytes take a name past the field's 32,767.
    void sizesAtTheLimitsAreTakenOrRefused_data() {
        // An empty message marks a request that must succeed, and bytes is then the exact size of
        // its text. Refused rows carry 0, which is not compared.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("message");
        QTest::addColumn<qint64>("bytes");
        const QString shorten =
            "shorten \"Distribution File Name\" or \"Rate of Regeneration 0 - 7\".";
        // This fills the field to its last character, 32,000 + 767 = 32,767, and takes 32,000 * 3
        // + 767 = 96,767 bytes.
        const QString threeByteName = QString(32000, QChar(0x20AC)) + QString(767, 'N');
        const QString box = ", more than the output box can show at once. Please ";
        // 321 + 55 + 15 = 391 bytes for the longest line. The 55 include ".dist", which the
        // program adds to the name.
        QTest::newRow("321 letters, 100,000 spheres: 39.1 MB at most")
            << QString(321, 'N') << ""
            << "100000"
            << "" << qint64{391} * 100000;
        // 330 + 55 + 15 = 400 bytes, times 100,000 is exactly 40,000,000, so the limit itself is
        // still accepted.
        QTest::newRow("40 MB at most") << QString(330, 'N') << ""
                                       << "100000"
                                       << "" << qint64{40'000'000};
        // One letter more gives lines of 392 to 401 bytes. The total may or may not pass the
        // limit, hence "could" in the message.
        QTest::newRow("40 MB and 100,000 bytes at most")
            << QString(331, 'N') << ""
            << "100000"
            << "\"Number of Dust Cloud Spheres\" could make more than 40 MB of text" + box +
                   "ask for fewer spheres, or " + shorten
            << qint64{0};
        // Even the shortest line is now 340 + 55 + 6 = 401 bytes, so the total is certain to pass
        // the limit and the message says "would".
        QTest::newRow("40 MB and a byte at least")
            << QString(340, 'N') << ""
            << "100000"
            << "\"Number of Dust Cloud Spheres\" would make more than 40 MB of text" + box +
                   "ask for fewer spheres, or " + shorten
            << qint64{0};
        // 96,767 + 3,161 + 57 + 15 = 100,000 bytes, the longest line that is still accepted.
        QTest::newRow("a line of 100 KB at most") << threeByteName << QString(3161, '7') << "1"
                                                  << "" << qint64{100'000};
        QTest::newRow("a line of 100 KB and a byte at most")
            << threeByteName << QString(3162, '7') << "1"
            << "Lines could be longer than 100 KB" + box + shorten << qint64{0};
        // With the shortest coordinates this is 96,767 + 3,171 + 57 + 6 = 100,001 bytes, so no
        // draw could make the line fit.
        QTest::newRow("a line of 100 KB and a byte at least")
            << threeByteName << QString(3171, '7') << "1"
            << "Every line would be longer than 100 KB" + box + shorten << qint64{0};
    }
    void sizesAtTheLimitsAreTakenOrRefused() {
        QFETCH(QString, name);
        QFETCH(QString, rate);
        QFETCH(QString, count);
        QFETCH(QString, message);
        QFETCH(qint64, bytes);
        // The longest coordinates there are: every magnitude largest, every sign a minus.
        m_fixture.open(WindowId::Form2, {largestUnitBelowOne, largestUnitBelowOne,
                                         largestUnitBelowOne, 0.5f, 0.5f, 0.5f});
        m_fixture.paste("Text2", name);
        // Makes sure the field took the whole name, since a cut one would make the byte counts
        // wrong.
        QCOMPARE(m_fixture.control<QLineEdit>("Text2")->text(), name);
        m_fixture.type("Text3", "1");
        m_fixture.type("Text4", count);
        m_fixture.type("Text5", "1");
        if (!rate.isEmpty()) {
            m_fixture.click("Check2");
            m_fixture.paste("Text6", rate);
        }
        m_fixture.control<OutputBox>("Text1")->setPlainText("earlier lines");

        // Armed for accepted rows as well, so that an unexpected message is noticed by the check
        // on shown.
        const auto seen = answerNextMessageBox();
        m_fixture.click("Command4");
        if (message.isEmpty()) {
            QVERIFY(!seen->shown);
            const QString text = m_fixture.output();
            // Each line break stands for a CR LF.
            QCOMPARE(qint64{text.toUtf8().size()} + text.count('\n'), bytes);
            return;
        }
        QVERIFY(seen->shown);
        QCOMPARE(seen->text, message);
        QCOMPARE(m_fixture.output(), QString("earlier lines"));
        QCOMPARE(m_fixture.random().unitsTaken(), 0u);
    }
};

QTEST_MAIN(WindowBehaviourTest)
#include "tst_window_behaviour.moc"
