#include "map_window_fixture.h"
#include "talvane/content_hash.h"
#include "talvane/file_change.h"
#include "talvane/findings_view.h"
#include "talvane/map_data.h"
#include "talvane/map_editor.h"
#include "talvane/map_view.h"
#include "talvane/map_window.h"
#include "talvane/view_state.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

using namespace talvane;

namespace {

// Spheres and what lies between them: an overlapping pair (line 2 overlaps 1), another record
// (3), a line that does not read (5), an LF line end (6) and a repeat of line 4 (7).
const QByteArray l1 = "Resources     Asteroid,0,0,0,Sphere,belt.dist,20,1500,3000,0,0,0,?\r\n";
const QByteArray l2 = "Resources     Asteroid,1000,0,0,Sphere,belt.dist,20,1500,3000,0,0,0,?\r\n";
const QByteArray l3 = "[Belt]\r\n";
const QByteArray l4 =
    "Resources     Asteroid,-20000,5000,0,Sphere,belt.dist,20,1500,3000,0,0,0,?\r\n";
const QByteArray l5 = "Resources     Asteroid,1,2\r\n";
const QByteArray l6 =
    "Resources     DustCloud,20000,-5000,100,Sphere,dust.dist,5,800,1600,0,0,0,?\n";
const QByteArray fixture = l1 + l2 + l3 + l4 + l5 + l6 + l4;

using testing::readFile;
using testing::writeFile;

QAction* actionIn(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->text().remove(QLatin1Char('&')) == text) {
            return action;
        }
    }
    return nullptr;
}

QMenu* menuOf(QMainWindow& window, const QString& title) {
    for (QAction* action : window.menuBar()->actions()) {
        if (action->menu() && action->text().remove(QLatin1Char('&')) == title) {
            return action->menu();
        }
    }
    return nullptr;
}

} // namespace

class MapEditingTest : public QObject, public testing::MapWindowFixture {
    Q_OBJECT

    QString m_file;

    // A fresh window on a fresh copy of the fixture, the whole map shown.
    [[nodiscard]] bool openShown(const QByteArray& content = fixture) {
        m_file = path(QStringLiteral("map.res"));
        QFile::remove(m_file);
        return writeFile(m_file, content) && MapWindowFixture::openShown(m_file);
    }

    void key(int key, Qt::KeyboardModifiers modifiers = {}) {
        // As a user clicks the window again after a dialog or a message took the keys.
        if (QApplication::activeWindow() != m_window.get()) {
            m_window->activateWindow();
            QTest::qWait(0);
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == m_window.get(), 5000);
        }
        QTest::keyClick(m_window.get(), static_cast<Qt::Key>(key), modifiers);
    }

    std::vector<std::uint32_t> chosenLines() const {
        std::vector<std::uint32_t> lines;
        for (const std::size_t sphere : m_window->viewState().chosen()) {
            lines.push_back(m_window->map()->spheres[sphere].line);
        }
        return lines;
    }

    QPoint onScreen(MapView* view, std::uint64_t line) const {
        const MapData& map = *m_window->map();
        const MapSphere& s = map.spheres[*map.sphereOfLine(line)];
        const bool top = view->plane() == SphereGrid::Plane::XY;
        return view->transform().toScreen(s.x, top ? s.y : s.z).toPoint();
    }

private slots:
    void initTestCase() { QVERIFY(setUpFolder()); }

    void cleanup() { m_window.reset(); }

    // Every edit can be reached from the Edit menu and by its keys.
    void theActionsAreNamedWithKeys() {
        QVERIFY(openShown());
        QMenu* edit = menuOf(*m_window, QStringLiteral("Edit"));
        QMenu* view = menuOf(*m_window, QStringLiteral("View"));
        QVERIFY(edit && view);
        const std::pair<QString, QKeySequence> named[] = {
            {QStringLiteral("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z)},
            {QStringLiteral("Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
            {QStringLiteral("Delete"), QKeySequence(Qt::Key_Delete)},
            {QStringLiteral("Select Overlapping"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
            {QStringLiteral("Select All"), QKeySequence(Qt::CTRL | Qt::Key_A)},
            {QStringLiteral("Move Selected…"), QKeySequence(Qt::CTRL | Qt::Key_M)},
        };
        for (const auto& [text, keys] : named) {
            QAction* action = actionIn(edit, text);
            QVERIFY2(action, qPrintable(text));
            QVERIFY2(action->shortcuts().contains(keys), qPrintable(text));
        }
        QVERIFY(actionIn(view, QStringLiteral("Select Overlapping")));
    }

    // Select Overlapping takes the later sphere of each pair (2 of 1, 7 of 4); Delete removes
    // exactly their lines; undo and redo give the bytes back, each on disk when it is said.
    void deleteTheOverlappingThenUndoAndRedo() {
        QVERIFY(openShown());
        key(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(chosenLines(), (std::vector<std::uint32_t>{2, 7}));
        const QByteArray deleted = l1 + l3 + l4 + l5 + l6;
        QVERIFY(shownAfter([&] { key(Qt::Key_Delete); }));
        QCOMPARE(readFile(m_file), deleted);
        QCOMPARE(status(), QStringLiteral("Deleted 2 spheres (lines 2, 7)"));
        QCOMPARE(m_window->map()->spheres.size(), std::size_t{3});
        QVERIFY(m_window->viewState().chosen().empty());
        QVERIFY(!m_window->windowTitle().contains(QLatin1Char('*')));

        QVERIFY(shownAfter([&] { key(Qt::Key_Z, Qt::ControlModifier); }));
        QCOMPARE(readFile(m_file), fixture);
        QVERIFY2(status().startsWith(QStringLiteral("Undid: Deleted 2 spheres")),
                 qPrintable(status()));
        QVERIFY(shownAfter([&] { key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }));
        QCOMPARE(readFile(m_file), deleted);
        QVERIFY(shownAfter([&] { key(Qt::Key_Z, Qt::ControlModifier); }));
        QCOMPARE(readFile(m_file), fixture);
        QVERIFY(!m_window->editor()->undoAction()->isEnabled());
    }

    // What the status bar says of a choice and a delete agrees with its count, and the lines
    // named are listed in plain digits: "1,255" in a list would read as two numbers.
    void theStatusBarSaysTheLinesAsAList_data() {
        QTest::addColumn<QList<int>>("repeats");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("deleted");
        QTest::newRow("one") << QList<int>{913}
                             << "Selected 1 sphere that overlaps or repeats an earlier one"
                             << "Deleted 1 sphere (line 913)";
        QTest::newRow("three past a thousand")
            << QList<int>{913, 1255, 1311}
            << "Selected 3 spheres that overlap or repeat an earlier one"
            << "Deleted 3 spheres (lines 913, 1255, 1311)";
    }
    void theStatusBarSaysTheLinesAsAList() {
        QFETCH(QList<int>, repeats);
        QFETCH(QString, selected);
        QFETCH(QString, deleted);
        QByteArray map;
        for (int line = 1; line <= 1311; ++line) {
            // Apart from each other, but for the lines that repeat an earlier one.
            const int at =
                repeats.contains(line) ? static_cast<int>(repeats.indexOf(line)) + 1 : line;
            map += "Resources     Asteroid," + QByteArray::number(at * 10000) +
                   ",0,0,Sphere,belt.dist,20,1500,3000,0,0,0,?\r\n";
        }
        QVERIFY(openShown(map));
        key(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(status(), selected);
        QVERIFY(shownAfter([&] { key(Qt::Key_Delete); }));
        QCOMPARE(status(), deleted);
    }

    // Rows of the findings list choose their spheres: a click one alone, Ctrl or Shift adds.
    void chooseFromTheFindingsList() {
        QVERIFY(openShown());
        auto* list = m_window->findChild<FindingsView*>(QStringLiteral("findings"));
        QVERIFY(list);
        const auto rowOfLine = [&](std::uint64_t line) {
            for (int row = 0; row < list->model()->rowCount(); ++row) {
                if (list->model()->index(row, 0).data().toULongLong() == line) {
                    return row;
                }
            }
            return -1;
        };
        const auto clickRow = [&](std::uint64_t line, Qt::KeyboardModifiers modifiers) {
            const int row = rowOfLine(line);
            QVERIFY2(row >= 0, "no finding of the line");
            const QModelIndex index = list->model()->index(row, 0);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                              list->visualRect(index).center());
        };
        clickRow(2, {});
        QCOMPARE(chosenLines(), (std::vector<std::uint32_t>{2}));
        clickRow(7, Qt::ControlModifier);
        QCOMPARE(chosenLines(), (std::vector<std::uint32_t>{2, 7}));
        QVERIFY(shownAfter([&] { key(Qt::Key_Delete); }));
        QCOMPARE(readFile(m_file), l1 + l3 + l4 + l5 + l6);
    }

    // Chosen by a click and a Shift-click, moved by a typed offset: only their coordinate fields
    // change, and they stay chosen.
    void moveByATypedOffset() {
        QVERIFY(openShown());
        MapView* top = m_window->topView();
        QTest::mouseClick(top, Qt::LeftButton, {}, onScreen(top, 6));
        QTest::mouseClick(top, Qt::LeftButton, Qt::ShiftModifier, onScreen(top, 1));
        QCOMPARE(chosenLines(), (std::vector<std::uint32_t>{1, 6}));
        key(Qt::Key_M, Qt::ControlModifier);
        auto* dialog = m_window->findChild<QDialog*>(QStringLiteral("moveDialog"));
        QVERIFY(dialog && dialog->isVisible());
        const std::pair<const char*, double> fields[] = {
            {"offsetX", 10}, {"offsetY", -250}, {"offsetZ", 7}};
        for (const auto& [name, value] : fields) {
            auto* field = dialog->findChild<QDoubleSpinBox*>(QString::fromLatin1(name));
            QVERIFY(field);
            QVERIFY(!field->accessibleName().isEmpty());
            field->setValue(value);
        }
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        QVERIFY(shownAfter([&] { buttons->button(QDialogButtonBox::Ok)->click(); }));
        QByteArray moved = fixture;
        moved.replace("Asteroid,0,0,0,", "Asteroid,10,-250,7,");
        moved.replace("DustCloud,20000,-5000,100,", "DustCloud,20010,-5250,107,");
        QCOMPARE(readFile(m_file), moved);
        QCOMPARE(status(), QStringLiteral("Moved 2 spheres by X 10, Y -250, Z 7 (lines 1, 6)"));
        QCOMPARE(chosenLines(), (std::vector<std::uint32_t>{1, 6}));
        QVERIFY(shownAfter([&] { key(Qt::Key_Z, Qt::ControlModifier); }));
        QCOMPARE(readFile(m_file), fixture);
    }

    // Past 2^53 an offset of a unit changes no coordinate: the window says nothing moved and
    // keeps no step to undo; past the largest number a move is refused. The file stays whole.
    void movesThatCannotBeMadeAreSaidSo() {
        const QByteArray far = "Resources     Asteroid,1e+17,-1e+300,1.7976931348623157e+308,"
                               "Sphere,belt.dist,20,1500,3000,0,0,0,?\r\n";
        QVERIFY(openShown(far));
        MapEditor& editor = *m_window->editor();
        editor.selectAll();
        QSignalSpy refused(&editor, &MapEditor::refused);
        QVERIFY(!editor.moveChosen({1, 1, 0}));
        QCOMPARE(refused.size(), 1);
        QVERIFY2(status().startsWith(QStringLiteral("Nothing moved")), qPrintable(status()));
        QCOMPARE(editor.undoStack().count(), 0);
        QVERIFY(!editor.moveChosen({0, 0, 1e300}));
        QCOMPARE(refused.size(), 2);
        QVERIFY2(refused.last().first().toString().contains(QStringLiteral("largest number")),
                 qPrintable(refused.last().first().toString()));
        QCOMPARE(editor.undoStack().count(), 0);
        QCOMPARE(readFile(m_file), far);
    }

    // Near 2^53 a move the numbers cannot make exactly (one sphere would stay, its neighbour
    // move onto it) is refused and said, never reported as made.
    void aMoveTheNumbersCannotMakeIsNotSaidAsMade() {
        const QByteArray near = "Resources     Asteroid,9007199254740991,0,0,Sphere,belt.dist,20,"
                                "1500,3000,0,0,0,?\r\n"
                                "Resources     Asteroid,9007199254740992,0,0,Sphere,belt.dist,20,"
                                "1500,3000,0,0,0,?\r\n";
        QVERIFY(openShown(near));
        MapEditor& editor = *m_window->editor();
        editor.selectAll();
        QSignalSpy refused(&editor, &MapEditor::refused);
        QSignalSpy edited(&editor, &MapEditor::edited);
        QVERIFY(!editor.moveChosen({1, 0, 0}));
        QCOMPARE(edited.size(), 0);
        QCOMPARE(refused.size(), 1);
        QVERIFY2(refused.last().first().toString().contains(QStringLiteral("no sphere was moved")),
                 qPrintable(refused.last().first().toString()));
        QVERIFY2(!status().startsWith(QStringLiteral("Moved")), qPrintable(status()));
        QCOMPARE(editor.undoStack().count(), 0);
        QCOMPARE(readFile(m_file), near);
    }

    // A band with Shift in the top view chooses what it holds; dragging a chosen sphere in the
    // side view moves them all in X and Z, by whole units.
    void chooseByABandAndMoveByDragging() {
        QVERIFY(openShown());
        MapView* top = m_window->topView();
        const QPoint a = onScreen(top, 1), b = onScreen(top, 2);
        const QPoint from(a.x() - 6, a.y() - 6), to(b.x() + 6, b.y() + 6);
        QTest::mousePress(top, Qt::LeftButton, Qt::ShiftModifier, from);
        QTest::mouseMove(top, (from + to) / 2);
        QTest::mouseMove(top, to);
        QTest::mouseRelease(top, Qt::LeftButton, Qt::ShiftModifier, to);
        QCOMPARE(chosenLines(), (std::vector<std::uint32_t>{1, 2}));

        MapView* side = m_window->sideView();
        const QPoint start = onScreen(side, 1);
        const QPoint end = start + QPoint(40, -30);
        const ViewTransform t = side->transform();
        const double dx = std::round(40 / t.scaleA), dz = std::round(30 / t.scaleB);
        QVERIFY(dx != 0 && dz != 0);
        QVERIFY(shownAfter([&] {
            QTest::mousePress(side, Qt::LeftButton, {}, start);
            QTest::mouseMove(side, start + QPoint(20, -15));
            QTest::mouseMove(side, end);
            QTest::mouseRelease(side, Qt::LeftButton, {}, end);
        }));
        const auto text = [](double n) { return QByteArray::number(static_cast<qlonglong>(n)); };
        QByteArray moved = fixture;
        moved.replace("Asteroid,0,0,0,", "Asteroid," + text(dx) + ",0," + text(dz) + ",");
        moved.replace("Asteroid,1000,0,0,", "Asteroid," + text(1000 + dx) + ",0," + text(dz) + ",");
        QCOMPARE(readFile(m_file), moved);
    }

    // Another program writes after the window read the file: the edit and an undo are refused,
    // what it wrote stays, and the window reads the file again.
    void anOutsideChangeIsNeverOverwritten() {
        QVERIFY(openShown());
        key(Qt::Key_A, Qt::ControlModifier);
        const QByteArray outside = fixture + l2;
        QVERIFY(writeFile(m_file, outside)); // before the watcher has seen it
        QSignalSpy problems(m_window.get(), &MapWindow::problemShown);
        QVERIFY(shownAfter([&] { key(Qt::Key_Delete); }));
        QCOMPARE(problems.count(), 1);
        QVERIFY2(
            problems.at(0).at(0).toString().contains(QStringLiteral("changed since it was read")),
            qPrintable(problems.at(0).at(0).toString()));
        QCOMPARE(readFile(m_file), outside);
        QCOMPARE(m_window->map()->spheres.size(), std::size_t{6});

        // An edit, then another program, then an undo.
        m_window->viewState().select(0);
        QVERIFY(shownAfter([&] { key(Qt::Key_Delete); }));
        const QByteArray edited = readFile(m_file);
        QCOMPARE(edited, outside.mid(l1.size()));
        const QByteArray again = edited + l1;
        QVERIFY(writeFile(m_file, again));
        QVERIFY(shownAfter([&] { key(Qt::Key_Z, Qt::ControlModifier); }));
        QCOMPARE(problems.count(), 2);
        QCOMPARE(readFile(m_file), again);
    }

    void theChoiceFollowsTheSpheresNotTheirLineNumbers_data() {
        QTest::addColumn<QString>("change");  // what another program does to the map
        QTest::addColumn<int>("chosenAfter"); // the chosen sphere's line then; 0: none chosen
        QTest::newRow("the first line deleted") << "delete 1" << 200;
        QTest::newRow("a comment put first") << "comment first" << 202;
        QTest::newRow("lines added at the end") << "append" << 201;
        QTest::newRow("the chosen line rewritten") << "rewrite 201" << 0;
        QTest::newRow("the chosen line deleted") << "delete 201" << 0;
        QTest::newRow("its bytes there twice then") << "delete 1, repeat 201" << 0;
    }

    // Another program changes the map (as sed -i does, renaming a new file over it) after a
    // sphere was chosen: read again, the choice stays on that sphere, found by its bytes, or is
    // cleared; an edit never falls on the sphere that now has its old line number.
    void theChoiceFollowsTheSpheresNotTheirLineNumbers() {
        QFETCH(QString, change);
        QFETCH(int, chosenAfter);
        QList<QByteArray> lines;
        for (int i = 1; i <= 210; ++i) {
            lines << "Resources     Asteroid," + QByteArray::number(i * 1000) +
                         ",0,0,Sphere,belt.dist,20,1500,3000,0,0,0,?\r\n";
        }
        QVERIFY(openShown(lines.join()));
        m_window->viewState().select(*m_window->map()->sphereOfLine(201));
        const QByteArray chosen = lines[200];
        if (change.startsWith(QStringLiteral("delete 1"))) {
            lines.removeFirst();
        } else if (change == QStringLiteral("comment first")) {
            lines.prepend("; moved down a line\r\n");
        } else if (change == QStringLiteral("append")) {
            lines << lines[0] << "[Belt]\r\n";
        } else if (change == QStringLiteral("rewrite 201")) {
            lines[200].replace("201000,0,0", "201000,0,5");
        } else if (change == QStringLiteral("delete 201")) {
            lines.removeAt(200);
        }
        if (change.endsWith(QStringLiteral("repeat 201"))) {
            lines << chosen;
        }
        const QByteArray outside = lines.join();
        const QString written = m_dir.filePath(QStringLiteral("sed-output"));
        QVERIFY(writeFile(written, outside));
        QVERIFY(shownAfter([&] {
            QCOMPARE(::rename(QFile::encodeName(written).constData(),
                              QFile::encodeName(m_file).constData()),
                     0);
        }));
        QCOMPARE(readFile(m_file), outside);
        const std::vector<std::uint32_t> none;
        QCOMPARE(chosenLines(),
                 chosenAfter == 0 ? none : std::vector<std::uint32_t>{std::uint32_t(chosenAfter)});
        if (chosenAfter == 0) {
            QVERIFY(!m_window->editor()->deleteChosen());
            QCOMPARE(readFile(m_file), outside);
            return;
        }
        QVERIFY(shownAfter([&] { key(Qt::Key_Delete); }));
        QCOMPARE(status(), QStringLiteral("Deleted 1 sphere (line %1)").arg(chosenAfter));
        QByteArray expected = outside;
        expected.remove(expected.indexOf(chosen), chosen.size());
        QCOMPARE(readFile(m_file), expected);
        QVERIFY(!readFile(m_file).contains(chosen) || change == QStringLiteral("append"));
    }

    // The watcher reads the file again after a touch that changed nothing: undo still restores
    // the bytes, the content being the same.
    void undoAfterTheWatcherReadTheFileAgain() {
        QVERIFY(openShown());
        m_window->viewState().select(1);
        QVERIFY(shownAfter([&] { key(Qt::Key_Delete); }));
        QVERIFY(shownAfter([&] {
            const timespec later[2] = {{0, UTIME_OMIT}, {2'000'000'000, 0}};
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(m_file).constData(), later, 0), 0);
        }));
        QVERIFY(shownAfter([&] { key(Qt::Key_Z, Qt::ControlModifier); }));
        QCOMPARE(readFile(m_file), fixture);
    }

    // The watcher sees the window's own write after it was read again: it is not read a second
    // time, and the status bar still says what was done.
    void theWindowsOwnWriteIsNotTakenForAnotherProgramsChange() {
        QVERIFY(openShown());
        m_window->viewState().select(0);
        QVERIFY(shownAfter([&] { key(Qt::Key_Delete); }));
        QSignalSpy shown(m_window.get(), &MapWindow::mapShown);
        QSignalSpy seen(m_window.get(), &MapWindow::ownWriteSeen);
        QVERIFY(seen.wait(10000));
        QVERIFY(!m_window->isLoading());
        QCOMPARE(shown.count(), 0);
        QCOMPARE(status(), QStringLiteral("Deleted 1 sphere (line 1)"));
    }

    // A hundred moves, undone one by one to the first bytes.
    void aHundredStepsBack() {
        QVERIFY(openShown());
        m_window->viewState().select(0);
        for (int step = 0; step < 100; ++step) {
            QVERIFY(shownAfter([&] { QVERIFY(m_window->editor()->moveChosen({1, 0, 0})); }));
        }
        QVERIFY(readFile(m_file).startsWith("Resources     Asteroid,100,0,0,"));
        for (int step = 0; step < 100; ++step) {
            QVERIFY(shownAfter([&] { QVERIFY(m_window->editor()->undo()); }));
        }
        QCOMPARE(readFile(m_file), fixture);
    }

    // The changes kept are those of the file shown: another file starts with none, and the
    // first file's are not made to it.
    void anotherFileStartsWithNothingToUndo() {
        QVERIFY(openShown());
        m_window->viewState().select(0);
        QVERIFY(shownAfter([&] { key(Qt::Key_Delete); }));
        QVERIFY(m_window->editor()->undoAction()->isEnabled());
        const QString other = m_dir.filePath(QStringLiteral("other.res"));
        QVERIFY(writeFile(other, fixture));
        QVERIFY(shownAfter([&] { m_window->openFile(other); }));
        QVERIFY(!m_window->editor()->undoAction()->isEnabled());
        QVERIFY(!m_window->editor()->undo());
        QCOMPARE(readFile(other), fixture);
    }

    // A staged copy that a killed run left beside the map (hundreds of megabytes, maybe) is
    // said in the window, not only on standard error: once, with the edit that came upon it.
    void aLeftoverPartialFileIsSaid() {
        QVERIFY(openShown());
        const QString partial = m_dir.filePath(QStringLiteral(".map.res.talvane-partial-Ab12Cd"));
        QVERIFY(writeFile(partial, l1 + l2));
        QSignalSpy problems(m_window.get(), &MapWindow::problemShown);
        m_window->viewState().select(0);
        QVERIFY(shownAfter([&] { key(Qt::Key_Delete); }));
        QCOMPARE(status(), QStringLiteral("Deleted 1 sphere (line 1)"));
        QCOMPARE(problems.count(), 1);
        const QString said = problems.at(0).at(0).toString();
        QVERIFY2(said.contains(partial) && said.contains(QStringLiteral("may be removed")),
                 qPrintable(said));
        m_window->viewState().select(0);
        QVERIFY(shownAfter([&] { key(Qt::Key_Delete); }));
        QCOMPARE(problems.count(), 1);
        QVERIFY(QFile::remove(partial));
    }

    // An addition written by another part of the window is recorded and undone like the rest.
    void anAppliedAdditionIsUndone() {
        QVERIFY(openShown());
        MapEditor& editor = *m_window->editor();
        const FileVersion before = *editor.version();
        const FileChange added = FileChange::appending(before.size, (l6 + l6).toStdString());
        const EditOutcome outcome =
            applyChange(QFile::encodeName(m_file).toStdString(), before, added);
        QVERIFY(outcome.done());
        editor.pushApplied(added, outcome.before, outcome.after,
                           QStringLiteral("Added 2 spheres (lines 8, 9)"));
        QVERIFY(shownAfter([&] { m_window->reloadOwnWrite(); }));
        QCOMPARE(m_window->map()->spheres.size(), std::size_t{7});
        QVERIFY(shownAfter([&] { key(Qt::Key_Z, Qt::ControlModifier); }));
        QCOMPARE(readFile(m_file), fixture);
        QVERIFY(shownAfter([&] { key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }));
        QCOMPARE(readFile(m_file), fixture + l6 + l6);
    }
};

QTEST_MAIN(MapEditingTest)
#include "tst_map_editing.moc"
