// Edit ▸ Add Spheres…: what the panel adds is what the command line writes for the same choices
// and seed, byte for byte, and what it refuses it refuses in the command line's words.
#include "map_window_fixture.h"
#include "talvane/add_spheres_panel.h"
#include "talvane/map_editor.h"
#include "talvane/map_view.h"
#include "talvane/map_window.h"
#include "talvane/shell_words.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace talvane;

namespace {

// Spheres where the new ones land, other records, a line that does not read, LF and CR LF.
const QByteArray fixture =
    "; a map\r\n"
    "Resources     Asteroid,0,0,0,Sphere,belt.dist,20,1500,3000,0,0,0,?\r\n"
    "Resources     Asteroid,4000,0,0,Sphere,belt.dist,20,1500,3000,0,0,0,?\r\n"
    "[Belt]\r\n"
    "Resources     DustCloud,-3000,2500,200,Sphere,dust.dist,5,800,1600,0,0,2048,3\n"
    "Resources     Asteroid,1,2\r\n"
    "Resources     Asteroid,-6000,-6000,-300,Sphere,belt.dist,20,2500,5000,0,0,0,?\r\n";
// Counts the fixture's line ends, the comment, the heading and the unreadable record included: six
// end in CR LF and the DustCloud record in LF alone. Change it together with the fixture, as the
// line numbers expected in the status bar are derived from it.
constexpr int fixtureLines = 7;

using testing::readFile;
using testing::writeFile;

// A command's words as a shell reads them, and one word as a shell command gives it.
QStringList shellWordsOf(const QString& command) {
    // A command that does not read as shell words, such as one with an open quote, gives an empty
    // list. The comparison in the calling test then fails on its own terms, where reading an empty
    // optional would not.
    QStringList words;
    for (const std::string& word :
         shellWords(command.toStdString()).value_or(std::vector<std::string>{})) {
        words << QString::fromStdString(word);
    }
    return words;
}
// Quotes one word by handing shellQuoted() a list of one, so the tests expect exactly the quoting
// that function produces for a word inside a longer command.
QString shellQuotedWord(const QString& word) {
    const std::string words[] = {word.toStdString()};
    return QString::fromStdString(shellQuoted(words));
}

} // namespace

// Drives a MapWindow through its panel, actions and views, and compares the files it leaves with
// those of the real command line. A typical test writes a map into the fixture's folder, shows it,
// fills the panel with setCommand(), adds with addToMap() and waits for mapShown before it reads
// the file. Qt Test runs the private slots as tests and feeds a slot X from X_data, so helpers
// stay above that section. QObject has to be the first base, as moc requires.
class AddSpheresTest : public QObject, public testing::MapWindowFixture {
    Q_OBJECT

    // The real command line: its exit status and standard error.
    static std::pair<int, QString> runCli(const QStringList& arguments) {
        // A program that does not start or outlasts 30 seconds gives -1, which matches neither the
        // 0 nor the 2 the tests expect. Standard error is decoded as UTF-8 and returned whole, its
        // line end included, so callers must count that in.
        QProcess cli;
        cli.start(QStringLiteral(TALVANE_CLI), arguments);
        if (!cli.waitForFinished(30000)) {
            return {-1, QStringLiteral("did not finish")};
        }
        return {cli.exitCode(), QString::fromUtf8(cli.readAllStandardError())};
    }

    // Hides the fixture's function of the same name, hence the qualified call. The fixed size of
    // 1200 by 800 gives the tests that click and drag on the views the same window on each run.
    [[nodiscard]] bool openShown(const QString& file) {
        return MapWindowFixture::openShown(file, {1200, 800});
    }
    // The panel belongs to the current window, so m_window must exist before this is called, and a
    // reference kept from it ends with cleanup() or with the making of another window.
    AddSpheresPanel& panel() const { return *m_window->addSpheresPanel(); }
    // Looks the action up by object name among the window's children at any depth. An unknown name
    // gives null, which most callers dereference at once, so renaming an action means changing the
    // names here too.
    QAction* action(const char* name) const {
        return m_window->findChild<QAction*>(QString::fromLatin1(name));
    }

    // The panel's words without the file they are added to.
    QStringList choices() const {
        // The option and its file are two entries in a row, so two are removed: "--seed 5 --append
        // /tmp/map.res" becomes "--seed 5". On a new map that has no file yet there is no
        // --append, indexOf() gives -1 and the list is returned as it is.
        QStringList all = panel().arguments();
        if (const qsizetype at = all.indexOf(QStringLiteral("--append")); at >= 0) {
            all.remove(at, 2);
        }
        return all;
    }

    // File ▸ New, then its first addition written to `name` (which holds `old`, or does not
    // exist), undone (the file holds `old` again, or nothing) and redone.
    void newMapUndoneTo(const QString& name, const std::optional<QByteArray>& old) {
        // A failed check in this helper returns from the helper only, not from the slot that
        // called it. Its callers therefore do nothing after it; a step added there would run even
        // after a failure here.
        m_window = std::make_unique<MapWindow>();
        m_window->show();
        action("newMap")->trigger();
        const QString made = path(name);
        // The folder is shared by the whole run and the rows of a test reuse one name, so what an
        // earlier row left must go before the case without an old file can be tested.
        QFile::remove(made);
        if (old) {
            QVERIFY(writeFile(made, *old));
        }
        // The window takes the name of the new file from this function, so no file dialog waits
        // for a user. The name is captured by value because the window keeps the function beyond
        // this line.
        m_window->setNewFileAsker([made] { return made; });
        QString problem;
        QVERIFY(panel().setCommand(QStringLiteral("--band close --count 6 --per-sphere 3 "
                                                  "--radius 100 --distribution belt --seed 5"),
                                   &problem));
        // QSignalSpy::wait() counts only signals that arrive after it is called. Each wait below
        // therefore relies on mapShown coming from the event loop, once addToMap(), undo() or
        // redo() has returned.
        QSignalSpy shown(m_window.get(), &MapWindow::mapShown);
        QVERIFY(m_window->addToMap());
        QVERIFY(shown.wait(10000));
        const QByteArray added = readFile(made);
        // One line for each of the 6 spheres and nothing else. Had the new map been appended to an
        // old file holding the fixture, there would be 7 + 6 = 13 line ends.
        QCOMPARE(added.count('\n'), 6);
        MapEditor& editor = *m_window->editor();
        QVERIFY(action("undo")->isEnabled());
        QVERIFY(editor.undo());
        QVERIFY(shown.wait(10000));
        // Undone, the file has to read as empty when there was none before, so a missing old
        // content is compared as an empty one.
        QCOMPARE(readFile(made), old.value_or(QByteArray()));
        QVERIFY(editor.redo());
        QVERIFY(shown.wait(10000));
        QCOMPARE(readFile(made), added);
    }

private slots:
    // Runs once, before the first test, and a failure here keeps the tests from running at all. As
    // they share the one folder, the tests use different file names, so that none reads what
    // another left.
    void initTestCase() { QVERIFY(setUpFolder()); }
    // Runs after every test and every data row, failed ones too. Each therefore starts without a
    // window and has to make its own, with openShown() or directly.
    void cleanup() { m_window.reset(); }

    void addsTheCommandLinesBytes_data() {
        // Each row is one string of options that is split at single spaces and given to both
        // programs. A value may therefore hold no space, and two spaces in a row would make an
        // empty word.
        QTest::addColumn<QString>("options");
        // In the panel's order of options, so that the panel's words are compared too.
        QTest::newRow("band, 3D") << "--kind asteroid --band far --count 40 --per-sphere 20 "
                                     "--radius 1500 --distribution belt --seed 7";
        // The flat Z of 250 differs from the centre's Z of 0, so a mix-up of the two would show in
        // the lines written.
        QTest::newRow("band, flat, rate, centre")
            << "--kind dustcloud --band really-close --center 1000,-2000,0 --count 25 "
               "--per-sphere 5 --radius 80 --distribution dust --rate 3 --flat 250 --seed 11";
        QTest::newRow("ball") << "--kind asteroid --shape ball --outer 6000 --center 500,500,100 "
                                 "--count 50 --per-sphere 20 --radius 300 --distribution belt "
                                 "--seed 3";
        // The seed is 2^64 - 1, the highest one accepted. It has to pass through the panel's text
        // without being rounded, as a double would round it. One more is refused in
        // refusalsInEachOnesWords_data().
        QTest::newRow("shell, flat")
            << "--kind asteroid --shape shell --inner 3000 --outer 9000 --count 30 --per-sphere 2 "
               "--radius 200 --distribution rock --flat 0 --seed 18446744073709551615";
        // Seed 0 is the lowest one accepted, and must count as a given seed, not as a field left
        // empty.
        QTest::newRow("ring") << "--kind asteroid --shape ring --inner 40000 --outer 60000 "
                                 "--thickness 2000 --count 70 --per-sphere 20 --radius 1000 "
                                 "--distribution belt --rate 7 --seed 0";
        QTest::newRow("lane") << "--kind dustcloud --shape lane --to 90000,0,0 --width 4000 "
                                 "--count 20 --per-sphere 5 --radius 900 --distribution dust "
                                 "--seed 42";
        // With a gap the positions depend on the spheres already in the file as well as on the
        // seed. Both programs must therefore read the same fixture, and read it alike, to write
        // the same lines.
        QTest::newRow("ball, min-gap with the map")
            << "--kind asteroid --shape ball --outer 12000 --count 60 --per-sphere 20 --radius 800 "
               "--distribution belt --min-gap 300 --seed 5";
        QTest::newRow("band, min-gap with the map, flat")
            << "--kind asteroid --band close --count 80 --per-sphere 1 --radius 400 "
               "--distribution belt --flat 0 --min-gap 100 --seed 9";
    }

    // Pasted, previewed and added in the window, against talvane-resgen-cli ... --append on a
    // copy of the same map.
    void addsTheCommandLinesBytes() {
        // The command line goes first, on the copy, and its file is the expected result for the
        // panel. Nothing expected is written down here, so a change to both programs at once goes
        // unnoticed by this test.
        QFETCH(QString, options);
        const QString map = path(QStringLiteral("map.res"));
        const QString copy = path(QStringLiteral("copy.res"));
        QVERIFY(writeFile(map, fixture));
        QVERIFY(writeFile(copy, fixture));
        const QStringList args = options.split(QLatin1Char(' '));
        const auto [status, error] = runCli(args + QStringList{QStringLiteral("--append"), copy});
        // The error text is compared before the status, so that a failure prints the command
        // line's own words and not merely a number.
        QCOMPARE(error, QString());
        QCOMPARE(status, 0);
        // Guards the comparison of the two files further down: had neither program added anything,
        // two unchanged copies of the fixture would match as well.
        QVERIFY(readFile(copy).size() > fixture.size());

        QVERIFY(openShown(map));
        QString problem;
        // The program's name at the front is accepted and skipped, as when a whole command is
        // pasted from a terminal.
        QVERIFY2(panel().setCommand(QStringLiteral("talvane-resgen-cli ") + options, &problem),
                 qPrintable(problem));
        // Holds only while the row gives a seed and keeps the panel's order. The map's own name
        // differs from the copy's, which is why choices() leaves --append out.
        QCOMPARE(choices(), args);
        QSignalSpy shown(m_window.get(), &MapWindow::mapShown);
        QVERIFY(m_window->addToMap());
        QVERIFY(shown.wait(10000));
        QCOMPARE(readFile(map), readFile(copy));
        // The status bar names the new lines.
        const QString said = m_window->statusBar()->currentMessage();
        QVERIFY2(said.contains(QStringLiteral("lines %1 to").arg(fixtureLines + 1)),
                 qPrintable(said));

        // An addition is undone and made again like any other change, byte for byte.
        QVERIFY(m_window->editor()->undo());
        QVERIFY(shown.wait(10000));
        // The fixture mixes CR LF and LF and holds a record that does not read, so an undo that
        // wrote the map anew from parsed records would not give these bytes back.
        QCOMPARE(readFile(map), fixture);
        QVERIFY(m_window->editor()->redo());
        QVERIFY(shown.wait(10000));
        QCOMPARE(readFile(map), readFile(copy));
    }

    // The gap keeps clear of the map shown: without the map the lines would differ.
    void theGapHonoursTheMap() {
        const QString map = path(QStringLiteral("gap.res"));
        QVERIFY(writeFile(map, fixture));
        QVERIFY(openShown(map));
        QString problem;
        QVERIFY(panel().setCommand(
            QStringLiteral("--shape ball --outer 5000 --count 30 --per-sphere 20 --radius 600 "
                           "--distribution belt --min-gap 200 --seed 5"),
            &problem));
        // Makes the preview within the call, where currentPreview() has one only once the panel
        // has made it by itself. An empty refusal means that the choices can be added and that the
        // text holds their lines.
        const auto preview = panel().previewNow();
        QVERIFY(preview->refusal.empty());
        // With a gap of 200 a new sphere cannot touch one of the map's, so the count of overlaps
        // must be 0.
        QCOMPARE(preview->overlapCount, std::size_t{0});
        const QString empty = path(QStringLiteral("empty.res"));
        QVERIFY(writeFile(empty, QByteArray()));
        // The --append of the map shown is gone from choices(), so the empty file is the only map
        // this run reads. The << operators in the call change this list itself, so it cannot be
        // const.
        QStringList alone = choices();
        const auto [status, error] = runCli(alone << QStringLiteral("--append") << empty);
        QCOMPARE(status, 0);
        QVERIFY(readFile(empty) != QByteArray::fromStdString(preview->text));
    }

    // Each row holds one set of options and the two messages for it. The command line's message
    // stands without its line end, which the test adds. The panel's differs where an option is
    // replaced by the label of its field, as --outer by Outer radius.
    void refusalsInEachOnesWords_data() {
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("panel");
        QTest::newRow("radius not a number")
            << "--kind asteroid --band far --count 5 --per-sphere 2 --radius abc --distribution "
               "belt"
            << "\"--radius\" does not hold a number. Please type a number, such as 20 or 1500.5."
            << "\"Radius\" does not hold a number. Please type a number, such as 20 or 1500.5.";
        QTest::newRow("ball without its radius")
            << "--kind asteroid --shape ball --count 5 --per-sphere 2 --radius 10 "
               "--distribution belt"
            << "--shape ball needs --outer."
            << "Ball needs Outer radius.";
        QTest::newRow("shell without its inner radius")
            << "--kind asteroid --shape shell --outer 300 --count 5 --per-sphere 2 --radius 10 "
               "--distribution belt"
            << "--shape shell needs --inner."
            << "Shell needs Inner radius.";
        QTest::newRow("shell inside out")
            << "--kind asteroid --shape shell --inner 500 --outer 300 --count 5 --per-sphere 2 "
               "--radius 10 --distribution belt"
            << "--inner must be below --outer: the inner radius 500 is not below the outer 300."
            << "Inner radius must be below Outer radius: the inner radius 500 is not below the "
               "outer 300.";
        QTest::newRow("flat ring with a thickness")
            << "--kind asteroid --shape ring --inner 100 --outer 300 --thickness 5 --count 5 "
               "--per-sphere 2 --radius 10 --distribution belt --flat 0"
            << "--thickness cannot be given with --flat: a flat ring lies at the one Z."
            << "Thickness cannot be given with Flat at Z: a flat ring lies at the one Z.";
        QTest::newRow("ring between whole Zs")
            << "--kind asteroid --shape ring --inner 100 --outer 300 --center 0,0,0.5 --count 5 "
               "--per-sphere 2 --radius 10 --distribution belt"
            << "--shape ring without a --thickness puts every sphere at the Z of --center, 0.5, "
               "which is no whole number: give a whole Z, a --thickness of 1 or more, or --flat."
            << "Ring without a Thickness puts every sphere at the Z of Centre (X,Y,Z), 0.5, which "
               "is no whole number: give a whole Z, a Thickness of 1 or more, or Flat at Z.";
        // The end 0,0,9 is away from a centre at 0,0,0 in Z alone. With --flat the Z does not
        // count, so the lane's length is 0 and falls short of the 1 asked for.
        QTest::newRow("lane of no length")
            << "--kind asteroid --shape lane --to 0,0,9 --width 5 --count 5 --per-sphere 2 "
               "--radius 10 --distribution belt --flat 0"
            << "--to must lie at least 1 from the centre in X and Y (with --flat): the lane runs "
               "from the centre to --to and would have no length."
            << "Lane to (X,Y,Z) must lie at least 1 from the centre in X and Y (with Flat at Z): "
               "the lane runs from the centre to Lane to (X,Y,Z) and would have no length.";
        QTest::newRow("centre of two numbers")
            << "--kind asteroid --band far --center 1,2 --count 5 --per-sphere 2 --radius 10 "
               "--distribution b"
            << "--center must be three numbers X,Y,Z such as 80000,-20000,0, not \"1,2\"."
            << "Centre (X,Y,Z) must be three numbers X,Y,Z such as 80000,-20000,0, not \"1,2\".";
        // The count 2e7 is read as a number, 20,000,000, so what is refused is its size and not
        // its notation. This limit belongs to --min-gap; without a gap the panel has its own,
        // tested in aHugeAdditionIsRefusedNotHeld().
        QTest::newRow("too many for the gap")
            << "--kind asteroid --band far --count 2e7 --per-sphere 2 --radius 10 "
               "--distribution b --min-gap 1"
            << "\"--count\" asks for more than 10,000,000 spheres, the most one request can make. "
               "Please type a smaller number. With --min-gap every sphere is placed before the "
               "first line is written; add more with further --append runs."
            << "\"Count\" asks for more than 10,000,000 spheres, the most one request can make. "
               "Please type a smaller number. With Min gap every sphere is placed before the "
               "first line is written; add more with further additions.";
        // The refusal comes from the attempt to place the spheres and not from reading the
        // options: the search gives up after 1,000 failed positions in a row, and the message says
        // how many had found room by then.
        QTest::newRow("no room for the gap")
            << "--kind asteroid --band really-close --count 3000 --per-sphere 2 --radius 300 "
               "--distribution b --min-gap 300"
            << "Only 0 of 3,000 spheres found room: 1,000 positions in a row came too close to "
               "other spheres. Please ask for fewer spheres in \"--count\", keep a smaller gap, "
               "or choose a farther band."
            << "Only 0 of 3,000 spheres found room: 1,000 positions in a row came too close to "
               "other spheres. Please ask for fewer spheres in \"Count\", keep a smaller gap, or "
               "choose a farther band.";
        // A word with a single dash is read as the value of the option before it, so -4 gets as
        // far as the check of its range. Two dashes would make it an option, as in the last row.
        QTest::newRow("gap below 0")
            << "--kind asteroid --band far --count 5 --per-sphere 2 --radius 10 --distribution b "
               "--min-gap -4"
            << "--min-gap must be a number of 0 or more, not \"-4\"."
            << "Min gap must be a number of 0 or more, not \"-4\".";
        // This is 2^64, one above the highest seed. Read into 64 bits without a check it would
        // wrap round to 0 and be taken for a valid one.
        QTest::newRow("seed beyond its range")
            << "--kind asteroid --band far --count 5 --per-sphere 2 --radius 10 --distribution b "
               "--seed 18446744073709551616"
            << "--seed must be a whole number from 0 to 18446744073709551615, not "
               "\"18446744073709551616\"."
            << "Seed must be a whole number from 0 to 18446744073709551615, not "
               "\"18446744073709551616\".";
        // Joined with =, the text --b can reach the panel's field. The panel still has to refuse
        // it, because it writes an option and its value as two words, and the copied command would
        // then read --b as an option.
        QTest::newRow("a name the command line takes for an option")
            << "--kind asteroid --band far --count 5 --per-sphere 2 --radius 10 "
               "--distribution=--b"
            << "--distribution needs a value, but is followed by the option --b."
            << "Distribution cannot begin with --: the command line would take it for an option.";
    }

    // What the panel refuses, the command line refuses too, each naming what its user sees:
    // the command line its options, the panel its fields.
    void refusalsInEachOnesWords() {
        QFETCH(QString, options);
        QFETCH(QString, commandLine);
        // This local name hides the panel() method for the rest of the function, which is why the
        // calls below are written this->panel().
        QFETCH(QString, panel);
        const QString map = path(QStringLiteral("refused.res"));
        QVERIFY(writeFile(map, fixture));
        const QStringList args = options.split(QLatin1Char(' '));
        auto [status, error] = runCli(args + QStringList{QStringLiteral("--append"), map});
        // Status 2 is the command line's answer to a request it refuses. The next check shows that
        // the refusal came before anything was written to the map.
        QCOMPARE(status, 2);
        QCOMPARE(readFile(map), fixture);
        QCOMPARE(error, commandLine + QLatin1Char('\n'));

        QVERIFY(openShown(map));
        QString problem;
        // Filling the panel succeeds even with choices that cannot be added: setCommand() only
        // puts the words into the fields, and the preview judges them afterwards.
        QVERIFY2(this->panel().setCommand(options, &problem), qPrintable(problem));
        // The panel writes an option and its value as two entries, so the one joined word in the
        // rows, "--distribution=--b", is expected back as "--distribution" followed by "--b".
        QStringList written = args;
        if (const qsizetype joined = written.indexOf(QStringLiteral("--distribution=--b"));
            joined >= 0) {
            written.replace(joined, QStringLiteral("--distribution"));
            written.insert(joined + 1, QStringLiteral("--b"));
        }
        // A drawn seed after them, unless one was given.
        QCOMPARE(choices().mid(0, written.size()), written);
        // Has to come before the checks of the action and the label, as both show the outcome of
        // the latest preview.
        const auto preview = this->panel().previewNow();
        QCOMPARE(QString::fromStdString(preview->refusal), panel);
        QVERIFY(!action("addToMap")->isEnabled());
        QCOMPARE(this->panel().findChild<QLabel*>(QStringLiteral("refusal"))->text(), panel);
        // The greyed-out action does not guard a direct call, so addToMap() must refuse by itself
        // and leave the file alone.
        QVERIFY(!m_window->addToMap());
        QCOMPARE(readFile(map), fixture);
    }

    // What was clicked can be scripted and what was scripted tuned: the clipboard's command
    // fills the panel with the same choices, quotes and all.
    void copyAndPasteRoundTrip() {
        // The apostrophe and the spaces are there on purpose: the file's name goes into the copied
        // command too and has to survive a shell's quoting.
        const QString map = path(QStringLiteral("it's a map.res"));
        QVERIFY(writeFile(map, fixture));
        QVERIFY(openShown(map));
        auto* distribution = panel().findChild<QLineEdit*>(QStringLiteral("distribution"));
        distribution->setText(QStringLiteral("my 'belt' \"two\""));
        // Chosen by its position in the list, so a choice inserted before the ring moves this
        // number.
        panel().findChild<QComboBox*>(QStringLiteral("where"))->setCurrentIndex(6); // ring
        panel().findChild<QLineEdit*>(QStringLiteral("inner"))->setText(QStringLiteral("100"));
        panel().findChild<QLineEdit*>(QStringLiteral("outer"))->setText(QStringLiteral("900"));
        panel().findChild<QCheckBox*>(QStringLiteral("useMinGap"))->setChecked(true);
        // A dollar sign and a backquote are special to a shell even inside double quotes. They
        // come back unchanged only if the copied command quotes them more strictly.
        panel().findChild<QLineEdit*>(QStringLiteral("rate"))->setText(QStringLiteral("$x`"));
        // The centre picked on a view is rounded to whole units: 1234.4 becomes 1234 and -99.6
        // becomes -100. With the Z of 7 set next, the panel must write "1234,-100,7".
        panel().setCenter(1234.4, -99.6);
        panel().setCenterZ(7);
        const QStringList before = panel().arguments();
        QVERIFY(before.contains(QStringLiteral("1234,-100,7")));
        action("copyCommand")->trigger();
        const QString command = QGuiApplication::clipboard()->text();
        const QStringList words = shellWordsOf(command);
        // The first word is the program, and which one is named depends on the window's folder and
        // the PATH. The expected value is therefore worked out with the same function and not
        // written down.
        QCOMPARE(words.value(0), commandLineProgram(QCoreApplication::applicationDirPath(),
                                                    qEnvironmentVariable("PATH")));
        // Without the seed, the command run later would draw another one and place other spheres
        // than those previewed.
        QVERIFY(command.contains(QStringLiteral("--seed ")));
        // The panel is changed before pasting. Otherwise the comparison would also hold if the
        // paste did nothing.
        distribution->setText(QStringLiteral("other"));
        panel().drawNewSeed();
        // Pasting has to bring the panel back into view, since its fields would otherwise change
        // out of sight.
        m_window->addSpheresDock()->hide();
        action("pasteCommand")->trigger();
        QVERIFY(m_window->addSpheresDock()->isVisible());
        // The file after --append is compared too. It matches because the panel writes the map it
        // shows, whatever file the pasted command names.
        QCOMPARE(panel().arguments(), before);
        // The shell reads the command as the panel does.
        QProcess shell;
        // Quoted again, the program has the length it takes up at the front of the command, so
        // cutting that many characters leaves the options with the blank before them.
        const QString program = shellQuotedWord(words.value(0));
        // The shell runs printf in place of the program. As printf repeats its format for each
        // argument, every word comes out on a line of its own, just as the shell split and
        // unquoted it.
        shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("printf '%s\\n' ") +
                                                                     command.mid(program.size())});
        QVERIFY(shell.waitForFinished());
        // The output ends in a line end, so splitting it gives one empty entry after the last
        // word, and the expected list gets the same.
        QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()).split(QLatin1Char('\n')),
                 before + QStringList{QString()});
    }

    // A copied command runs as pasted into a shell in any folder, before installing too: it
    // names the command line by a path that runs and the map by its whole path.
    void aCopiedCommandRunsFromAnotherFolder() {
        const QString before = QDir::currentPath();
        // The current folder belongs to the whole process. The guard puts it back even when a
        // check below returns early, so that later tests do not run in another folder.
        const auto back = qScopeGuard([before] { QDir::setCurrent(before); });
        QVERIFY(QDir::setCurrent(m_dir.path()));
        // The bare name lands in the test's folder because that is the current one at this point,
        // and the window is then opened with the same relative name.
        QVERIFY(writeFile(QStringLiteral("relative.res"), fixture));
        QVERIFY(openShown(QStringLiteral("relative.res")));
        // Moves away before the command is copied: the relative name no longer leads to the map
        // from here, so the window must have settled its whole path when it opened the file.
        QVERIFY(QDir::setCurrent(before));
        // Taken with the panel's first choices, as no command was set. The text is kept now
        // because the window is gone by the time the shell has run.
        const QByteArray added = QByteArray::fromStdString(panel().previewNow()->text);
        QVERIFY(!added.isEmpty());
        action("copyCommand")->trigger();
        const QString command = QGuiApplication::clipboard()->text();
        QVERIFY2(command.contains(QStringLiteral(" --append ") +
                                  shellQuotedWord(path(QStringLiteral("relative.res")))),
                 qPrintable(command));
        // The window is closed first, so that nothing but the shell's command can have written the
        // lines found at the end.
        m_window.reset();
        QProcess shell;
        // The shell starts in the root folder with a short PATH, so neither a relative map name
        // nor a program reachable only through the test's own PATH would work.
        shell.setWorkingDirectory(QStringLiteral("/"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        shell.setProcessEnvironment(env);
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
        QVERIFY(shell.waitForFinished(30000));
        QVERIFY2(shell.exitCode() == 0, shell.readAllStandardError().constData());
        // The command must append exactly the bytes the preview held. This shows that the copied
        // seed and choices give the same spheres again, and that the map was changed nowhere else.
        QCOMPARE(readFile(path(QStringLiteral("relative.res"))), fixture + added);
    }

    // Which command line a copied command names, for a window in a folder and a PATH (folders
    // under a scratch one; a name without a slash is the bare name).
    void theCommandNamesACommandLineThatRuns_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("searchPath");
        QTest::addColumn<QString>("named");
        // The bare name is right only where a shell would find the window's own command line by
        // it, or where the window has none to point to. In the other rows the name with its folder
        // is expected.
        const QString bare = QStringLiteral("talvane-resgen-cli");
        QTest::newRow("installed, on the PATH") << "usr/bin"
                                                << "opt:usr/bin" << bare;
        // The folder on the PATH holds only a symbolic link, but it leads to the program beside
        // the window, so the bare name starts the right one.
        QTest::newRow("on the PATH through a link") << "usr/bin"
                                                    << "links" << bare;
        // A shell takes the first match on the PATH. The folder named old comes before usr/bin, so
        // the bare name would start the other program and the path has to be written out.
        QTest::newRow("another one first on the PATH") << "usr/bin"
                                                       << "old:usr/bin"
                                                       << "usr/bin/talvane-resgen-cli";
        QTest::newRow("not on the PATH") << "usr/bin"
                                         << "opt"
                                         << "usr/bin/talvane-resgen-cli";
        // With no folder to search, a bare name would find nothing, so the program beside the
        // window is named by its path.
        QTest::newRow("an empty PATH") << "usr/bin"
                                       << ""
                                       << "usr/bin/talvane-resgen-cli";
        // The program lies not in the window's folder but in cli next to it. It is preferred to
        // the installed one on the PATH, so a window run from its build folder names the program
        // built with it.
        QTest::newRow("a build, another installed") << "build/mapview"
                                                    << "usr/bin"
                                                    << "build/cli/talvane-resgen-cli";
        // There is no program in opt nor in a cli folder next to it, so the bare name is what
        // remains.
        QTest::newRow("none beside the window") << "opt"
                                                << "usr/bin" << bare;
        // The file has the right name but no permission to be executed, so it counts as none.
        QTest::newRow("beside it, but not a program") << "plain"
                                                      << "usr/bin" << bare;
    }
    void theCommandNamesACommandLineThatRuns() {
        QFETCH(QString, window);
        QFETCH(QString, searchPath);
        QFETCH(QString, named);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // Makes an empty file with the given permissions. Its content does not matter, as nothing
        // here is run: only where the file lies and whether it may be executed count. A failed
        // check inside returns from the lambda alone.
        const auto program = [&](const QString& folder, QFile::Permissions mode) {
            QVERIFY(QDir(root.path()).mkpath(folder));
            QFile file(root.filePath(folder + QStringLiteral("/talvane-resgen-cli")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.setPermissions(mode));
        };
        const QFile::Permissions runs = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        for (const char* folder : {"usr/bin", "old", "build/cli"}) {
            program(QString::fromLatin1(folder), runs);
        }
        // Left without the permission to execute, which is the whole difference from the three
        // programs made above.
        program(QStringLiteral("plain"), QFile::ReadOwner | QFile::WriteOwner);
        // These folders are made without a program of their own; links gets its symbolic link
        // next.
        for (const char* folder : {"opt", "links", "build/mapview"}) {
            QVERIFY(QDir(root.path()).mkpath(QString::fromLatin1(folder)));
        }
        QVERIFY(QFile::link(root.filePath(QStringLiteral("usr/bin/talvane-resgen-cli")),
                            root.filePath(QStringLiteral("links/talvane-resgen-cli"))));
        QStringList folders;
        // Empty parts are skipped so that the row with an empty PATH gives no folder. Kept, the
        // empty part would become the scratch folder itself. As an example, "old:usr/bin" turns
        // into both folders under the scratch one, in that order.
        for (const QString& folder : searchPath.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
            folders << root.filePath(folder);
        }
        const QString got =
            commandLineProgram(root.filePath(window), folders.join(QLatin1Char(':')));
        // A name with a slash stands for a path under the scratch folder and is completed here.
        // The bare name is compared as it is.
        QCOMPARE(got, named.contains(QLatin1Char('/')) ? root.filePath(named) : named);
    }

    void pastedCommandsFillTheFields_data() {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<QString>("copied"); // the command copied back, after the program
        QTest::addColumn<QString>("problem");
        // Ends in a blank, so that a row can go on with its next option directly after it.
        const QString fields = QStringLiteral("--count 5 --per-sphere 2 --radius 10 ");
        // The command has no --kind, yet the copy names the asteroid: a choice left out is written
        // with its starting value. The space and the double quotes inside the name come back
        // within single quotes.
        QTest::newRow("joined and quoted")
            << "talvane-resgen-cli --band=far --count=5 --per-sphere 2 --radius=10 "
               "--distribution='my \"belt\"' --seed=1"
            << "--kind asteroid --band far " + fields + "--distribution 'my \"belt\"' --seed 1"
            << QString();
        // A backslash at the end of a line joins it to the next, as in a shell, here before LF and
        // before CR LF alike. The folder in front of the program's name is accepted.
        QTest::newRow("by its path, on continued lines")
            << "/usr/local/bin/talvane-resgen-cli --band close \\\n  --count 5 --per-sphere 2 "
               "\\\r\n  --radius 10 --distribution b --seed 2"
            << "--kind asteroid --band close " + fields + "--distribution b --seed 2" << QString();
        // The character 0xa0 is a no-break space, which text copied from a formatted page may
        // hold. Taken as part of a word, it would make one unknown option of --band and far.
        QTest::newRow("no-break spaces between the words")
            << QStringLiteral("--band%1far --count 5 --per-sphere 2 --radius 10 "
                              "--distribution b --seed 3")
                   .arg(QChar(0xa0))
            << "--kind asteroid --band far " + fields + "--distribution b --seed 3" << QString();
        // Kind 1 stands for the dust cloud and band 3 for really-close. Of an option given twice
        // the last one counts, so band 3 replaces band 0 and the count of 5 replaces the 9.
        QTest::newRow("choices by their old numbers, the last of each")
            << "--kind 1 --band 0 --count 9 " + fields + "--distribution b --seed 4 --band 3"
            << "--kind dustcloud --band really-close " + fields + "--distribution b --seed 4"
            << QString();
        QTest::newRow("a shape, flat, kept apart, from the map's centre")
            << "--shape ring --inner 1 --outer 9 --thickness 2 --center -5,0,1 " + fields +
                   "--distribution b --rate 3 --flat -7 --min-gap 4 --seed 5"
            << "--kind asteroid --shape ring --inner 1 --outer 9 --thickness 2 --center -5,0,1 " +
                   fields + "--distribution b --rate 3 --flat -7 --min-gap 4 --seed 5"
            << QString();
        // A ball uses only its outer radius, so --width and --to disappear from the copy. They are
        // options the panel knows, so they are not reported as left out.
        QTest::newRow("sizes the shape does not take")
            << "--shape ball --outer 9 --width 5 --to 1,2,3 " + fields + "--distribution b --seed 6"
            << "--kind asteroid --shape ball --outer 9 " + fields + "--distribution b --seed 6"
            << QString();
        // An empty distribution is still written, quoted, while an empty rate is left out together
        // with its option.
        QTest::newRow("empty texts")
            << "--band far " + fields + "--distribution '' --rate '' --seed 7"
            << "--kind asteroid --band far " + fields + "--distribution '' --seed 7" << QString();
        // Each option is listed with the reason why the panel does not take it. The --append is
        // not listed: the panel has a map of its own to add to, and the test expects that one in
        // the copied command in place of /elsewhere.res.
        QTest::newRow("options the panel has no field for")
            << "--band far " + fields +
                   "--distribution b --seed 8 --output x.res --preview p.svg --clear-of c.res "
                   "--force --append /elsewhere.res"
            << "--kind asteroid --band far " + fields + "--distribution b --seed 8"
            << "Not taken from the command: --output (the panel adds the lines to the map shown); "
               "--preview (the panel draws the preview in the views); --clear-of (the panel "
               "keeps clear of the map shown only); --force (the panel adds only to a map it has "
               "read).";
        // A word is called an unknown option when it begins with a dash, even a single one, and
        // otherwise no option at all. The words before them are still taken.
        QTest::newRow("words that are no option")
            << "--band far " + fields + "--distribution b --seed 9 check 5 -x --help"
            << "--kind asteroid --band far " + fields + "--distribution b --seed 9"
            << "Not taken from the command: check (not an option); 5 (not an option); -x (an "
               "unknown option); --help (an unknown option).";
        // A value that is no choice of its option leaves the option at its starting value: the
        // kind is the asteroid again. The unknown shape does not displace the band given before
        // it.
        QTest::newRow("no choice of its option")
            << "--kind rock --band far --shape cube " + fields + "--distribution b --seed 10"
            << "--kind asteroid --band far " + fields + "--distribution b --seed 10"
            << "Not taken from the command: --kind rock (not a choice of it); --shape cube (not a "
               "choice of it).";
        // As the command line, the panel reads none of a command whose words do not read.
        QTest::newRow("a value missing") << "--band close --distribution other --radius"
                                         << "--kind asteroid --band really-close --center 1,2,3 " +
                                                fields + "--distribution b --seed 11"
                                         << "The command cannot be read: --radius needs a value.";
        // The radius has no value because the next word is an option. The expected copy is the
        // command set before, its centre of 1,2,3 included, so the band read ahead of the mistake
        // must not reach the fields either.
        QTest::newRow("an option for a value")
            << "--band close --radius --count 5"
            << "--kind asteroid --band really-close --center 1,2,3 " + fields +
                   "--distribution b --seed 11"
            << "The command cannot be read: --radius needs a value, but is followed by the option "
               "--count.";
    }

    // A pasted command fills the fields as the command line reads it, says what it could not
    // take, and is copied back in the panel's order, quoted for a shell, adding to the map shown.
    void pastedCommandsFillTheFields() {
        QFETCH(QString, clip);
        QFETCH(QString, copied);
        QFETCH(QString, problem);
        const QString map = path(QStringLiteral("the map.res"));
        QVERIFY(writeFile(map, fixture));
        QVERIFY(openShown(map));
        QString said;
        // Puts the panel into a known state that differs from its starting one. A command that
        // reads must clear the centre of 1,2,3 when it names none, and one that does not read must
        // leave it.
        QVERIFY(panel().setCommand(QStringLiteral("--band really-close --center 1,2,3 --count 5 "
                                                  "--per-sphere 2 --radius 10 --distribution b "
                                                  "--seed 11"),
                                   &said));
        // The result is true only if everything in the command was taken. A command taken in part
        // fills its fields and still gives false, with the rest named in the message.
        QCOMPARE(panel().setCommand(clip, &said), problem.isEmpty());
        // The message is compared only where one is expected, so a row that succeeds does not
        // depend on what said still holds.
        QCOMPARE(problem.isEmpty() ? QString() : said, problem);
        const QString program = shellQuotedWord(commandLineProgram(
            QCoreApplication::applicationDirPath(), qEnvironmentVariable("PATH")));
        // The map's name holds a space, so the file after --append has to come out quoted.
        QCOMPARE(panel().command(),
                 program + QLatin1Char(' ') + copied + " --append " + shellQuotedWord(map));
    }

    // Opened on a window with no map yet, the panel shows the preview of its first choices.
    void aNewPanelShowsItsPreview() {
        m_window = std::make_unique<MapWindow>();
        m_window->show();
        action("addSpheres")->trigger();
        // The preview is made some time after the panel opens, and there is none until then, so
        // the check is repeated until it appears or the time runs out.
        QTRY_VERIFY(panel().currentPreview() != nullptr);
        // The label called refusal also carries the good news: with nothing to refuse it says how
        // many spheres the preview holds, 400 with the first choices.
        QCOMPARE(panel().findChild<QLabel*>(QStringLiteral("refusal"))->text(),
                 QStringLiteral("400 new spheres."));
        QVERIFY(action("addToMap")->isEnabled());
    }

    // One command with several faults must have them all named in one message, not just the first.
    // A command of another program, or one that cannot be split into words, is turned down as a
    // whole.
    void unknownAndRefusedOptionsNamed() {
        const QString map = path(QStringLiteral("named.res"));
        QVERIFY(writeFile(map, fixture));
        QVERIFY(openShown(map));
        QString problem;
        // The unknown option is followed by --count 5, so the reading has to go on behind it to
        // reach the other two words to be named.
        QVERIFY(!panel().setCommand(QStringLiteral("talvane-resgen-cli --band far --frobnicate "
                                                   "--count 5 --output x.res --shape cube"),
                                    &problem));
        QVERIFY2(problem.contains(QStringLiteral("--frobnicate (an unknown option)")),
                 qPrintable(problem));
        QVERIFY2(problem.contains(QStringLiteral("--output")), qPrintable(problem));
        QVERIFY2(problem.contains(QStringLiteral("--shape cube")), qPrintable(problem));
        QVERIFY(!panel().setCommand(QStringLiteral("ls -l"), &problem));
        QVERIFY(problem.contains(QStringLiteral("ls")));
        // The quote is never closed, so the text cannot be split into words at all.
        QVERIFY(!panel().setCommand(QStringLiteral("talvane-resgen-cli --band 'far"), &problem));
    }

    // The command line streams any count it takes; the panel holds the lines to draw them, so
    // beyond its bound it refuses at once, in place of exhausting memory.
    void aHugeAdditionIsRefusedNotHeld_data() {
        QTest::addColumn<QString>("options");
        QTest::newRow("a hundred million") << QStringLiteral("--band far --count 100000000 "
                                                             "--per-sphere 2 --radius 10 "
                                                             "--distribution b --seed 1");
        // The count is 2^53 - 1, the highest up to which a double holds each whole number exactly.
        // Multiplied by the length of a line it must not overflow into something that looks small.
        QTest::newRow("the most the command line counts")
            << QStringLiteral("--shape ball --outer 1e9 --count 9007199254740991 --per-sphere 2 "
                              "--radius 10 --distribution b --seed 1");
        // The count of 900,000 is below the 1,000,000 named in the message, but each line would
        // carry a name of 20,000 characters, 18,000,000,000 in all. The bound therefore has to
        // take the length of the text into account as well. The name itself still fits its field,
        // which holds 32,767 characters.
        QTest::newRow("long names on many lines")
            << QStringLiteral("--band far --count 900000 --per-sphere 2 --radius 10 "
                              "--distribution ") +
                   QString(20000, QLatin1Char('d')) + QStringLiteral(" --seed 1");
    }
    void aHugeAdditionIsRefusedNotHeld() {
        QFETCH(QString, options);
        const QString map = path(QStringLiteral("huge.res"));
        QVERIFY(writeFile(map, fixture));
        QVERIFY(openShown(map));
        QString problem;
        // The fields accept the huge count; the refusal belongs to the preview.
        QVERIFY2(panel().setCommand(options, &problem), qPrintable(problem));
        const auto preview = panel().previewNow();
        QVERIFY2(QString::fromStdString(preview->refusal)
                     .startsWith(QStringLiteral("The panel adds at most 1,000,000 spheres")),
                 preview->refusal.c_str());
        // No lines may come with a refusal, since holding them is what the bound is there to
        // prevent.
        QVERIFY(preview->text.empty());
        QVERIFY(!action("addToMap")->isEnabled());
        QVERIFY(!m_window->addToMap());
        QCOMPARE(readFile(map), fixture);
    }

    // A huge or odd clipboard: what is not taken is named in a message of bounded length (laid
    // out whole, 200,000 unknown options froze the window for half a minute), and a value longer
    // than its field is named, not cut short without a word.
    void aHugeClipboardIsNamedInPart_data() {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<QString>("named");
        // The word has no dashes, so it is taken for the name of another program. The message
        // quotes its first 60 characters and ends them with an ellipsis, 0x2026.
        QTest::newRow("one huge word")
            << QString(4'000'000, QLatin1Char('x'))
            << QStringLiteral("a command of ") + QString(60, QLatin1Char('x')) + QChar(0x2026);
        QString many = QStringLiteral("--band far");
        for (int i = 0; i < 200000; ++i) {
            many += QStringLiteral(" --zz%1").arg(i);
        }
        // Of the 200,000 unknown options ten are named, which leaves 199,990 for the count at the
        // end.
        QTest::newRow("many unknown options") << many << QStringLiteral("; and 199,990 more.");
        // 32,767 characters is the usual limit of a QLineEdit, which cuts longer text without
        // notice. The length must therefore be checked before the text is put into the field.
        QTest::newRow("a value longer than its field")
            << QStringLiteral("--count 5 --distribution ") + QString(4'000'000, QLatin1Char('d'))
            << QStringLiteral("--distribution (longer than the field's 32,767 characters)");
        // Here a single name is too long, so a limit on how many options are named would not be
        // enough: each name has to be shortened as well.
        QTest::newRow("a huge unknown option")
            << QStringLiteral("--") + QString(4'000'000, QLatin1Char('q'))
            << QStringLiteral("(an unknown option)");
    }
    void aHugeClipboardIsNamedInPart() {
        QFETCH(QString, clip);
        QFETCH(QString, named);
        m_window = std::make_unique<MapWindow>();
        m_window->show();
        QString problem;
        QVERIFY(!panel().setCommand(clip, &problem));
        // Only the first 300 characters go to the log, so a message that did grow without bound
        // does not flood it.
        QVERIFY2(problem.contains(named), qPrintable(problem.left(300)));
        QVERIFY2(problem.size() < 2000, qPrintable(QString::number(problem.size())));
        // Checks every text field of the panel, so a huge value cut to the field's limit and put
        // in place anyway would be found as well.
        for (QLineEdit* field : panel().findChildren<QLineEdit*>()) {
            QVERIFY(field->text().size() < 1000);
        }
    }

    // The file changed since the window read it: nothing is added, what the other wrote stays.
    void anOutsideChangeIsNeverOverwritten() {
        const QString map = path(QStringLiteral("outside.res"));
        QVERIFY(writeFile(map, fixture));
        QVERIFY(openShown(map));
        QString problem;
        QVERIFY(panel().setCommand(QStringLiteral("--band far --count 5 --per-sphere 2 --radius "
                                                  "10 --distribution b --seed 1"),
                                   &problem));
        // The window's preview was set up for the fixture, and the file now holds one line more
        // than the window has read. The length differs, so the change does not rest on the time
        // stamp alone.
        const QByteArray changed = fixture + "; written by someone else\r\n";
        QVERIFY(writeFile(map, changed));
        // Both spies are set up before the attempt: the problem is reported before addToMap()
        // returns, and the window reads the map again afterwards.
        QSignalSpy problems(m_window.get(), &MapWindow::problemShown);
        QSignalSpy shown(m_window.get(), &MapWindow::mapShown);
        QVERIFY(!m_window->addToMap());
        QCOMPARE(problems.size(), 1);
        QVERIFY(problems.first().first().toString().contains(QStringLiteral("changed since")));
        QCOMPARE(readFile(map), changed);
        QVERIFY(shown.wait(10000)); // read again
        // Once the changed file has been read again, the same choices can be added without another
        // step by the user, behind the other program's line.
        QVERIFY(m_window->addToMap());
        QVERIFY(readFile(map).startsWith(changed));
    }

    // Another program appends without the lock while the lines are put in place (held there by
    // the writer's test hook): nothing is added, and its line stays.
    void aLineAppendedWhileAddingIsKept() {
        const QString map = path(QStringLiteral("appended.res"));
        QVERIFY(writeFile(map, fixture));
        QVERIFY(openShown(map));
        QString problem;
        QVERIFY(panel().setCommand(QStringLiteral("--band far --count 5 --per-sphere 2 --radius "
                                                  "10 --distribution b --seed 1"),
                                   &problem));
        // mkfifo() and open() take the name as bytes, so it is encoded the way Qt encodes file
        // names.
        const QByteArray pause = QFile::encodeName(path(QStringLiteral("pause")));
        QCOMPARE(::mkfifo(pause.constData(), 0600), 0);
        // Has to be set before addToMap(), which runs the writer in this process. It names the
        // step to stop at and the pipe to wait on.
        qputenv("TALVANE_TEST_PAUSE", "commit:" + pause);
        // Opening a pipe to write blocks until someone opens it to read, so this thread goes on
        // only when the writer has reached its pause. Closing the pipe then releases the writer.
        // The other program's line thus falls between the two, without any timing.
        std::thread other([&] {
            const int fd = ::open(pause.constData(), O_WRONLY | O_CLOEXEC);
            {
                // The inner block ends the life of the file object, and so writes out and closes
                // the file, before the pipe is closed. In the other order the writer could go on
                // before the line is in the file.
                QFile file(map);
                if (file.open(QIODevice::Append)) {
                    file.write("; written by someone else\r\n");
                }
            } // on disk before the writer goes on
            ::close(fd);
        });
        QSignalSpy problems(m_window.get(), &MapWindow::problemShown);
        // The result is kept and checked only after join(). A failed check in between would return
        // with the thread still joinable, and its destructor would end the whole program.
        const bool added = m_window->addToMap();
        other.join();
        // Cleared before the checks, so that a failure does not leave later additions waiting on a
        // pipe nobody opens.
        qunsetenv("TALVANE_TEST_PAUSE");
        QFile::remove(QFile::decodeName(pause));
        QVERIFY(!added);
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems.first().first().toString().contains(QStringLiteral("changed since")),
                 qPrintable(problems.first().first().toString()));
        QCOMPARE(readFile(map), fixture + "; written by someone else\r\n");
        // An addition that was refused must leave nothing to undo; undoing it would cut lines this
        // window did not write.
        QVERIFY(!m_window->editor()->undoAction()->isEnabled());
    }

    // File ▸ New: an empty map, written whole at its first addition under the name asked for.
    void aNewMapIsWrittenAtItsFirstAddition() {
        m_window = std::make_unique<MapWindow>();
        m_window->show();
        // Starting a new map opens the panel by itself, as there is nothing else to do with an
        // empty map.
        action("newMap")->trigger();
        QVERIFY(m_window->addSpheresDock()->isVisible());
        const QString made = path(QStringLiteral("new.res"));
        QFile::remove(made);
        m_window->setNewFileAsker([made] { return made; });
        const QString options =
            QStringLiteral("--kind asteroid --band close --count 12 --per-sphere 3 "
                           "--radius 100 --distribution belt --seed 77");
        QString problem;
        QVERIFY(panel().setCommand(options, &problem));
        // The whole list can be compared, without choices(), because the map has no file yet and
        // so no --append is written.
        QCOMPARE(panel().arguments(), options.split(QLatin1Char(' ')));
        QSignalSpy shown(m_window.get(), &MapWindow::mapShown);
        QVERIFY(m_window->addToMap());
        QVERIFY(shown.wait(10000));
        const QString expected = path(QStringLiteral("expected.res"));
        QFile::remove(expected);
        // The expected file is written by the command line with --output, as the new map is
        // written whole and not appended to an existing file.
        QCOMPARE(
            runCli(options.split(QLatin1Char(' ')) << QStringLiteral("--output") << expected).first,
            0);
        QCOMPARE(readFile(made), readFile(expected));
        // From its first addition on the window shows the new file, so later additions go to that
        // one.
        QCOMPARE(m_window->currentFile(), made);
        QCOMPARE(m_window->statusBar()->currentMessage(),
                 QStringLiteral("Wrote 12 spheres to new.res, lines 1 to 12"));
    }

    // The preview's legend stays within a narrow view: its box keeps its margin from the left
    // edge, where it would run off it, cut, if it kept its whole text.
    void thePreviewsLegendFitsANarrowView() {
        // Built by hand, without a panel, so that the legend gets long numbers at no cost. The
        // list of overlaps has to be as long as the list of positions.
        AdditionPreview preview;
        preview.at.assign(123456, SpherePosition{});
        preview.overlaps.assign(preview.at.size(), false);
        preview.overlapCount = 65432;
        preview.radius = 1;
        for (const int width : {120, 160, 220}) {
            // The format has no transparency, so an untouched pixel equals plain white exactly.
            QImage image(width, 300, QImage::Format_RGB32);
            image.fill(Qt::white);
            ViewTransform t;
            t.size = QSizeF(width, 300);
            t.centreA = 1e9; // the spheres far out of sight: only the legend is drawn
            {
                // The painter has to finish before the image is read, so it lives in a block of
                // its own.
                QPainter painter(&image);
                drawAdditionPreview(painter, preview, SphereGrid::Plane::XY, t);
            }
            for (int y = 0; y < image.height(); ++y) {
                // Looks at the six leftmost columns over the full height: one pixel there that is
                // not white means that the legend has run into its margin.
                for (int x = 0; x < 6; ++x) {
                    QVERIFY2(
                        image.pixel(x, y) == QColor(Qt::white).rgb(),
                        qPrintable(
                            QStringLiteral("%1 wide: drawn at %2,%3").arg(width).arg(x).arg(y)));
                }
            }
        }
    }

    // A long refusal makes the panel taller than its dock: the scroll bar it brings takes no
    // room from the fields, which stay whole in sight.
    void aLongMessageKeepsTheFieldsInSight() {
        const QString map = path(QStringLiteral("long.res"));
        QVERIFY(writeFile(map, fixture));
        QVERIFY(openShown(map));
        // A low window makes the panel outgrow its dock once the long message is shown.
        m_window->resize(1200, 600);
        action("addSpheres")->trigger();
        QString problem;
        // The results of these two calls are not checked, as only the refusal they bring into the
        // label matters here.
        panel().setCommand(QStringLiteral("--band far --count 100000000 --per-sphere 2 --radius "
                                          "10 --distribution b --seed 1"),
                           &problem);
        panel().previewNow();
        auto* scroll = qobject_cast<QScrollArea*>(m_window->addSpheresDock()->widget());
        QVERIFY(scroll);
        // The layout follows in the event loop, so the scroll bar needs some time to appear. The
        // two checks after it rely on the layout being done.
        QTRY_VERIFY(scroll->verticalScrollBar()->isVisible());
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        // A panel wider than the visible part would have the right edge of its fields hidden
        // behind the scroll bar.
        QVERIFY(panel().width() <= scroll->viewport()->width());
    }

    // A pipe in place of the file read, or chosen for a new map, is refused at once: opening it
    // to write would wait for a reader and freeze the window.
    void aPipeIsNotWaitedOn() {
        const QString map = path(QStringLiteral("piped.res"));
        QVERIFY(writeFile(map, fixture));
        QVERIFY(openShown(map));
        QString problem;
        QVERIFY(panel().setCommand(QStringLiteral("--band far --count 5 --per-sphere 2 --radius "
                                                  "10 --distribution b --seed 1"),
                                   &problem));
        // The name must be free before the pipe is made, as mkfifo() fails on one that exists.
        // Nobody opens the pipe to read, so a writer that opened it in the ordinary way would hang
        // here.
        QVERIFY(QFile::remove(map));
        QCOMPARE(::mkfifo(QFile::encodeName(map).constData(), 0600), 0);
        QSignalSpy problems(m_window.get(), &MapWindow::problemShown);
        QVERIFY(!m_window->addToMap());
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems.first().first().toString().contains(QStringLiteral("regular file")),
                 qPrintable(problems.first().first().toString()));

        action("newMap")->trigger();
        // The same pipe is now the name chosen for a new map, which is written whole and not
        // appended to, so this attempt needs a check of its own.
        m_window->setNewFileAsker([map] { return map; });
        QVERIFY(panel().setCommand(QStringLiteral("--band far --count 5 --per-sphere 2 --radius "
                                                  "10 --distribution b --seed 1"),
                                   &problem));
        QVERIFY(!m_window->addToMap());
        // The spy has counted since before the first attempt, so two in all means that each
        // attempt gave one message.
        QCOMPARE(problems.size(), 2);
        // The pipe is still there and is still no regular file: it was neither removed nor
        // replaced by the new map.
        QVERIFY(QFileInfo(map).exists() && !QFileInfo(map).isFile());
    }

    // The first addition to a new map is undone like every other: the new file is left empty,
    // and redone it holds the lines again.
    void aNewMapsFirstAdditionIsUndone() { newMapUndoneTo(QStringLiteral("undone.res"), {}); }

    void anAdditionAfterALastLineWithoutItsEndIsUndone_data() {
        QTest::addColumn<QByteArray>("content");
        // The fixture ends in CR LF: two bytes less leave no line end, one byte less leaves the CR
        // alone.
        QTest::newRow("no line end") << fixture.chopped(2);
        QTest::newRow("a lone CR") << fixture.chopped(1);
    }

    // The line end written before the new lines, the map's last line having none, is part of
    // the addition: undone, the map ends as it did, byte for byte; redone, as added.
    void anAdditionAfterALastLineWithoutItsEndIsUndone() {
        QFETCH(QByteArray, content);
        const QString map = path(QStringLiteral("unended.res"));
        QVERIFY(writeFile(map, content));
        QVERIFY(openShown(map));
        QString problem;
        QVERIFY(panel().setCommand(QStringLiteral("--band far --count 5 --per-sphere 2 --radius "
                                                  "10 --distribution b --seed 1"),
                                   &problem));
        QSignalSpy shown(m_window.get(), &MapWindow::mapShown);
        QVERIFY(m_window->addToMap());
        QVERIFY(shown.wait(10000));
        const QByteArray added = readFile(map);
        // After a lone CR only the LF is written, which completes the pair; a full CR LF would
        // make an extra line. Without any line end both are written.
        QVERIFY(added.startsWith(content + (content.endsWith('\r') ? "\n" : "\r\n")));
        MapEditor& editor = *m_window->editor();
        QVERIFY2(editor.undo(), qPrintable(m_window->statusBar()->currentMessage()));
        QVERIFY(shown.wait(10000));
        // Undo has to remove the line end it did not find as well as the five lines, or the map
        // would end in CR LF where it did not before.
        QCOMPARE(readFile(map), content);
        QVERIFY(editor.redo());
        QVERIFY(shown.wait(10000));
        QCOMPARE(readFile(map), added);
    }

    void aNewMapWrittenOverAnotherIsUndone_data() {
        QTest::addColumn<QByteArray>("old");
        // The old contents cover a full map, one whose last line has no end and one of no bytes,
        // as restoring them must not depend on how the file ended.
        QTest::newRow("a map") << fixture;
        QTest::newRow("a map without its last line end") << fixture.chopped(2);
        QTest::newRow("an empty file") << QByteArray();
    }

    // File ▸ New's first addition written over a file chosen to be replaced: undone, the file
    // holds again exactly what it held; redone, the new map.
    void aNewMapWrittenOverAnotherIsUndone() {
        QFETCH(QByteArray, old);
        newMapUndoneTo(QStringLiteral("over.res"), old);
    }

    // The preview marks the spheres that would overlap the map's, and the click picks the
    // centre: X and Y in the top view, Z in the side view.
    void previewMarksOverlapsAndClicksPickTheCentre() {
        const QString map = path(QStringLiteral("preview.res"));
        QVERIFY(writeFile(map, fixture));
        QVERIFY(openShown(map));
        action("addSpheres")->trigger();
        QVERIFY(m_window->addSpheresDock()->isVisible());
        QString problem;
        // No centre is given, and the fixture has an asteroid at 0,0,0, where the ball starts out
        // too. All 20 spheres fall within 1000 of that point and overlap it.
        QVERIFY(panel().setCommand(QStringLiteral("--shape ball --outer 1000 --count 20 "
                                                  "--per-sphere 2 --radius 100 --distribution b "
                                                  "--seed 2"),
                                   &problem));
        QSignalSpy changed(&panel(), &AddSpheresPanel::previewChanged);
        QTRY_VERIFY(panel().currentPreview() != nullptr);
        QCOMPARE(panel().currentPreview()->overlapCount, std::size_t{20});
        // Overlaps are shown but do not prevent the addition: without a gap asked for they are the
        // user's choice.
        QVERIFY(action("addToMap")->isEnabled());
        // Far from every sphere of the map, by a click.
        auto* top = m_window->findChild<QWidget*>(QStringLiteral("topView"));
        auto* side = m_window->findChild<QWidget*>(QStringLiteral("sideView"));
        // A click near the corner of the top view sets X and Y, and one near the corner of the
        // side view sets Z. Both spots lie at the edge of what is shown, away from the map's
        // spheres.
        QTest::mouseClick(top, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(side, Qt::LeftButton, {}, QPoint(5, 5));
        const QString centre = panel().findChild<QLineEdit*>(QStringLiteral("center"))->text();
        QVERIFY(!centre.isEmpty());
        QVERIFY(centre != QStringLiteral("0,0,0"));
        // A centre that still ends in ",0" would mean that the click in the side view did not
        // reach Z.
        QVERIFY(!centre.endsWith(QStringLiteral(",0")));
        // The count after this is compared once, without waiting. That relies on there being no
        // current preview while the one for the old centre is out of date.
        QTRY_VERIFY(panel().currentPreview() != nullptr);
        QCOMPARE(panel().currentPreview()->overlapCount, std::size_t{0});
    }

    // A shape's radius and a lane's end are dragged on the views, the numbers following; the
    // drag does not move the camera.
    void sizesAreDraggedOnTheViews() {
        const QString map = path(QStringLiteral("drag.res"));
        QVERIFY(writeFile(map, fixture));
        QVERIFY(openShown(map));
        action("addSpheres")->trigger();
        QString problem;
        QVERIFY(panel().setCommand(QStringLiteral("--shape shell --inner 1000 --outer 3000 "
                                                  "--center 100,200,50 --count 5 --per-sphere 2 "
                                                  "--radius 10 --distribution b"),
                                   &problem));
        MapView* top = m_window->topView();
        // A copy from before the drag: it turns map positions into pixels and later shows that the
        // view has not moved.
        const ViewTransform t = top->transform();
        // The outer circle is taken hold of at its rightmost point: the centre's X of 100 plus the
        // radius of 3000 gives 3100, at the centre's Y of 200.
        const QPoint handle = t.toScreen(3100, 200).toPoint();
        QTest::mousePress(top, Qt::LeftButton, {}, handle);
        // The point is dragged to 100,4200, straight above the centre and 4000 from it. The radius
        // must become that distance; following X alone it would end at 0.
        QTest::mouseMove(top, t.toScreen(100, 200 + 4000).toPoint());
        QTest::mouseRelease(top, Qt::LeftButton, {}, t.toScreen(100, 200 + 4000).toPoint());
        const double step = 1 / t.scaleA; // a pixel, in units
        const double outer =
            panel().findChild<QLineEdit*>(QStringLiteral("outer"))->text().toDouble();
        // The mouse works in whole pixels, so both the hold and the end of the drag are rounded.
        // Two pixels, in units of the map, allow for that.
        QVERIFY2(std::abs(outer - 4000) <= 2 * step, qPrintable(QString::number(outer)));
        QCOMPARE(panel().findChild<QLineEdit*>(QStringLiteral("inner"))->text(),
                 QStringLiteral("1000"));
        QCOMPARE(top->transform().centreA, t.centreA);
        QCOMPARE(top->transform().centreB, t.centreB);

        QVERIFY(panel().setCommand(QStringLiteral("--shape lane --to 5000,0,0 --width 300 "
                                                  "--count 5 --per-sphere 2 --radius 10 "
                                                  "--distribution b"),
                                   &problem));
        // The side view shows X across and Z upwards, so the lane's end at 5000,0,0 is taken hold
        // of at 5000,0 and dragged to a Z of 3000.
        MapView* side = m_window->sideView();
        const ViewTransform s = side->transform();
        QTest::mousePress(side, Qt::LeftButton, {}, s.toScreen(5000, 0).toPoint());
        QTest::mouseMove(side, s.toScreen(5000, 3000).toPoint());
        QTest::mouseRelease(side, Qt::LeftButton, {}, s.toScreen(5000, 3000).toPoint());
        const QStringList to =
            panel().findChild<QLineEdit*>(QStringLiteral("to"))->text().split(QLatin1Char(','));
        QCOMPARE(to.size(), 3);
        QCOMPARE(to[1], QStringLiteral("0")); // Y is not in the side view
        // Measured with the scale of the upright axis, as Z runs along that one here.
        QVERIFY(std::abs(to[2].toDouble() - 3000) <= 2 / s.scaleB);
    }

    // The keys alone: the panel opens with its first field focused, Tab reaches every field,
    // and the addition is made from the keyboard.
    void theKeyboardAlonePlacesABelt() {
        const QString map = path(QStringLiteral("keys.res"));
        QVERIFY(writeFile(map, fixture));
        QVERIFY(openShown(map));
        MapWindow& window = *m_window;
        // The shortcut goes to the window itself, with no field focused before, as when a user has
        // just opened a map.
        QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(window.addSpheresDock()->isVisible());
        QWidget* kind = panel().findChild<QWidget*>(QStringLiteral("kind"));
        QTRY_COMPARE(QApplication::focusWidget(), kind);
        QStringList reached;
        // Forty steps are more than the fields need, so the order of Tab and any other widgets on
        // the way do not matter. Each key goes to whatever has the focus at that moment.
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget()->objectName();
        }
        // With a band the shape's sizes are greyed out, out of the way.
        for (const char* field :
             {"where", "center", "count", "perSphere", "radius", "distribution", "rate", "flat",
              "flatZ", "useMinGap", "minGap", "seed", "newSeed"}) {
            QVERIFY2(reached.contains(QString::fromLatin1(field)), field);
        }
        auto* count = panel().findChild<QLineEdit*>(QStringLiteral("count"));
        count->setFocus();
        // The old count is selected first so that the key replaces it; otherwise the 7 would be
        // added to its digits.
        count->selectAll();
        QTest::keyClicks(count, QStringLiteral("7"));
        QSignalSpy shown(&window, &MapWindow::mapShown);
        // Typing makes a new preview necessary, so the action is waited for before the shortcut is
        // pressed; Ctrl+Return on a disabled action would do nothing.
        QTRY_VERIFY(action("addToMap")->isEnabled());
        QTest::keyClick(count, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(shown.wait(10000));
        QVERIFY2(window.statusBar()->currentMessage().startsWith(QStringLiteral("Added 7 spheres")),
                 qPrintable(window.statusBar()->currentMessage()));
    }

    // Screen readers name each control, and the actions carry their names.
    void everyFieldAndActionIsNamed() {
        m_window = std::make_unique<MapWindow>();
        m_window->show();
        for (const char* name : {"addSpheres", "addToMap", "copyCommand", "pasteCommand"}) {
            QAction* a = action(name);
            // Each of the four actions must have a shortcut too, as the keyboard alone has to be
            // enough to add spheres.
            QVERIFY2(a && !a->shortcut().isEmpty(), name);
        }
        QCOMPARE(action("addSpheres")->text(), QStringLiteral("Add Spheres…"));
        QCOMPARE(action("addToMap")->text(), QStringLiteral("Add to Map"));
        QCOMPARE(action("copyCommand")->text(), QStringLiteral("Copy as Command"));
        QCOMPARE(action("pasteCommand")->text(), QStringLiteral("Paste Command"));
        QStringList buttons;
        for (const QToolButton* b : panel().findChildren<QToolButton*>()) {
            buttons << b->accessibleName();
        }
        // Compared as a whole list, so a further tool button in the panel, or another order of
        // making them, has to be entered here.
        QCOMPARE(buttons,
                 (QStringList{QStringLiteral("Add to Map"), QStringLiteral("Copy as Command"),
                              QStringLiteral("Paste Command")}));
        for (QWidget* field : panel().findChildren<QWidget*>()) {
            // The loop goes over every widget inside the panel, labels and containers included,
            // and checks only the three kinds a user types into or chooses from.
            if (qobject_cast<QLineEdit*>(field) || qobject_cast<QComboBox*>(field) ||
                qobject_cast<QCheckBox*>(field)) {
                QVERIFY2(!field->accessibleName().isEmpty(), qPrintable(field->objectName()));
            }
        }
        // Each label's buddy is named by the label's words.
        for (const QLabel* label : panel().findChildren<QLabel*>()) {
            if (label->buddy()) {
                // The ampersand in a label marks its access key and is not spoken, so "&Radius"
                // has to match the name "Radius". Labels without a buddy, such as messages, are
                // passed over.
                QCOMPARE(label->buddy()->accessibleName(),
                         QString(label->text()).remove(QLatin1Char('&')));
            }
        }
    }
};

// Makes the main() that sets up the application and runs the private slots. The class is declared
// in a source file, so the moc output has to be included after it.
QTEST_MAIN(AddSpheresTest)
#include "tst_add_spheres.moc"
