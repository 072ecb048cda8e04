/*
 * Drives the map window with real files, key presses, mouse events and drops, and checks the map,
 * findings, details and status it answers with. A test writes its files into the fixture's folder
 * and mostly opens them through openShown(), which leaves the window in m_window; cleanup()
 * destroys it after the test. Reading is asynchronous, so a test makes its signal spy first, then
 * acts, and waits for mapShown or problemShown before it looks at the window. What the findings
 * should say is taken from checkResourceFile() itself, so the window is held to the checker's own
 * words. The helpers at the top use POSIX pipes, locks and file limits to bring about conditions
 * that ordinary files do not give.
 */
#include "map_window_fixture.h"
#include "talvane/findings_accessible.h"
#include "talvane/findings_model.h"
#include "talvane/findings_view.h"
#include "talvane/local_path.h"
#include "talvane/map_data.h"
#include "talvane/map_view.h"
#include "talvane/map_window.h"
#include "talvane/resource_check.h"
#include "talvane/version.h"
#include "talvane/view_state.h"

#include <QAccessible>
#include <QAction>
#include <QDockWidget>
#include <QDropEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <QXmlStreamReader>
#include <QtTest>
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace talvane;

namespace {

// A small map with something of each kind to find: an overlapping pair (lines 2 and 3), a line
// with too few fields (5), a line of another record (6), a repeat (7 of 4), a twice-the-radius
// mismatch (8) and an LF line end (9).
const QByteArray fixture =
    "Resources     Asteroid,0,0,0,Sphere,belt.dist,20,1500,3000,0,0,0,?\r\n"
    "Resources     Asteroid,10000,0,0,Sphere,belt.dist,20,1500,3000,0,0,0,?\r\n"
    "Resources     DustCloud,11000,500,200,Sphere,dust.dist,5,800,1600,0,0,2048,3\r\n"
    "Resources     Asteroid,-8000,6000,-300,Sphere,belt.dist,20,1500,3000,0,0,0,?\r\n"
    "Resources     Asteroid,1,2\r\n"
    "[Belt]\r\n"
    "Resources     Asteroid,-8000,6000,-300,Sphere,belt.dist,20,1500,3000,0,0,0,?\r\n"
    "Resources     Asteroid,5000,-7000,400,Sphere,belt.dist,20,1500,3001,0,0,0,?\r\n"
    "Resources     DustCloud,-3000,-3000,0,Sphere,dust.dist,5,800,1600,0,0,0,?\n";
// One line that reads, put well away from the fixture's spheres. Added to the fixture it makes its
// 7 spheres 8, and added twice 9, so a test can tell from the count alone which content has been
// read.
const QByteArray oneMore =
    "Resources     Asteroid,-20000,-20000,900,Sphere,belt.dist,20,1500,3000,0,0,0,?\r\n";

struct CheckLine {
    std::uint64_t line;
    QString level;
    QString text;
};

// What talvane-resgen-cli check says of the text, line by line.
std::vector<CheckLine> checkFindings(const QByteArray& text) {
    // The name "F" passed to the checker is the prefix the pattern below looks for; the two have
    // to change together.
    std::istringstream in(text.toStdString());
    std::ostringstream out;
    checkResourceFile(in, "F", out);
    std::vector<CheckLine> lines;
    std::istringstream said(out.str());
    std::string line;
    // The number is optional, so both "F:5: error: ..." and "F: note: ..." match. In the second
    // the first group is empty, and toULongLong() makes it 0.
    const QRegularExpression form(QStringLiteral("^F:(\\d*):? ?(error|warning|note): (.*)$"));
    while (std::getline(said, line)) {
        const auto match = form.match(QString::fromStdString(line));
        // Output of another form is passed over rather than failing here; a test sees a finding
        // lost this way as a difference in the number of rows.
        if (match.hasMatch()) {
            lines.push_back(
                {match.captured(1).toULongLong(), match.captured(2), match.captured(3)});
        }
    }
    return lines;
}

// Line n of the fixture, without its line end.
QString fixtureLine(std::uint64_t n) {
    return QString::fromUtf8(fixture.split('\n').at(static_cast<qsizetype>(n - 1)))
        .remove(QLatin1Char('\r'));
}

using testing::readFile;
using testing::writeFile;

// Puts a named pipe at the path, readable and writable by its owner only. What was there is
// removed first, as mkfifo() fails on a name that exists; a removal that finds nothing does no
// harm.
bool makeFifo(const QString& path) {
    QFile::remove(path);
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// True while something has the pipe open for reading: opening it to write then succeeds.
bool pipeHasReader(const QString& path) {
    // O_NONBLOCK is what makes this a question: a plain open for writing would wait until a reader
    // came, while this one fails at once when there is none.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
    }
    // The descriptor is closed by now; only whether the open succeeded is told.
    return fd >= 0;
}

// Files of the safe writer's left in a folder.
QStringList leftovers(const QString& folder) {
    // The names looked for begin with a dot, which entryList() leaves out unless Hidden is asked
    // for. System adds entries that are not regular files, such as pipes and broken links.
    return QDir(folder).entryList({QStringLiteral(".*talvane-*")},
                                  QDir::Files | QDir::Hidden | QDir::System);
}

// Holds the size a file of this process may grow to, as `ulimit -f` does, and makes going past
// it a write error rather than the end of the process; as a full disk would, for a test.
class FileSizeLimit {
public:
    // The limit in force is read first, both to be put back later and to serve as the base of the
    // new one.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        // By default SIGXFSZ ends the process. Ignored, it lets the write fail with EFBIG, which
        // the code under test can report.
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_before;
        // Only the soft limit is lowered. The hard one stays as it was, so the destructor may
        // raise the soft limit again without privileges.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit goes back before the signal does. The other way round there would be a moment in
    // which a write past the limit ended the process.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }
    // The limit and the signal belong to the whole process, and a copy would put them back a
    // second time, perhaps while the first object still relies on them.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    // The soft and hard limits from before, put back unchanged.
    rlimit m_before{};
    // The handler std::signal() gave back, which may be other than the default.
    void (*m_signal)(int) = SIG_DFL;
};

} // namespace

// Qt Test runs the private slots as tests, once for each row where a slot of the same name ending
// in _data supplies rows. QObject has to stay the first base, as moc requires. A failed QVERIFY or
// QCOMPARE returns from the function it stands in, so whatever must be undone belongs in a scope
// guard, in cleanup() or ahead of the checks.
class MapWindowTest : public QObject, public testing::MapWindowFixture {
    Q_OBJECT

private:
    // Writes the fixture anew at the same path on each call, so edits, deletions and pipes of an
    // earlier test do not carry over. Calling it while a window watches belt.res counts as a
    // change to that file.
    QString fixtureFile() {
        const QString file = path(QStringLiteral("belt.res"));
        QFile::remove(file); // a test may have left a pipe in its place
        writeFile(file, fixture);
        return file;
    }

private slots:
    // Runs once before the tests. If the folder cannot be set up, Qt Test runs none of them.
    void initTestCase() { QVERIFY(setUpFolder()); }

    // Runs after each test and each data row, failed ones too. With the window gone, nothing of an
    // earlier test is left to react to the files the next one writes.
    void cleanup() { m_window.reset(); }

    // 2,048 spheres each overlapping every other: more pairs than are counted. Every sphere is
    // marked all the same, and the counts say "at least" as check does.
    void aThrongPastTheCountIsMarkedWhole() {
        // The centres lie one unit apart from 0 to 2047 along X, and two radii make 3000, so even
        // the outermost two overlap. That gives 2048 * 2047 / 2 = 2,096,128 pairs.
        std::string text;
        for (int x = 0; x < 2048; ++x) {
            text += "Resources     Asteroid," + std::to_string(x) +
                    ",0,0,Sphere,belt.dist,20,1500,3000,0,0,0,?\r\n";
        }
        const QString file = path(QStringLiteral("throng.res"));
        QVERIFY(writeFile(file, QByteArray::fromStdString(text)));
        QVERIFY(openShown(file));
        MapWindow& window = *m_window;
        const auto& spheres = window.map()->spheres;
        QCOMPARE(spheres.size(), std::size_t{2048});
        // The marks and the number of overlapping spheres must be exact although the pairs are not
        // all counted; only the warnings in the label may be a lower bound.
        QVERIFY(std::all_of(spheres.begin(), spheres.end(),
                            [](const talvane::MapSphere& s) { return s.overlaps; }));
        QCOMPARE(window.map()->summary.overlappingSpheres, std::uint64_t{2048});
        const QString counts = window.findChild<QLabel*>(QStringLiteral("counts"))->text();
        // The comma in the pattern lets through a number with its thousands separated, and the end
        // anchor makes the warnings the last thing the label says.
        QVERIFY2(QRegularExpression(QStringLiteral("0 errors, at least [\\d,]+ warnings$"))
                     .match(counts)
                     .hasMatch(),
                 qPrintable(counts));
    }

    // Holds the whole first display against the fixture: title, counts, the findings row by row
    // and the overlap marks.
    void openingShowsTitleCountsAndCheckFindings() {
        QVERIFY(openShown(fixtureFile()));
        MapWindow& window = *m_window;
        QCOMPARE(window.windowTitle(), QStringLiteral("belt.res — Talvane Map View"));
        // Seven spheres read; line 5 does not, line 7 repeats line 4 but is drawn all the same.
        QCOMPARE(window.map()->spheres.size(), std::size_t{7});
        const QString counts = window.findChild<QLabel*>(QStringLiteral("counts"))->text();
        QVERIFY2(counts.contains(QStringLiteral("8 resource lines")), qPrintable(counts));
        QVERIFY2(counts.contains(QStringLiteral("7 drawn")), qPrintable(counts));
        QVERIFY2(counts.contains(QStringLiteral("6 asteroids, 2 dust clouds")), qPrintable(counts));
        QVERIFY2(counts.contains(QStringLiteral("1 error, 4 warnings")), qPrintable(counts));

        // Every finding of check, in check's order and words.
        const auto* table = window.findChild<FindingsView*>(QStringLiteral("findings"));
        const QAbstractItemModel* model = table->model();
        // The same bytes go through the checker directly, so a change in its wording needs no
        // change here; the window only has to follow it.
        const std::vector<CheckLine> expected = checkFindings(fixture);
        // The sizes are compared before the rows, so the loop never indexes past the end of
        // expected.
        QCOMPARE(static_cast<std::size_t>(model->rowCount()), expected.size());
        for (int row = 0; row < model->rowCount(); ++row) {
            const auto cell = [&](int column) {
                return model->index(row, column).data().toString();
            };
            // The line is compared through its role as a plain number, as the text in the cell is
            // formatted for the reader's locale.
            QCOMPARE(model->index(row, 0).data(FindingsModel::lineRole).toULongLong(),
                     expected[row].line);
            QCOMPARE(cell(FindingsModel::LevelColumn), expected[row].level);
            QCOMPARE(cell(FindingsModel::TextColumn), expected[row].text);
        }
        // The overlapping pair is marked, the others not.
        for (const MapSphere& s : window.map()->spheres) {
            QCOMPARE(s.overlaps, s.line == 2 || s.line == 3);
        }
    }

    // A partnerLine of 0 stands for a finding that concerns one sphere alone; lines count from 1,
    // so 0 is free for it.
    void selectingAFindingSelectsAndCentresItsSphere_data() {
        QTest::addColumn<std::uint64_t>("line");
        QTest::addColumn<std::uint64_t>("partnerLine");
        QTest::newRow("overlap of line 3 with line 2") << std::uint64_t{3} << std::uint64_t{2};
        QTest::newRow("repeat of line 4") << std::uint64_t{7} << std::uint64_t{4};
        QTest::newRow("twice the radius") << std::uint64_t{8} << std::uint64_t{0};
    }
    // Selecting a row in the list has to carry through to the view state, the centre of both views
    // and the details. The test only touches the list and then reads the other three.
    void selectingAFindingSelectsAndCentresItsSphere() {
        QFETCH(std::uint64_t, line);
        QFETCH(std::uint64_t, partnerLine);
        QVERIFY(openShown(fixtureFile()));
        MapWindow& window = *m_window;
        auto* table = window.findChild<FindingsView*>(QStringLiteral("findings"));
        // Rows are found by their line, not by a fixed number, since the order is the checker's.
        // Still -1 after the loop, the finding is missing and the test stops before using it.
        int row = -1;
        for (int r = 0; r < table->model()->rowCount(); ++r) {
            if (table->model()->index(r, 0).data(FindingsModel::lineRole).toULongLong() == line) {
                row = r;
            }
        }
        QVERIFY(row >= 0);
        table->setFocus();
        table->selectRow(row);

        const MapData& map = *window.map();
        const auto selected = window.viewState().selected();
        QVERIFY(selected.has_value());
        QCOMPARE(map.spheres[*selected].line, line);
        const auto partner = window.viewState().partner();
        // Both directions are checked: a partner where one is expected, and none left over where
        // the finding names no other sphere.
        QCOMPARE(partner.has_value(), partnerLine != 0);
        if (partner) {
            QCOMPARE(map.spheres[*partner].line, partnerLine);
        }
        const MapSphere& s = map.spheres[*selected];
        const ViewTransform top = window.topView()->transform();
        QCOMPARE(top.centreA, s.x);
        QCOMPARE(top.centreB, s.y);
        QCOMPARE(window.sideView()->transform().centreB, s.z);
        const QString details =
            window.findChild<QPlainTextEdit*>(QStringLiteral("details"))->toPlainText();
        // The details quote the line as it stands in the file, not a text put together from the
        // values read.
        QVERIFY2(details.contains(fixtureLine(line)), qPrintable(details));
    }

    void aFindingOfALineThatDoesNotReadShowsTheLine() {
        QVERIFY(openShown(fixtureFile()));
        MapWindow& window = *m_window;
        auto* table = window.findChild<FindingsView*>(QStringLiteral("findings"));
        QCOMPARE(table->model()->index(0, 0).data(FindingsModel::lineRole).toULongLong(), 5ull);
        table->selectRow(0);
        QVERIFY(!window.viewState().selected());
        const QString details =
            window.findChild<QPlainTextEdit*>(QStringLiteral("details"))->toPlainText();
        QVERIFY2(details.contains(QStringLiteral("Resources     Asteroid,1,2")),
                 qPrintable(details));
    }

    // The findings list keeps nothing for a row: a row is placed by its number alone, so a
    // click, the keys and a scroll to a far row must land on the right one, whole.
    void findingsAreChosenByClicksAndKeysAnywhereInTheList() {
        QByteArray bad;
        for (int i = 1; i <= 5000; ++i) {
            // Each line is expected to give a finding of its own, which makes the list far longer
            // than its viewport, so End and a far row have to scroll.
            bad += "Resources" + QByteArray::number(i) + "\r\n";
        }
        const QString file = path(QStringLiteral("bad.res"));
        QVERIFY(writeFile(file, bad));
        QVERIFY(openShown(file));
        MapWindow& window = *m_window;
        auto* list = window.findChild<FindingsView*>(QStringLiteral("findings"));
        const QAbstractItemModel* model = list->model();
        const int rows = model->rowCount();
        QVERIFY(rows >= 5000);
        // The file line a row stands for, as a number free of locale formatting.
        const auto lineOf = [&](const QModelIndex& index) {
            return index.data(FindingsModel::lineRole).toULongLong();
        };
        // True if the row is current and exactly its cells are selected. One index for each
        // column, all of them in this row, rules out both a part of a row and leftovers from
        // another.
        const auto wholeRowChosen = [&](int row) {
            const QModelIndexList chosen = list->selectionModel()->selectedIndexes();
            return list->currentIndex().row() == row && chosen.size() == model->columnCount() &&
                   std::all_of(chosen.begin(), chosen.end(),
                               [row](const QModelIndex& i) { return i.row() == row; });
        };
        // The list gets its height from the layout some time after show(). The click below needs
        // row 1 to be in sight, so the test waits for room for more than three rows.
        QTRY_VERIFY(list->isVisible() && list->viewport()->height() > 3 * list->rowHeight());
        list->setFocus();

        const QModelIndex second = model->index(1, FindingsModel::TextColumn);
        // Row 1 rather than row 0 is clicked, as a click that is always taken for the first row
        // would otherwise pass. From there Down leads to row 2, End to the last and Home to the
        // first.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(second).center());
        QVERIFY(wholeRowChosen(1));
        QTest::keyClick(list, Qt::Key_Down);
        QVERIFY(wholeRowChosen(2));
        QTest::keyClick(list, Qt::Key_End);
        QVERIFY(wholeRowChosen(rows - 1));
        // End must scroll as well as select: the current cell has to lie wholly inside the
        // viewport.
        QVERIFY(list->viewport()->rect().contains(list->visualRect(list->currentIndex())));
        QTest::keyClick(list, Qt::Key_Home);
        QVERIFY(wholeRowChosen(0));

        // A far row brought into view is drawn where it is hit, under its column's header.
        const int far = rows * 3 / 4;
        // With 5,000 rows this is row 3750, out of sight from the top, where Home has just left
        // the list.
        list->selectRow(far);
        QVERIFY(wholeRowChosen(far));
        for (int column = 0; column < model->columnCount(); ++column) {
            const QRect cell = list->visualRect(model->index(far, column));
            QVERIFY(list->viewport()->rect().contains(cell));
            // Drawing and hit testing work out the position separately, so the centre of the drawn
            // cell is handed back to indexAt(). The left edge is compared with the header, which
            // ties the columns to their titles.
            QCOMPARE(list->indexAt(cell.center()), model->index(far, column));
            QCOMPARE(cell.left(), list->horizontalHeader()->sectionViewportPosition(column));
        }
        const QString details =
            window.findChild<QPlainTextEdit*>(QStringLiteral("details"))->toPlainText();
        // The number is formatted by the locale as the window formats it; a plain number would not
        // match where thousands are separated.
        QVERIFY2(details.contains(QStringLiteral("Line ") +
                                  QLocale().toString(lineOf(model->index(far, 0)))),
                 qPrintable(details));
    }

    // A screen reader reads the list as a table: its headers, then every row's line, severity
    // and words in cells, as check says them; the cell a key moves to is the focused one.
    void theFindingsListIsReadAsATable() {
        // Works on the interface Qt hands to assistive programs for the list, not on the widget,
        // and compares what it says with the checker's findings.
        QVERIFY(openShown(fixtureFile()));
        auto* list = m_window->findChild<FindingsView*>(QStringLiteral("findings"));
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list);
        QVERIFY(table);
        QCOMPARE(table->role(), QAccessible::Table);
        QCOMPARE(table->text(QAccessible::Name), QStringLiteral("Findings"));
        QAccessibleTableInterface* cells = table->tableInterface();
        QVERIFY(cells);
        const std::vector<CheckLine> expected = checkFindings(fixture);
        QCOMPARE(static_cast<std::size_t>(cells->rowCount()), expected.size());
        QCOMPARE(cells->columnCount(), 3);
        // The header row comes first among the children: 0 to 2 are the headers, and the cell at
        // row r and column c is child 3 * (r + 1) + c. Row 1, column 2 is child 8.
        QCOMPARE(table->childCount(), 3 * (cells->rowCount() + 1));
        const QStringList headers{QStringLiteral("Line"), QStringLiteral("Severity"),
                                  QStringLiteral("Finding")};
        for (int column = 0; column < 3; ++column) {
            QCOMPARE(table->child(column)->role(), QAccessible::ColumnHeader);
            QCOMPARE(table->child(column)->text(QAccessible::Name), headers[column]);
        }
        for (int row = 0; row < cells->rowCount(); ++row) {
            const auto& want = expected[static_cast<std::size_t>(row)];
            // What each cell should say, in column order. The line number is in the locale's form
            // here, since this is the text that is read out.
            const QString said[] = {QLocale().toString(static_cast<qulonglong>(want.line)),
                                    want.level, want.text};
            for (int column = 0; column < 3; ++column) {
                QAccessibleInterface* cell = cells->cellAt(row, column);
                QVERIFY(cell);
                QCOMPARE(cell->role(), QAccessible::Cell);
                QCOMPARE(cell->text(QAccessible::Name), said[column]);
                // Parent, child and index have to agree with each other, or a reader that walks
                // the tree loses its place.
                QCOMPARE(cell->parent(), table);
                const int child = 3 * (row + 1) + column;
                // Pointers are compared, so child() and cellAt() have to give the same interface
                // for a cell, not two that read alike.
                QCOMPARE(table->child(child), cell);
                QCOMPARE(table->indexOfChild(cell), child);
                QCOMPARE(cell->tableCellInterface()->rowIndex(), row);
                QCOMPARE(cell->tableCellInterface()->columnIndex(), column);
                QCOMPARE(cell->tableCellInterface()->columnHeaderCells().value(0),
                         table->child(column));
            }
        }

        // Moved to by a key, a cell is focused and its row selected.
        list->setFocus();
        // Focus comes only once the window is active, which takes the event loop a while; a key
        // sent earlier could go astray.
        QTRY_VERIFY(list->hasFocus());
        list->selectRow(0);
        QTest::keyClick(list, Qt::Key_Down);
        QVERIFY(cells->isRowSelected(1));
        // The whole row is selected, but a single cell has the focus, the one in column 0. That
        // cell is also what the table names as its focused child.
        QVERIFY(cells->cellAt(1, 2)->state().selected);
        QVERIFY(cells->cellAt(1, 0)->state().focused);
        QCOMPARE(table->focusChild(), cells->cellAt(1, 0));
        // Chosen through the table, as a reader's command does: as a click, its sphere selected.
        QVERIFY(cells->selectRow(2));
        // A selection made through the interface has to go the way of a click: the list's current
        // row moves, and the view state gets the sphere of that finding.
        QCOMPARE(list->currentIndex().row(), 2);
        QVERIFY(m_window->viewState().selected().has_value());
    }

    // A reader walking every cell of a long list leaves no interface by the row behind: the
    // latest are kept, the rest made again when asked; another map's rows are made anew.
    void aReaderWalkingTheListKeepsFewCells() {
        // Two thousand faulty lines make a list with several times as many cells as the interface
        // may keep.
        QByteArray bad;
        for (int i = 1; i <= 2000; ++i) {
            bad += "Resources" + QByteArray::number(i) + "\r\n";
        }
        const QString file = path(QStringLiteral("walked.res"));
        QVERIFY(writeFile(file, bad));
        QVERIFY(openShown(file));
        auto* list = m_window->findChild<FindingsView*>(QStringLiteral("findings"));
        // The cast is for cellsKept() and keptCells, which the general accessibility interface
        // does not have.
        auto* table =
            dynamic_cast<FindingsAccessible*>(QAccessible::queryAccessibleInterface(list));
        QVERIFY(table);
        const int children = table->childCount();
        // Guards the test itself. Were keptCells raised near the number of children, the walk
        // would no longer push cells out and the check after it would prove nothing.
        QVERIFY(children > 2 * static_cast<int>(FindingsAccessible::keptCells));
        // Copied as text before the walk, because the interface it comes from may be dropped on
        // the way.
        const QString first = table->cellAt(0, FindingsModel::TextColumn)->text(QAccessible::Name);
        for (int child = 0; child < children; ++child) {
            QVERIFY(!table->child(child)->text(QAccessible::Name).isNull());
        }
        QVERIFY(table->cellsKept() <= FindingsAccessible::keptCells);
        // The first row was read at the start of the walk. Asked for again, it has to say the
        // same, whether its cell was kept or made anew.
        QCOMPARE(table->cellAt(0, FindingsModel::TextColumn)->text(QAccessible::Name), first);
        QCOMPARE(table->cellAt(0, FindingsModel::LineColumn)->text(QAccessible::Name),
                 QStringLiteral("1"));

        // The same window and list now get another file, so the interface in table goes on while
        // its rows come to mean other findings.
        QSignalSpy shown(m_window.get(), &MapWindow::mapShown);
        QVERIFY(writeFile(file, fixture));
        m_window->openFile(file);
        QVERIFY(shown.wait(10000));
        // Asked before any cellAt(), since each such call may make a cell. A kept cell would still
        // speak for a row of the former map.
        QCOMPARE(table->cellsKept(), std::size_t{0});
        QCOMPARE(table->rowCount(), static_cast<int>(checkFindings(fixture).size()));
        QCOMPARE(table->cellAt(0, FindingsModel::LineColumn)->text(QAccessible::Name),
                 QStringLiteral("5"));
    }

    // A line is read back from the file when shown; a file changed since it was read is read
    // again rather than showing a line that is no longer there.
    void aFileChangedBeforeALineIsShownIsReadAgain_data() {
        // The three ways to ask for a line's text. The word in the column picks the branch in the
        // test.
        QTest::addColumn<QString>("how");
        QTest::newRow("finding chosen") << QStringLiteral("finding");
        QTest::newRow("sphere clicked") << QStringLiteral("click");
        QTest::newRow("tooltip") << QStringLiteral("tooltip");
    }
    void aFileChangedBeforeALineIsShownIsReadAgain() {
        QFETCH(QString, how);
        const QString file = fixtureFile();
        QVERIFY(openShown(file));
        MapWindow& window = *m_window;
        MapView* top = window.topView();
        const MapData& map = *window.map();
        const QPoint at = top->transform().toScreen(map.spheres[2].x, map.spheres[2].y).toPoint();
        // Line 3 moves a little and line 5 reads otherwise; the watcher has not seen it yet.
        QByteArray changed = fixture;
        changed.replace("DustCloud,11000,500", "DustCloud,11001,500");
        // Both replacements keep the length, so the file's size alone does not give the change
        // away.
        changed.replace("Asteroid,1,2", "Asteroid,7,8");
        QVERIFY(writeFile(file, changed));

        // Made before the line is asked for, as it is the asking that sets off the new reading.
        QSignalSpy shown(&window, &MapWindow::mapShown);
        auto* details = window.findChild<QPlainTextEdit*>(QStringLiteral("details"));
        if (how == QStringLiteral("finding")) {
            window.findChild<FindingsView*>(QStringLiteral("findings"))->selectRow(0);
        } else if (how == QStringLiteral("click")) {
            QTest::mouseClick(top, Qt::LeftButton, {}, at);
        } else {
            // The event is sent straight to the view, which answers without the delay a resting
            // mouse would have.
            QHelpEvent help(QEvent::ToolTip, at, top->mapToGlobal(at));
            QApplication::sendEvent(top, &help);
            QVERIFY2(!QToolTip::text().contains(QStringLiteral("11000")),
                     qPrintable(QToolTip::text()));
        }
        QVERIFY2(!details->toPlainText().contains(QStringLiteral("Asteroid,1,2")),
                 qPrintable(details->toPlainText()));
        QVERIFY2(!details->toPlainText().contains(QStringLiteral("11000")),
                 qPrintable(details->toPlainText()));
        // The mismatch has to start a reading of its own accord, ahead of anything the watcher
        // does.
        QVERIFY(window.isLoading());
        QVERIFY(shown.wait(10000));
        // The new value shows that the changed file was read, not the old content once more.
        QCOMPARE(window.map()->spheres[2].x, 11001.0);
        auto* table = window.findChild<FindingsView*>(QStringLiteral("findings"));
        QCOMPARE(table->model()->index(0, 0).data(FindingsModel::lineRole).toULongLong(), 5ull);
        // Row 0 may already be current, and choosing it again would then change nothing. Going by
        // way of row 1 makes it a new choice, which fetches the line afresh.
        table->selectRow(1);
        table->selectRow(0);
        QVERIFY2(details->toPlainText().contains(QStringLiteral("Resources     Asteroid,7,8")),
                 qPrintable(details->toPlainText()));
    }

    void hoverShowsTheLineAndClickSelectsIt() {
        QVERIFY(openShown(fixtureFile()));
        MapWindow& window = *m_window;
        MapView* top = window.topView();
        const MapData& map = *window.map();
        const MapSphere& s = map.spheres[*map.sphereOfLine(3)];
        const QPoint at = top->transform().toScreen(s.x, s.y).toPoint();

        QHelpEvent help(QEvent::ToolTip, at, top->mapToGlobal(at));
        QApplication::sendEvent(top, &help);
        const QString tip = QToolTip::text();
        QVERIFY2(tip.contains(QStringLiteral("Line 3: dust clouds")), qPrintable(tip));
        QVERIFY2(tip.contains(QStringLiteral("X coordinate: 11000")), qPrintable(tip));
        QVERIFY2(tip.contains(QStringLiteral("radius: 800")), qPrintable(tip));
        QVERIFY2(tip.contains(QStringLiteral("regeneration rate: 3")), qPrintable(tip));

        QTest::mouseMove(top, at);
        const QString cursor = window.findChild<QLabel*>(QStringLiteral("cursor"))->text();
        // The position was rounded to a whole pixel, so the coordinates under it are only close to
        // 11000. Just the beginning of the number is compared.
        QVERIFY2(cursor.startsWith(QStringLiteral("X 11")) && cursor.contains(QStringLiteral("Y ")),
                 qPrintable(cursor));

        QTest::mouseClick(top, Qt::LeftButton, {}, at);
        QCOMPARE(window.viewState().selected(), map.sphereOfLine(3));
        const QString details =
            window.findChild<QPlainTextEdit*>(QStringLiteral("details"))->toPlainText();
        QVERIFY2(details.contains(fixtureLine(3)), qPrintable(details));
        QVERIFY2(details.contains(QStringLiteral("overlaps the sphere of line 2")),
                 qPrintable(details));
        // Its finding is marked in the list; the views stay where they were.
        auto* table = window.findChild<FindingsView*>(QStringLiteral("findings"));
        // Selection works in both directions: a sphere clicked in the view makes its finding the
        // current row, as a row chosen in the list selects its sphere.
        QCOMPARE(table->currentIndex().data(FindingsModel::lineRole).toULongLong(), 3ull);
        // Choosing a finding centres the views, and the click has just made one current. The
        // sphere still lies under the same pixel, so that step must not move the camera here.
        QCOMPARE(top->transform().toScreen(s.x, s.y).toPoint(), at);

        // Far from every sphere, a click selects nothing.
        QTest::mouseClick(top, Qt::LeftButton, {}, QPoint(2, top->height() - 2));
        QVERIFY(!window.viewState().selected());
    }

    void zoomPanAndStretchZ() {
        QVERIFY(openShown(fixtureFile()));
        MapWindow& window = *m_window;
        ViewState& state = window.viewState();
        // The scale that shows the whole map is the reference for every step below, and Ctrl+0 has
        // to lead back to it.
        const double fitted = state.scale();
        QTest::keyClick(&window, Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(state.scale(), fitted * 1.25);
        QTest::keyClick(&window, Qt::Key_Minus, Qt::ControlModifier);
        // Two steps out after one step in: fitted * 1.25 / 1.25 / 1.25 is fitted / 1.25.
        QTest::keyClick(&window, Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(state.scale(), fitted / 1.25);
        // The wheel zooms about the cursor: the point under it stays.
        MapView* top = window.topView();
        // Away from the middle on purpose, as zooming about the centre would leave the point in
        // the middle in place too.
        const QPointF at(top->width() / 4.0, top->height() / 3.0);
        const ViewTransform before = top->transform();
        // An angle delta of 120 is one notch of a common wheel, here the same factor of 1.25 as
        // the key.
        QWheelEvent wheel(at, top->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(top, &wheel);
        const ViewTransform after = top->transform();
        QCOMPARE(after.scaleA, before.scaleA * 1.25);
        // The coordinate under the cursor is worked out from the changed centre and scale, so it
        // is compared within a tolerance, partly relative and partly absolute for values near 0.
        QVERIFY(qAbs(after.aAt(at.x()) - before.aAt(at.x())) <
                1e-6 * qAbs(before.aAt(at.x())) + 1e-6);
        // A drag pans by what it moved.
        QTest::mousePress(top, Qt::LeftButton, {}, QPoint(100, 100));
        // The drag goes from (100, 100) to (160, 130) in two moves, 60 right and 30 down in all,
        // and the view must have moved by the sum.
        QTest::mouseMove(top, QPoint(140, 100));
        QTest::mouseMove(top, QPoint(160, 130));
        QTest::mouseRelease(top, Qt::LeftButton, {}, QPoint(160, 130));
        // The map follows the mouse, so the centre goes the other way: A falls by 60 pixels'
        // worth. Screen Y runs down while B runs up, so B rises by 30 pixels' worth.
        QCOMPARE(top->transform().centreA, after.centreA - 60 / after.scaleA);
        QCOMPARE(top->transform().centreB, after.centreB + 30 / after.scaleB);
        QTest::keyClick(&window, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(state.scale(), fitted);

        // Z follows X unless stretched, and the side view says which.
        MapView* side = window.sideView();
        // Until it is stretched, the side view has one scale for both axes, so a sphere is round
        // in it.
        QCOMPARE(side->transform().scaleB, side->transform().scaleA);
        QVERIFY(side->caption().contains(QStringLiteral("Z to the scale of X")));
        window.findChild<QAction*>(QStringLiteral("stretchZ"))->trigger();
        QVERIFY(side->transform().scaleB > side->transform().scaleA);
        QVERIFY2(side->caption().contains(QStringLiteral("Z stretched")),
                 qPrintable(side->caption()));
        // The stretch is for Z alone; the top view, which shows X and Y, keeps equal scales.
        QCOMPARE(top->transform().scaleB, top->transform().scaleA);
    }

    void aChangedFileIsReadAgainKeepingTheCamera() {
        const QString file = fixtureFile();
        QVERIFY(openShown(file));
        MapWindow& window = *m_window;
        ViewState& state = window.viewState();
        // The camera is moved away from the fitted view first; otherwise a reading that fits the
        // map again would look the same as one that keeps the camera.
        state.zoom(2.0);
        state.pan(SphereGrid::Plane::XY, 1234, -567);
        const ViewTransform before = window.topView()->transform();

        QSignalSpy shown(&window, &MapWindow::mapShown);
        QFile append(file);
        QVERIFY(append.open(QIODevice::Append));
        append.write(oneMore);
        append.close();
        // No call is made to the window: the watcher alone has to notice the append and start the
        // reading.
        QVERIFY(shown.wait(10000));
        QCOMPARE(window.map()->spheres.size(), std::size_t{8});
        const ViewTransform after = window.topView()->transform();
        QCOMPARE(after.centreA, before.centreA);
        QCOMPARE(after.centreB, before.centreB);
        QCOMPARE(after.scaleA, before.scaleA);
        QVERIFY2(status().contains(QStringLiteral("read again")), qPrintable(status()));
        // The status gives the new total and the difference from the map before it, 8 against 7.
        QVERIFY2(status().contains(QStringLiteral("8 spheres (1 more)")), qPrintable(status()));

        // Replaced by renaming another file onto it, as safe writers do: still watched.
        const QString next = path(QStringLiteral("next.res"));
        QVERIFY(writeFile(next, fixture + oneMore + oneMore));
        // QFile::rename() does not replace an existing file, so the old one is removed first. For
        // a moment the name is gone, and the window must get over that.
        QVERIFY(QFile::remove(file));
        QVERIFY(QFile::rename(next, file));
        QVERIFY(shown.wait(10000));
        // Nine can only come from the file renamed into place, with two lines more than the
        // fixture; the file appended to had eight spheres.
        QCOMPARE(window.map()->spheres.size(), std::size_t{9});
    }

    void aDeletedFileIsSaidAndTheMapStays() {
        const QString file = fixtureFile();
        QVERIFY(openShown(file));
        MapWindow& window = *m_window;
        QSignalSpy problems(&window, &MapWindow::problemShown);
        QVERIFY(QFile::remove(file));
        // The removal has to be noticed by the watcher and told through the signal; the message is
        // its first argument.
        QVERIFY(problems.wait(10000));
        QVERIFY2(
            problems.first().first().toString().contains(QStringLiteral("was deleted or moved")),
            qPrintable(problems.first().first().toString()));
        // What was read stays on screen under the same title, as the window still stands for that
        // path.
        QCOMPARE(window.map()->spheres.size(), std::size_t{7});
        QCOMPARE(window.windowTitle(), QStringLiteral("belt.res — Talvane Map View"));
        // Back again, it is read again.
        QSignalSpy shown(&window, &MapWindow::mapShown);
        // A new file at the path is enough: the path is watched even while nothing is there.
        QVERIFY(writeFile(file, fixture + oneMore));
        QVERIFY(shown.wait(10000));
        QCOMPARE(window.map()->spheres.size(), std::size_t{8});
    }

    // The endings of the messages, including the system's reason in brackets. Empty content means
    // that nothing is written for the row: the name is missing, a folder or a device.
    void badFilesAreAnsweredAndTheWindowStaysUsable_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "missing.res" << QByteArray()
                                 << "missing.res: cannot be read (No such file or directory)";
        QTest::newRow("a folder") << "folder" << QByteArray()
                                  << "folder: cannot be read (Is a directory)";
        // The length is given because the bytes contain zeros, at which a QByteArray made from a
        // plain string would end.
        QTest::newRow("binary") << "picture.png"
                                << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01", 20)
                                << "picture.png: is not a resource file: it holds binary data";
        // Endless, and without a line end: answered at once rather than read for ever.
        QTest::newRow("a device")
            << "/dev/zero" << QByteArray()
            << "/dev/zero: is a device, not a file: the map window reads files and named pipes";
    }
    void badFilesAreAnsweredAndTheWindowStaysUsable() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        // An absolute name, the device, is used as it is; the others lie in the fixture's folder.
        const QString file = name.startsWith(QLatin1Char('/')) ? name : path(name);
        if (name == QStringLiteral("folder")) {
            QDir(m_dir.path()).mkpath(name);
        } else if (!content.isEmpty()) {
            QVERIFY(writeFile(file, content));
        }
        // A good file is opened first, so there is a map that the failure could wrongly take away.
        QVERIFY(openShown(fixtureFile()));
        MapWindow& window = *m_window;
        QSignalSpy problems(&window, &MapWindow::problemShown);
        window.openFile(file);
        QVERIFY(problems.wait(10000));
        // Only the end is compared, which leaves open what stands before the name, such as the
        // folder.
        QVERIFY2(problems.first().first().toString().endsWith(message),
                 qPrintable(problems.first().first().toString()));
        auto* box = window.findChild<QMessageBox*>(QStringLiteral("problem"));
        QVERIFY(box && box->isVisible());
        // A box that is not modal lets the window be used with the message still up, and the
        // opening below depends on that.
        QVERIFY(!box->isModal());
        QVERIFY(box->text().endsWith(message));
        // The map shown before stays, and the window opens the next file.
        QCOMPARE(window.map()->spheres.size(), std::size_t{7});
        QCOMPARE(window.windowTitle(), QStringLiteral("belt.res — Talvane Map View"));
        QSignalSpy shown(&window, &MapWindow::mapShown);
        const QString other = path(QStringLiteral("other.res"));
        // One line gives one sphere, so this count cannot be mistaken for the 7 that were kept.
        QVERIFY(writeFile(other, oneMore));
        window.openFile(other);
        QVERIFY(shown.wait(10000));
        QCOMPARE(window.map()->spheres.size(), std::size_t{1});
        QCOMPARE(window.windowTitle(), QStringLiteral("other.res — Talvane Map View"));
    }

    // Text without one resource line is an empty map, as check takes it, with check's note.
    void textWithoutResourceLinesOpensEmptyWithTheNote() {
        QVERIFY(openShown(fixtureFile()));
        MapWindow& window = *m_window;
        const QString notes = path(QStringLiteral("notes.txt"));
        QVERIFY(writeFile(notes, QByteArray("shopping\nlist\n")));
        // Both signals are watched: the file must arrive as a map and must not be reported as a
        // problem as well.
        QSignalSpy shown(&window, &MapWindow::mapShown);
        QSignalSpy problems(&window, &MapWindow::problemShown);
        window.openFile(notes);
        QVERIFY(shown.wait(10000));
        QVERIFY(problems.isEmpty());
        QCOMPARE(window.windowTitle(), QStringLiteral("notes.txt — Talvane Map View"));
        const talvane::MapData& map = *window.map();
        // Complete and with no spheres: an empty map is a finished result, not a reading broken
        // off.
        QVERIFY(map.complete);
        QCOMPARE(map.spheres.size(), std::size_t{0});
        QCOMPARE(map.findings.size(), std::size_t{1});
        // A finding is turned into its level and words on request, and that may fail, so the
        // result is tested before use.
        const auto words = map.findingWords(map.findings[0]);
        QVERIFY(words);
        QCOMPARE(words->first, talvane::FindingLevel::Note);
        QCOMPARE(words->second, std::string(talvane::noResourceLineNote));
    }

    void dropAndRecentFilesOpen() {
        QVERIFY(openShown(fixtureFile()));
        MapWindow& window = *m_window;
        const QString other = path(QStringLiteral("dropped.res"));
        QVERIFY(writeFile(other, oneMore + oneMore));
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(other)});
        QSignalSpy shown(&window, &MapWindow::mapShown);
        // The events are sent by hand. In a real drag the drop comes only if the enter event was
        // accepted, so that is checked on its own first.
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(&window, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(&window, &drop);
        QVERIFY(shown.wait(10000));
        QCOMPARE(window.windowTitle(), QStringLiteral("dropped.res — Talvane Map View"));

        // The recent files, newest first, open again from the menu.
        auto* recent = window.findChild<QMenu*>(QStringLiteral("recent"));
        const QList<QAction*> actions = recent->actions();
        // At least two, not exactly two, as files opened by other tests may be in the list too.
        // The order of the first two is what counts.
        QVERIFY(actions.size() >= 2);
        QVERIFY2(actions[0]->text().startsWith(QStringLiteral("dropped.res")),
                 qPrintable(actions[0]->text()));
        QVERIFY2(actions[1]->text().startsWith(QStringLiteral("belt.res")),
                 qPrintable(actions[1]->text()));
        // The entry goes through the ordinary opening, so the same spy sees the map arrive.
        actions[1]->trigger();
        QVERIFY(shown.wait(10000));
        QCOMPARE(window.windowTitle(), QStringLiteral("belt.res — Talvane Map View"));
    }

    // A name's bytes go into a QString and back as they were, UTF-8 or not; UTF-8 reads as Qt
    // reads it.
    void namesKeepTheirBytes_data() {
        // The second column says whether the bytes are well-formed UTF-8. They have to survive the
        // way through a QString in either case.
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("utf8");
        QTest::newRow("ASCII") << QByteArray("/maps/belt.res") << true;
        QTest::newRow("UTF-8") << QByteArray("/maps/caf\xc3\xa9 \xf0\x9f\x9a\x80.res") << true;
        QTest::newRow("Latin-1") << QByteArray("/maps/caf\xe9.res") << false;
        // The literal is in two parts because a hex escape takes in every hex digit after it, and
        // the "b" would become part of the last byte.
        QTest::newRow("an overlong slash") << QByteArray("/maps/a\xc0\xaf"
                                                         "b")
                                           << false;
        // The halves of a UTF-16 pair, D800 and DC80, each written as three bytes, which UTF-8
        // does not allow.
        QTest::newRow("a surrogate in UTF-8") << QByteArray("\xed\xa0\x80\xed\xb2\x80") << false;
        QTest::newRow("cut short") << QByteArray("euro \xe2\x82") << false;
        // These bytes would stand for U+110000, one past the last code point.
        QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false;
        // This is U+10080, whose UTF-16 form is the same pair D800 DC80 as in the surrogate row.
        // Here it is well-formed and has to come back as these four bytes, so the two rows must
        // not be confused on the way back.
        QTest::newRow("a character whose second half looks kept")
            << QByteArray("\xf0\x90\x82\x80") << true;
        QByteArray high;
        // The bytes rise from 80 to FF, so no lead byte is followed by a continuation byte and
        // none of them forms a character. The counter is an int, as a signed char could not reach
        // FF.
        for (int b = 0x80; b <= 0xff; ++b) {
            high += static_cast<char>(b);
        }
        QTest::newRow("every high byte alone") << high << false;
    }
    void namesKeepTheirBytes() {
        QFETCH(QByteArray, name);
        QFETCH(bool, utf8);
        const QString path = pathFromLocal(name);
        // The round trip is the main rule, and it holds for every row, well-formed or not.
        QCOMPARE(QByteArray::fromStdString(localPath(path)), name);
        // Tells whether Qt's own file functions would reach the file by this path; for bytes that
        // are not UTF-8 they would not.
        QCOMPARE(qtNamesIt(path), utf8);
        if (utf8) {
            QCOMPARE(path, QFile::decodeName(name));
        } else {
            // For display the bytes that cannot be decoded give way to U+FFFD. That text is for
            // reading only, as it no longer names the file.
            QVERIFY(shownPath(path).contains(QChar(QChar::ReplacementCharacter)));
        }
    }

    // A file whose name is not UTF-8 (made under another locale) is opened, watched, changed
    // and remembered by its bytes.
    void aFileNamedInAnotherEncodingOpens() {
        // E9 alone is e-acute in Latin-1 and not valid UTF-8. The name is put together in bytes,
        // since encoding it from a QString would not give this one.
        const QByteArray name = QFile::encodeName(m_dir.path()) + "/caf\xe9.res";
        // The system calls take the bytes as they are, which is why this test does without
        // writeFile() and QFile names.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, fixture.constData(), fixture.size()), fixture.size());
        ::close(fd);
        // Removes the file on every way out of the test. The guard holds its own copy of the name.
        const auto remove = qScopeGuard([name] { ::unlink(name.constData()); });
        const QString file = pathFromLocal(name);
        QVERIFY(openShown(file));
        MapWindow& window = *m_window;
        QCOMPARE(window.map()->spheres.size(), std::size_t{7});
        // The title shows the replacement character, while the window goes on using the real bytes
        // for the file.
        QCOMPARE(window.windowTitle(), QStringLiteral("caf\uFFFD.res — Talvane Map View"));

        // Another program appends: the window reads it again.
        const int appender = ::open(name.constData(), O_WRONLY | O_APPEND);
        QVERIFY(appender >= 0);
        QCOMPARE(::write(appender, oneMore.constData(), oneMore.size()), oneMore.size());
        ::close(appender);
        // Waits for the state, not for a signal, so it does not matter how many readings the
        // append sets off.
        QTRY_COMPARE_WITH_TIMEOUT(window.map()->spheres.size(), std::size_t{8}, 10000);

        // An edit is written to it.
        QSignalSpy shown(&window, &MapWindow::mapShown);
        window.viewState().select(0);
        window.findChild<QAction*>(QStringLiteral("delete"))->trigger();
        QVERIFY(shown.wait(10000));
        QCOMPARE(window.map()->spheres.size(), std::size_t{7});
        // Reads the file by its bytes. AutoCloseHandle makes the QFile close the descriptor, and
        // the text for a failed open differs from any content expected, so the comparison fails
        // with a readable reason.
        const auto content = [&name] {
            QFile file;
            const int reader = ::open(name.constData(), O_RDONLY);
            return reader >= 0 &&
                           file.open(reader, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)
                       ? file.readAll()
                       : QByteArray("(unreadable)");
        };
        // The fixture from after its first line end, then the appended line: 7 - 1 + 1 gives the 7
        // spheres above.
        const QByteArray edited = fixture.mid(fixture.indexOf('\n') + 1) + oneMore;
        QCOMPARE(content(), edited);
        // And so is an addition.
        QVERIFY(window.addToMap());
        QVERIFY(shown.wait(10000));
        // What is added goes to the end and leaves the text before it as it was. How much is added
        // is left open, so the count is kept for the later comparison.
        QVERIFY(content().startsWith(edited + "Resources"));
        const std::size_t spheres = window.map()->spheres.size();
        QVERIFY(spheres > 7);

        // Remembered as it is: the recent entry opens it again.
        QVERIFY(openShown(fixtureFile()));
        const QList<QAction*> recent =
            m_window->findChild<QMenu*>(QStringLiteral("recent"))->actions();
        // belt.res, opened just now, comes first in the menu and this file second.
        QVERIFY(recent.size() >= 2);
        QVERIFY2(recent[1]->text().startsWith(QStringLiteral("caf\uFFFD.res")),
                 qPrintable(recent[1]->text()));
        QSignalSpy again(m_window.get(), &MapWindow::mapShown);
        recent[1]->trigger();
        QVERIFY(again.wait(10000));
        // Equal to the path made from the bytes, so the name came through the stored list without
        // loss.
        QCOMPARE(m_window->currentFile(), file);
        QCOMPARE(m_window->map()->spheres.size(), spheres);

        // Dropped from a file manager, whose address holds the bytes percent-encoded.
        m_window->openFile(fixtureFile());
        QVERIFY(again.wait(10000));
        QMimeData mime;
        // E9 becomes %E9 in the address. The slash is left out of the encoding so that the folders
        // stay separate.
        mime.setUrls({QUrl::fromEncoded("file://" + name.toPercentEncoding("/"))});
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(m_window.get(), &enter);
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(m_window.get(), &drop);
        QVERIFY(again.wait(10000));
        QCOMPARE(m_window->currentFile(), file);
    }

    // The ending of the name decides the format, and the test checks each in its own way.
    void exportWritesAWellFormedPicture_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("PNG") << "map.png";
        QTest::newRow("SVG") << "map.svg";
    }
    void exportWritesAWellFormedPicture() {
        QFETCH(QString, name);
        QVERIFY(openShown(fixtureFile()));
        MapWindow& window = *m_window;
        const QString file = path(name);
        // An earlier picture, longer than any new one, is replaced whole.
        QVERIFY(writeFile(file, QByteArray(1 << 22, 'o')));
        // The reason comes back through this string, so a failure here shows why the picture could
        // not be written.
        QString error;
        QVERIFY2(window.exportPicture(file, &error), qPrintable(error));
        QVERIFY(QFileInfo(file).size() < (1 << 22));
        // The writer's temporary file must be gone, not only the picture in place.
        QCOMPARE(leftovers(m_dir.path()), QStringList());
        // The two views side by side with 8 pixels between them, as tall as the taller one.
        const QSize expected(window.topView()->width() + 8 + window.sideView()->width(),
                             qMax(window.topView()->height(), window.sideView()->height()));
        if (name.endsWith(QStringLiteral(".png"))) {
            QImage image;
            QVERIFY(image.load(file, "PNG"));
            QCOMPARE(image.size(), expected);
            // The asteroids' outline colour is in the picture: spheres were drawn.
            bool asteroid = false;
            for (int y = 0; y < image.height() && !asteroid; ++y) {
                for (int x = 0; x < image.width() && !asteroid; ++x) {
                    // One pixel of exactly this colour is enough, and both loops stop at the
                    // first.
                    asteroid = image.pixel(x, y) == qRgb(0xff, 0xd2, 0x7f);
                }
            }
            QVERIFY(asteroid);
            // The rest of the test reads XML, which a PNG is not.
            return;
        }
        QFile svg(file);
        QVERIFY(svg.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&svg);
        int shapes = 0;
        QString root;
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement) {
                // The first element to start is the root; the name is kept only once, however deep
                // the file goes.
                if (root.isEmpty()) {
                    root = xml.name().toString();
                }
                // The comparison counts as 0 or 1. Either element is accepted, as both can draw a
                // sphere.
                shapes += xml.name() == QStringLiteral("ellipse") ||
                          xml.name() == QStringLiteral("circle");
            }
        }
        // The loop also ends at a parse error, so without this check a file broken off half-way
        // could pass for a shorter one.
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(root, QStringLiteral("svg"));
        // Each sphere in both views, and the centre's ring in each.
        QCOMPARE(shapes, 2 * 7 + 2);
    }

    void aboutGivesTheVersionAndTheLicence() {
        MapWindow window;
        window.show();
        QString title, text;
        // Triggering the action opens a modal box and does not return until it is closed. The
        // timer is set beforehand and fires in the box's own event loop, where it copies the texts
        // and accepts the box. With no box open the texts stay empty and the comparison below
        // fails.
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                title = box->windowTitle();
                text = box->text();
                box->accept();
            }
        });
        window.findChild<QAction*>(QStringLiteral("about"))->trigger();
        QCOMPARE(title, QStringLiteral("About Talvane Map View"));
        QVERIFY2(text.contains(QStringLiteral("Version " TALVANE_VERSION)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("MIT licence")), qPrintable(text));
    }

    // Closed, the window keeps its size and docks; the next one opens as it was left.
    void theLayoutIsRememberedForTheNextWindow() {
        {
            // The first window lives in a block of its own, so it is closed and destroyed before
            // the second one reads the settings.
            MapWindow window;
            window.resize(700, 510); // within the test screen, which the window keeps to
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // One dock is hidden and the other left, so the next window has to bring back both
            // states and not a default for all.
            window.findChild<QDockWidget*>(QStringLiteral("detailsDock"))->hide();
            window.close();
        }
        MapWindow again;
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        // The values are read and the settings removed before any comparison, because a failed one
        // would return and leave this layout to the tests that follow.
        const QSize size = again.size();
        const bool detailsShown =
            again.findChild<QDockWidget*>(QStringLiteral("detailsDock"))->isVisible();
        const bool findingsShown =
            again.findChild<QDockWidget*>(QStringLiteral("findingsDock"))->isVisible();
        QSettings().remove(QStringLiteral("window")); // the other tests' windows as new
        QCOMPARE(size, QSize(700, 510));
        QVERIFY(!detailsShown);
        QVERIFY(findingsShown);
    }

    // Saved on a larger screen than the one it opens on, the window fits this one: its status
    // bar and docks are on screen. Saved larger each way, or in one way only, or placed off it.
    void aWindowSavedOnALargerScreenFitsThisOne_data() {
        // Both columns are relative to the present screen: grow is added to its size and at to its
        // top left corner. On a screen of 800 by 600 the first row would ask for 1920 by 1050.
        QTest::addColumn<QSize>("grow");
        QTest::addColumn<QPoint>("at");
        QTest::newRow("larger both ways") << QSize(1120, 450) << QPoint(0, 0);
        QTest::newRow("wider") << QSize(900, 0) << QPoint(0, 0);
        QTest::newRow("taller") << QSize(0, 500) << QPoint(0, 0);
        QTest::newRow("larger, placed beyond the screen") << QSize(400, 300) << QPoint(900, 700);
    }
    void aWindowSavedOnALargerScreenFitsThisOne() {
        QFETCH(QSize, grow);
        QFETCH(QPoint, at);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        {
            MapWindow window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // Takes the place of a larger screen: the window is given a geometry that does not
            // fit, and closing it saves that.
            window.setGeometry(QRect(screen.topLeft() + at, screen.size() + grow));
            window.close();
        }
        // Set before the second window is made, so the oversized geometry is forgotten even when a
        // check below fails.
        const auto forget = qScopeGuard([] { QSettings().remove(QStringLiteral("window")); });
        MapWindow again;
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        // The widget's position is relative to its parent, so it is mapped to the screen before
        // the comparison. The whole rectangle has to fit, not just a part.
        const auto onScreen = [&](const QWidget* widget) {
            const QRect global(widget->mapToGlobal(QPoint(0, 0)), widget->size());
            return screen.contains(global);
        };
        // The frame counts too, since a title bar off the screen could not be taken hold of to
        // move the window.
        QVERIFY2(screen.contains(again.frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(again.frameGeometry().x())
                                .arg(again.frameGeometry().y())
                                .arg(again.frameGeometry().width())
                                .arg(again.frameGeometry().height())));
        QVERIFY(onScreen(again.statusBar()));
        QVERIFY(onScreen(again.findChild<QDockWidget*>(QStringLiteral("detailsDock"))));
        QVERIFY(onScreen(again.findChild<QDockWidget*>(QStringLiteral("findingsDock"))));
    }

    // The icon the desktop entry names, from the icon theme where it is installed; the one built
    // in where it is not, never none.
    void theWindowIconIsTheApplicationsOwn_data() {
        // Both cases run against the same temporary theme, which differs only in whether it has
        // the application's icon.
        QTest::addColumn<bool>("installed");
        QTest::newRow("installed in the theme") << true;
        QTest::newRow("not installed") << false;
    }

    void theWindowIconIsTheApplicationsOwn() {
        QFETCH(bool, installed);
        // The theme lives in a folder of its own that goes away with this object, so an icon theme
        // of the system has no say in the result.
        QTemporaryDir icons;
        QVERIFY(icons.isValid());
        const QString theme = icons.filePath(QStringLiteral("testicons"));
        QVERIFY(QDir().mkpath(theme + QStringLiteral("/scalable/apps")));
        // The smallest index that makes the folder a theme: its name, its one directory and the
        // sizes that directory serves. 48, asked for below, is among them.
        QVERIFY(writeFile(theme + QStringLiteral("/index.theme"),
                          "[Icon Theme]\nName=testicons\nDirectories=scalable/apps\n\n"
                          "[scalable/apps]\nSize=48\nMinSize=16\nMaxSize=512\n"
                          "Type=Scalable\n"));
        if (installed) {
            // The built-in picture is copied under the application's id, the name by which the
            // window has to look it up.
            QVERIFY(QFile::copy(QStringLiteral(":/talvane/mapview/app-icon.svg"),
                                theme + QStringLiteral("/scalable/apps/" TALVANE_APP_ID ".svg")));
        }
        // The theme is a setting of the whole application, so the former values are kept and put
        // back before the comparisons, which may return early.
        const QStringList paths = QIcon::themeSearchPaths();
        const QString name = QIcon::themeName();
        QIcon::setThemeSearchPaths({icons.path()});
        QIcon::setThemeName(QStringLiteral("testicons"));
        // Read before the theme is put back: a theme's icon is looked up again in a new theme.
        const QIcon icon = MapWindow().windowIcon();
        // An icon from a theme carries its name, a built-in one has none. This is how the two
        // cases are told apart.
        const QString found = icon.name();
        // Having a name does not prove that there is a picture, so one is drawn while the test
        // theme is still in force.
        const bool drawn = !icon.pixmap(48, 48).isNull();
        QIcon::setThemeSearchPaths(paths);
        QIcon::setThemeName(name);
        QCOMPARE(found, installed ? QStringLiteral(TALVANE_APP_ID) : QString());
        QVERIFY(drawn);
    }

    // A tool button says the keys that do the same, as its menu entry does.
    void toolTipsNameTheShortcuts() {
        MapWindow window;
        const auto* tools = window.findChild<QToolBar*>(QStringLiteral("viewToolBar"));
        QVERIFY(tools);
        // Actions are looked up by object name, which stays the same when their texts change.
        const auto tip = [&](const char* name) {
            return window.findChild<QAction*>(QString::fromLatin1(name))->toolTip();
        };
        // The standard keys differ between platforms, so Qt is asked for them in the form it shows
        // to the user.
        const auto keys = [](QKeySequence::StandardKey key) {
            return QKeySequence(key).toString(QKeySequence::NativeText);
        };
        QCOMPARE(tip("zoomIn"), QStringLiteral("Zoom In (%1)").arg(keys(QKeySequence::ZoomIn)));
        QCOMPARE(tip("zoomOut"), QStringLiteral("Zoom Out (%1)").arg(keys(QKeySequence::ZoomOut)));
        QCOMPARE(tip("fit"), QStringLiteral("Fit the Map (Ctrl+0)"));
        int named = 0;
        for (QAction* action : tools->actions()) {
            // Entries without a shortcut, such as separators, have nothing to name and are passed
            // over.
            if (!action->shortcut().isEmpty()) {
                QVERIFY2(action->toolTip().endsWith(QStringLiteral(" (%1)").arg(
                             action->shortcut().toString(QKeySequence::NativeText))),
                         qPrintable(action->toolTip()));
                ++named;
            }
        }
        // Without this count the loop would also pass if the actions had lost their shortcuts.
        QCOMPARE(named, 4); // open, zoom in, zoom out, fit
    }

    void exportToAFolderThatIsNotThereSaysSo() {
        QVERIFY(openShown(fixtureFile()));
        MapWindow& window = *m_window;
        QString error;
        const QString file = path(QStringLiteral("no/such/folder/map.png"));
        // The export has to fail without making the missing folders, and the message has to give
        // both the full path and the system's reason.
        QVERIFY(!window.exportPicture(file, &error));
        QVERIFY2(error.contains(file) &&
                     error.contains(QStringLiteral("No such file or directory")),
                 qPrintable(error));
    }

    void exportFailuresKeepTheOldPictureAndSayWhy_data() {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("reason");
        // Each failure is tried for both formats, 2 * 6 = 12 rows, named like "png, read-only".
        for (const char* ending : {"png", "svg"}) {
            const auto row = [&](const char* where, const char* reason) {
                QTest::addRow("%s, %s", ending, where) << ending << where << reason;
            };
            // The second word is the kind of obstacle the test sets up, the third a part of the
            // message it must bring.
            row("a folder", "is a folder");
            row("no folder", "No such file or directory");
            row("read-only", "read-only");
            // As root, a full disk is a file size limit or a full device.
            row("too large", "File too large");
            row("full device", "No space left on device");
            // Refused at once, not waited for: the window would freeze.
            row("locked", "is being written by another program");
        }
    }
    void exportFailuresKeepTheOldPictureAndSayWhy() {
        QFETCH(QString, ending);
        QFETCH(QString, where);
        QFETCH(QString, reason);
        QVERIFY(openShown(fixtureFile()));
        MapWindow& window = *m_window;
        // Each row has a folder of its own, such as "exports-png-read-only", so the look for
        // leftovers at the end sees this row's files alone.
        const QString folder = path(QStringLiteral("exports-") + ending + QLatin1Char('-') +
                                    QString(where).replace(QLatin1Char(' '), QLatin1Char('-')));
        QVERIFY(QDir().mkpath(folder));
        QString file = folder + QStringLiteral("/old.") + ending;
        const QByteArray old = "the old picture, kept whole\n";
        // Empty except in the "too large" case; holding it in a pointer lets the limit be lifted
        // at a chosen point.
        std::unique_ptr<FileSizeLimit> limit;
        int held = -1; // the other program's hold on it
        // Closing the descriptor also gives up the lock, on every way out of the test.
        const auto letGo = qScopeGuard([&] {
            if (held >= 0) {
                ::close(held);
            }
        });
        if (where == QStringLiteral("a folder")) {
            // A folder now has the very name the picture should get.
            QVERIFY(QDir().mkpath(file));
        } else if (where == QStringLiteral("no folder")) {
            file = folder + QStringLiteral("/gone/old.") + ending;
        } else if (where == QStringLiteral("full device")) {
            // Writes to /dev/full fail with ENOSPC, which stands in for a full disk. The picture's
            // name is a link to it, so the writer gets there by way of the link.
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), file));
        } else {
            QVERIFY(writeFile(file, old));
            if (where == QStringLiteral("read-only")) {
                QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup));
            } else if (where == QStringLiteral("locked")) {
                // A lock taken with flock() belongs to the open file, not to the process, so this
                // descriptor shuts out the writer although both run in one program. Opening for
                // reading is enough to take it.
                held = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
                QVERIFY(held >= 0 && ::flock(held, LOCK_EX) == 0);
            } else {
                // The old text has 28 bytes, so files may grow to 128: too little for a picture of
                // either format, but no obstacle to keeping the old one.
                limit = std::make_unique<FileSizeLimit>(old.size() + 100);
            }
        }
        QString error;
        const bool exported = window.exportPicture(file, &error);
        // Lifted as soon as the export has returned, since it holds for the whole process and
        // would hit the test's own output as well.
        limit.reset();
        QVERIFY(!exported);
        QVERIFY2(error.contains(file) && error.contains(reason), qPrintable(error));
        if (where == QStringLiteral("a folder")) {
            QVERIFY(QFileInfo(file).isDir());
            // The folder must be neither replaced nor written into.
            QVERIFY(QDir(file).isEmpty());
        } else if (where == QStringLiteral("no folder")) {
            // The missing folder must not have been made on the way to the failure.
            QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/gone")));
        } else if (where != QStringLiteral("full device")) {
            // The old picture is compared byte for byte. The full device is left out, as it has no
            // content of its own to keep.
            QCOMPARE(readFile(file), old);
        }
        // A failed export too has to clear away its temporary file.
        QCOMPARE(leftovers(folder), QStringList());
    }

    // What File > Export Picture shows: the writer's reason in a message, the status not
    // claiming a picture.
    void aFailedExportIsSaidInTheWindow() {
        QVERIFY(openShown(fixtureFile()));
        MapWindow& window = *m_window;
        const QString file = path(QStringLiteral("shown-folder.svg"));
        // A folder with the picture's name makes the export fail without any limits or locks.
        QVERIFY(QDir().mkpath(file));
        QSignalSpy problems(&window, &MapWindow::problemShown);
        window.exportPictureTo(file);
        // Compared without waiting: the problem is told before exportPictureTo() returns, and told
        // once.
        QCOMPARE(problems.count(), 1);
        const QString message = problems.first().first().toString();
        QVERIFY2(message.startsWith(QStringLiteral("The picture was not exported: ") + file),
                 qPrintable(message));
        auto* box = window.findChild<QMessageBox*>(QStringLiteral("problem"));
        QVERIFY(box && box->isVisible());
        QCOMPARE(box->text(), message);
        QVERIFY2(!status().contains(QStringLiteral("Exported")), qPrintable(status()));

        // The same window then exports to a good name, which shows that the failure left nothing
        // in the way and that the status does claim a picture when there is one.
        window.exportPictureTo(path(QStringLiteral("shown.svg")));
        QCOMPARE(status(), QStringLiteral("Exported the picture to ") + path("shown.svg"));
    }

    // A named pipe that no program writes into is waited on without holding the window: Quit
    // closes it, and the pipe is let go.
    void aPipeWithNoWriterDoesNotHoldTheWindow() {
        const QString fifo = path(QStringLiteral("no-writer.res"));
        QVERIFY(makeFifo(fifo));
        // The window is made by hand here, because there will be no map for a helper to wait for.
        m_window = std::make_unique<MapWindow>();
        m_window->show();
        m_window->openFile(fifo);
        // The status has to change while the pipe is still without a writer, which shows that the
        // event loop goes on during the wait.
        QTRY_VERIFY2(status().contains(QStringLiteral("Waiting for a program to write into "
                                                      "no-writer.res")),
                     qPrintable(status()));
        QVERIFY(m_window->isLoading());
        m_window->findChild<QAction*>(QStringLiteral("quit"))->trigger();
        QVERIFY(!m_window->isVisible());
        // The pipe is looked at only after the window is destroyed, as its reader may last until
        // then. A reader left behind would make the open in pipeHasReader() succeed.
        m_window.reset();
        QVERIFY(!pipeHasReader(fifo));
    }

    // A watched file that a named pipe takes the place of is read from the pipe, as its writer
    // gives it.
    void aWatchedFileReplacedByAPipeIsReadFromIt() {
        const QString file = fixtureFile();
        QVERIFY(openShown(file));
        MapWindow& window = *m_window;
        QVERIFY(QFile::remove(file));
        QVERIFY(makeFifo(file));
        // Once the window says it is waiting, it has the pipe open or is about to, so the writer
        // below will find its reader.
        QTRY_VERIFY_WITH_TIMEOUT(
            status().contains(QStringLiteral("Waiting for a program to write into belt.res")),
            10000);
        QSignalSpy shown(&window, &MapWindow::mapShown);
        QFile writer(file);
        // Opening a pipe for writing waits for a reader. Unbuffered, each write goes straight to
        // the pipe, so the count returned is what the pipe has taken.
        QVERIFY(writer.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        QCOMPARE(writer.write(fixture + oneMore), fixture.size() + oneMore.size());
        // Closing the last writer is what ends the file for the reader; until then the window
        // could not know that the map is whole.
        writer.close();
        QVERIFY(shown.wait(10000));
        QCOMPARE(window.map()->spheres.size(), std::size_t{8});
        // The wait is over for good: the window does not go back to the pipe for a second reading.
        QVERIFY(!window.isLoading());
    }

    // A watched file that was a folder for a while, or missing, is watched again once it is back.
    void aFileThatWasAFolderIsWatchedAgain() {
        const QString file = fixtureFile();
        QVERIFY(openShown(file));
        MapWindow& window = *m_window;
        QSignalSpy problems(&window, &MapWindow::problemShown);
        QVERIFY(QFile::remove(file));
        QVERIFY(QDir().mkdir(file));
        // The last message is the one looked at, as the moment between the removal and the new
        // folder may already have brought another about the missing file.
        QTRY_VERIFY_WITH_TIMEOUT(!problems.isEmpty() && problems.last().first().toString().endsWith(
                                                            QStringLiteral("(Is a directory)")),
                                 10000);
        QVERIFY2(status().contains(QStringLiteral("could not be read again")),
                 qPrintable(status()));

        QSignalSpy shown(&window, &MapWindow::mapShown);
        // The folder goes and the file comes back under the same name, so the watch on the path
        // has to outlast both changes.
        QVERIFY(QDir().rmdir(file));
        QVERIFY(writeFile(file, fixture + oneMore));
        QVERIFY(shown.wait(10000));
        QCOMPARE(window.map()->spheres.size(), std::size_t{8});
        // Its own watch is set again: a change in place is read.
        QFile append(file);
        QVERIFY(append.open(QIODevice::Append));
        append.write(oneMore);
        append.close();
        QVERIFY(shown.wait(10000));
        // The second oneMore came by an append, which leaves the folder's entries as they are, so
        // only a watch on the file itself can notice it.
        QCOMPARE(window.map()->spheres.size(), std::size_t{9});
    }
};

// Makes a main() with a QApplication that runs the slots. The include below it is moc's output,
// needed here because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(MapWindowTest)
#include "tst_map_window.moc"
