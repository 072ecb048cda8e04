// A map's edits one after another, undone and redone: after each step the file holds exactly
// the bytes it should, every untouched byte as it was.
#include "map_window_fixture.h"
#include "talvane/add_spheres_panel.h"
#include "talvane/map_data.h"
#include "talvane/map_document.h"
#include "talvane/map_editor.h"
#include "talvane/map_window.h"
#include "talvane/view_state.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStatusBar>
#include <QUndoStack>
#include <QtTest>
#include <functional>
#include <memory>
#include <vector>

using namespace talvane;

namespace {

// CR LF and LF line ends, a line that is no sphere, and a last line without its line end.
const QByteArray l1 = "Resources     Asteroid,0,0,0,Sphere,belt.dist,20,1500,3000,0,0,0,?\r\n";
const QByteArray l2 = "Resources     Asteroid,5000,0,0,Sphere,belt.dist,20,1500,3000,0,0,0,?\r\n";
const QByteArray l3 = "[Belt]\r\n";
const QByteArray l4 =
    "Resources     DustCloud,-3000,2500,200,Sphere,dust.dist,5,800,1600,0,0,0,?\n";
const QByteArray l5 =
    "Resources     Asteroid,-6000,-6000,-300,Sphere,belt.dist,20,2500,5000,0,0,0,?";
const QByteArray fixture = l1 + l2 + l3 + l4 + l5;

using testing::readFile;
using testing::writeFile;

// The content without these lines (numbered from 1), each with its line end.
QByteArray withoutLines(const QByteArray& content, const std::vector<int>& lines) {
    QList<QByteArray> kept;
    qsizetype at = 0;
    for (int line = 1; at < content.size(); ++line) {
        const qsizetype end = content.indexOf('\n', at);
        const qsizetype next = end < 0 ? content.size() : end + 1;
        if (std::find(lines.begin(), lines.end(), line) == lines.end()) {
            kept << content.mid(at, next - at);
        }
        at = next;
    }
    return kept.join();
}

// What an edit is and what it makes of the content before it.
struct Step {
    enum Kind { Delete, Move, Add, Undo, Redo } kind;
    std::vector<int> lines;                       // deleted or moved
    Offset offset;                                // moved by
    QString command;                              // added
    QList<std::pair<QByteArray, QByteArray>> was; // moved: the text replaced, and by what
    QString said;                                 // how the status bar starts
};

} // namespace

class MapDocumentTest : public QObject, public testing::MapWindowFixture {
    Q_OBJECT

    QString m_file;

    // What talvane-resgen-cli --append adds to a copy of this content.
    QByteArray appendedByTheCommandLine(const QByteArray& content, const QString& command) {
        const QString copy = path(QStringLiteral("copy.res"));
        if (!writeFile(copy, content)) {
            return {};
        }
        QProcess cli;
        cli.start(QStringLiteral(TALVANE_CLI), command.split(QLatin1Char(' '))
                                                   << QStringLiteral("--append") << copy);
        if (!cli.waitForFinished(30000) || cli.exitCode() != 0) {
            return {};
        }
        return readFile(copy);
    }

    void choose(const std::vector<int>& lines) {
        std::vector<std::size_t> spheres;
        for (const int line : lines) {
            spheres.push_back(*m_window->map()->sphereOfLine(static_cast<std::uint64_t>(line)));
        }
        m_window->viewState().choose(std::move(spheres), false, std::nullopt);
    }

    // Makes the step in the window; true once the map written is shown again.
    [[nodiscard]] bool make(const Step& step) {
        MapEditor& editor = *m_window->editor();
        return shownAfter([&] {
            switch (step.kind) {
            case Step::Delete:
                choose(step.lines);
                QVERIFY(editor.deleteChosen());
                break;
            case Step::Move:
                choose(step.lines);
                QVERIFY(editor.moveChosen(step.offset));
                break;
            case Step::Add: {
                QString problem;
                QVERIFY2(m_window->addSpheresPanel()->setCommand(step.command, &problem),
                         qPrintable(problem));
                QVERIFY(m_window->addToMap());
                break;
            }
            case Step::Undo:
                QVERIFY(editor.undo());
                break;
            case Step::Redo:
                QVERIFY(editor.redo());
                break;
            }
        });
    }

private slots:
    void initTestCase() { QVERIFY(setUpFolder()); }
    void cleanup() { m_window.reset(); }

    // The history's steps undo and redo themselves, as an undo view or group drives them through
    // the stack: each writes its change's inverse or the change, byte for byte.
    void theHistoryStepsUndoAndRedoThemselves() {
        m_file = path(QStringLiteral("history.res"));
        QVERIFY(writeFile(m_file, fixture));
        QVERIFY(openShown(m_file));
        MapDocument& document = m_window->document();
        QVERIFY(make({Step::Delete, {1, 4}, {}, {}, {}, {}}));
        const QByteArray deleted = withoutLines(fixture, {1, 4});
        QCOMPARE(readFile(m_file), deleted);
        QVERIFY(shownAfter([&] { document.history().undo(); }));
        QCOMPARE(readFile(m_file), fixture);
        QCOMPARE(document.history().index(), 0);
        QVERIFY(shownAfter([&] { document.history().redo(); }));
        QCOMPARE(readFile(m_file), deleted);
        QCOMPARE(document.history().index(), 1);
    }

    // An undo refused (another program wrote since) writes nothing and leaves the step where it
    // was, still to be undone, and its change still on disk.
    void aRefusedUndoKeepsItsStep() {
        m_file = path(QStringLiteral("refused.res"));
        QVERIFY(writeFile(m_file, fixture));
        QVERIFY(openShown(m_file));
        MapDocument& document = m_window->document();
        QVERIFY(make({Step::Delete, {2}, {}, {}, {}, {}}));
        const QByteArray outside = withoutLines(fixture, {2}) + "; another program\r\n";
        QVERIFY(writeFile(m_file, outside)); // before the watcher has seen it
        QSignalSpy refused(&document, &MapDocument::refused);
        QVERIFY(shownAfter([&] { QVERIFY(!document.undo()); }));
        QCOMPARE(refused.size(), 1);
        QCOMPARE(readFile(m_file), outside);
        QCOMPARE(document.history().count(), 1);
        QCOMPARE(document.history().index(), 1);
        QVERIFY(document.history().canUndo());
    }

    void theMapShownSaysHowItFollowsTheOneBefore_data() {
        QTest::addColumn<QString>("act");
        QTest::addColumn<QList<int>>("changes"); // MapChange, as the document says them
        QTest::addColumn<QList<int>>("lines");   // LinesEdited, for each edit said
        const int again = int(MapChange::ReadAgain), kept = int(MapChange::KeptLines),
                  complete = int(MapChange::Completed);
        QTest::newRow("another file opened")
            << "open" << QList<int>{int(MapChange::Opened), complete} << QList<int>{};
        QTest::newRow("a delete") << "delete" << QList<int>{again, complete}
                                  << QList<int>{int(LinesEdited::Shifted)};
        QTest::newRow("a move") << "move" << QList<int>{kept, complete}
                                << QList<int>{int(LinesEdited::InPlace)};
        QTest::newRow("a move undone")
            << "move, undo" << QList<int>{kept, complete} << QList<int>{int(LinesEdited::InPlace)};
        QTest::newRow("a delete undone") << "delete, undo" << QList<int>{again, complete}
                                         << QList<int>{int(LinesEdited::Shifted)};
        QTest::newRow("an addition")
            << "add" << QList<int>{again, complete} << QList<int>{int(LinesEdited::Appended)};
        QTest::newRow("another program's change")
            << "outside" << QList<int>{again, complete} << QList<int>{};
    }

    // What the document says of each map it shows after an act, which the camera and the choice
    // follow: fitted and cleared for another file, kept by line after an edit in place, found
    // again by bytes after any other change.
    void theMapShownSaysHowItFollowsTheOneBefore() {
        QFETCH(QString, act);
        QFETCH(QList<int>, changes);
        QFETCH(QList<int>, lines);
        m_file = path(QStringLiteral("follow.res"));
        QVERIFY(writeFile(m_file, fixture));
        QVERIFY(openShown(m_file));
        MapDocument& document = m_window->document();
        if (act.endsWith(QStringLiteral("undo"))) {
            QVERIFY(make(act.startsWith(QStringLiteral("move"))
                             ? Step{Step::Move, {1}, {1, 0, 0}, {}, {}, {}}
                             : Step{Step::Delete, {1}, {}, {}, {}, {}}));
        }
        QList<int> said, edited;
        connect(&document, &MapDocument::mapChanged, this,
                [&](const std::shared_ptr<const MapData>&, MapChange how) { said << int(how); });
        connect(&document, &MapDocument::edited, this,
                [&](const QString&, LinesEdited how) { edited << int(how); });
        const QString other = path(QStringLiteral("other.res"));
        QVERIFY(writeFile(other, fixture));
        QVERIFY(shownAfter([&] {
            if (act == QStringLiteral("open")) {
                m_window->openFile(other);
            } else if (act == QStringLiteral("delete")) {
                QVERIFY(document.remove({2}));
            } else if (act == QStringLiteral("move")) {
                QVERIFY(document.move({1, 4}, {5, 0, 0}));
            } else if (act.endsWith(QStringLiteral("undo"))) {
                QVERIFY(document.undo());
            } else if (act == QStringLiteral("add")) {
                QVERIFY(document.add(l1.toStdString(), 1));
            } else {
                QVERIFY(writeFile(m_file, fixture + "\r\n" + l1));
            }
        }));
        QCOMPARE(said, changes);
        QCOMPARE(edited, lines);
    }

    // Deletes, moves and additions (one after a last line without its line end), each undone
    // and redone in turn, back to the first bytes and forward again to the last.
    void everyStepLeavesTheBytesItShould() {
        const QString far = QStringLiteral("--band far --count 3 --per-sphere 2 --radius 10 "
                                           "--distribution b --seed 1");
        const QString ball = QStringLiteral("--shape ball --outer 900 --count 2 --per-sphere 5 "
                                            "--radius 20 --distribution rock --seed 8");
        const Step steps[] = {
            {Step::Add, {}, {}, far, {}, QStringLiteral("Added 3 spheres")},
            {Step::Delete, {2}, {}, {}, {}, QStringLiteral("Deleted 1 sphere (line 2)")},
            {Step::Move,
             {1, 3},
             {10, -5, 3},
             {},
             {{"Asteroid,0,0,0,", "Asteroid,10,-5,3,"},
              {"DustCloud,-3000,2500,200,", "DustCloud,-2990,2495,203,"}},
             QStringLiteral("Moved 2 spheres")},
            {Step::Add, {}, {}, ball, {}, QStringLiteral("Added 2 spheres")},
            {Step::Delete, {5, 9}, {}, {}, {}, QStringLiteral("Deleted 2 spheres (lines 5, 9)")},
            {Step::Undo, {}, {}, {}, {}, QStringLiteral("Undid: Deleted 2 spheres")},
            {Step::Undo, {}, {}, {}, {}, QStringLiteral("Undid: Add 2 spheres")},
            {Step::Redo, {}, {}, {}, {}, QStringLiteral("Redid: Add 2 spheres")},
            {Step::Undo, {}, {}, {}, {}, QStringLiteral("Undid: Add 2 spheres")},
            {Step::Undo, {}, {}, {}, {}, QStringLiteral("Undid: Moved 2 spheres")},
            {Step::Undo, {}, {}, {}, {}, QStringLiteral("Undid: Deleted 1 sphere")},
            {Step::Undo, {}, {}, {}, {}, QStringLiteral("Undid: Add 3 spheres")},
            {Step::Redo, {}, {}, {}, {}, QStringLiteral("Redid: Add 3 spheres")},
            {Step::Redo, {}, {}, {}, {}, QStringLiteral("Redid: Deleted 1 sphere")},
            {Step::Redo, {}, {}, {}, {}, QStringLiteral("Redid: Moved 2 spheres")},
        };
        m_file = path(QStringLiteral("steps.res"));
        QVERIFY(writeFile(m_file, fixture));
        QVERIFY(openShown(m_file));
        // The contents the steps made, the last one shown; undone steps stay until another edit.
        QList<QByteArray> made{fixture};
        qsizetype at = 0;
        for (const Step& step : steps) {
            const QByteArray before = made[at];
            QByteArray expected;
            switch (step.kind) {
            case Step::Delete:
                expected = withoutLines(before, step.lines);
                break;
            case Step::Move:
                expected = before;
                for (const auto& [from, to] : step.was) {
                    QCOMPARE(expected.count(from), 1);
                    expected.replace(from, to);
                }
                break;
            case Step::Add:
                expected = appendedByTheCommandLine(before, step.command);
                QVERIFY(expected.size() > before.size());
                break;
            case Step::Undo:
                expected = made[at - 1];
                break;
            case Step::Redo:
                expected = made[at + 1];
                break;
            }
            QVERIFY2(make(step), qPrintable(step.said));
            QCOMPARE(readFile(m_file), expected);
            QVERIFY2(status().startsWith(step.said), qPrintable(status()));
            if (step.kind == Step::Undo) {
                --at;
            } else if (step.kind == Step::Redo) {
                ++at;
            } else {
                made.resize(++at);
                made << expected;
            }
        }
    }
};

QTEST_MAIN(MapDocumentTest)
#include "tst_map_document.moc"
