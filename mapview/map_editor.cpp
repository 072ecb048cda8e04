#include "talvane/map_editor.h"

#include "talvane/chosen_spheres.h"
#include "talvane/counted_words.h"
#include "talvane/local_path.h"
#include "talvane/map_view.h"
#include "talvane/map_window.h"
#include "talvane/view_state.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QUndoCommand>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace talvane {

namespace {

constexpr std::size_t linesNamed = 8; // in a message; the rest are counted

// A change on disk, as the undo stack keeps it. The editor writes it; undoing and redoing on
// the stack only moves the stack's place, once the file is written.
class FileChangeCommand final : public QUndoCommand {
public:
    FileChangeCommand(FileChange change, FileVersion before, FileVersion after, const QString& text)
        : m_change(std::move(change)), m_before(before), m_after(after) {
        setText(text);
        // A change that adds or removes lines moves the lines after it: the chosen spheres
        // cannot be found again by their lines.
        std::int64_t lines = 0;
        for (const ByteEdit& edit : m_change.edits) {
            lines += std::count(edit.after.begin(), edit.after.end(), '\n') -
                     std::count(edit.before.begin(), edit.before.end(), '\n');
        }
        m_keepsLines = lines == 0;
    }

    void undo() override {}
    void redo() override {}

    const FileChange& change() const { return m_change; }
    const FileVersion& before() const { return m_before; }
    const FileVersion& after() const { return m_after; }
    bool keepsLines() const { return m_keepsLines; }

private:
    FileChange m_change;
    FileVersion m_before;
    FileVersion m_after;
    bool m_keepsLines = true;
};

QString number(double n) {
    return QLocale().toString(n, 'f', 0);
}

} // namespace

MapEditor::MapEditor(MapWindow& window) : QObject(&window), m_window(window) {
    m_stack.setUndoLimit(undoSteps);
    connect(&m_window, &MapWindow::mapShown, this, &MapEditor::mapShown);
    ViewState& state = m_window.viewState();
    for (MapView* view : {m_window.topView(), m_window.sideView()}) {
        const bool top = view == m_window.topView();
        connect(view, &MapView::sphereAdded, this, [&state](std::optional<std::size_t> sphere) {
            if (sphere) {
                state.choose({*sphere}, true, sphere);
            }
        });
        connect(view, &MapView::bandChosen, this,
                [this, &state, top](double a0, double b0, double a1, double b1, bool add) {
                    const auto& map = state.map();
                    if (!map) {
                        return;
                    }
                    state.choose(spheresInBand(*map,
                                               top ? SphereGrid::Plane::XY : SphereGrid::Plane::XZ,
                                               a0, b0, a1, b1),
                                 add, std::nullopt);
                    m_window.statusBar()->showMessage(
                        tr("Selected %1")
                            .arg(countedWords(state.chosen().size(), tr("sphere"), tr("spheres"))));
                });
        connect(view, &MapView::chosenDragged, this, [this, top](double da, double db) {
            // Whole units, as generation writes them.
            da = std::round(da);
            db = std::round(db);
            if (da == 0.0 && db == 0.0) {
                return;
            }
            moveChosen(top ? Offset{da, db, 0.0} : Offset{da, 0.0, db});
        });
    }
}

void MapEditor::addActions(QMenu* edit, QMenu* view) {
    m_undo = edit->addAction(tr("Undo"), this, &MapEditor::undo);
    m_undo->setObjectName(QStringLiteral("undo"));
    m_undo->setShortcut(QKeySequence::Undo);
    m_undo->setEnabled(false);
    m_redo = edit->addAction(tr("Redo"), this, &MapEditor::redo);
    m_redo->setObjectName(QStringLiteral("redo"));
    m_redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence::Redo});
    m_redo->setEnabled(false);
    connect(&m_stack, &QUndoStack::canUndoChanged, m_undo, &QAction::setEnabled);
    connect(&m_stack, &QUndoStack::canRedoChanged, m_redo, &QAction::setEnabled);
    connect(&m_stack, &QUndoStack::undoTextChanged, m_undo,
            [this](const QString& text) { m_undo->setToolTip(tr("Undo: %1").arg(text)); });
    connect(&m_stack, &QUndoStack::redoTextChanged, m_redo,
            [this](const QString& text) { m_redo->setToolTip(tr("Redo: %1").arg(text)); });
    edit->addSeparator();
    QAction* all = edit->addAction(tr("Select &All"), this, &MapEditor::selectAll);
    all->setObjectName(QStringLiteral("selectAll"));
    all->setShortcut(QKeySequence::SelectAll);
    QAction* overlapping = new QAction(tr("Select Overlapping"), this);
    overlapping->setObjectName(QStringLiteral("selectOverlapping"));
    overlapping->setShortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_O);
    overlapping->setToolTip(tr("Select, of every pair of spheres that overlap, the later one: "
                               "the one check names the line of"));
    connect(overlapping, &QAction::triggered, this, &MapEditor::selectOverlapping);
    edit->addAction(overlapping);
    view->addAction(overlapping);
    edit->addSeparator();
    m_delete = edit->addAction(tr("Delete"), this, &MapEditor::deleteChosen);
    m_delete->setObjectName(QStringLiteral("delete"));
    m_delete->setShortcut(QKeySequence::Delete);
    m_delete->setToolTip(tr("Remove the selected spheres' lines from the file"));
    QAction* move = edit->addAction(tr("&Move Selected…"), this, &MapEditor::chooseOffset);
    move->setObjectName(QStringLiteral("moveSelected"));
    move->setShortcut(Qt::CTRL | Qt::Key_M);
    move->setToolTip(tr("Move the selected spheres by an offset typed in X, Y and Z"));
}

void MapEditor::mapShown() {
    const auto& map = m_window.map();
    if (m_window.currentFile() != m_path) {
        // Another file: the changes kept were made to the one before.
        m_stack.clear();
        m_path = m_window.currentFile();
    }
    if (map && map->lines->contentHash) {
        m_version = FileVersion{*map->lines->contentHash, map->lines->contentSize};
    } else {
        m_version.reset();
    }
    // Another program wrote between the window's move and its reading: the lines kept chosen may
    // name other spheres now.
    if (m_choiceKeptIn && std::exchange(m_choiceKeptIn, std::nullopt) != m_version) {
        m_window.viewState().select({});
    }
    if (!m_pendingMessage.isEmpty()) {
        m_window.statusBar()->showMessage(std::exchange(m_pendingMessage, QString()));
    }
}

bool MapEditor::ready() {
    const auto& map = m_window.map();
    QString why;
    if (!map) {
        why = tr("Open a map first");
    } else if (m_window.isLoading()) {
        why = tr("%1 is being read; the change can be made once it is shown")
                  .arg(QFileInfo(m_window.currentFile()).fileName());
    } else if (!m_version) {
        why = tr("%1 is not a regular file, so it cannot be changed")
                  .arg(QFileInfo(m_window.currentFile()).fileName());
    }
    if (why.isEmpty()) {
        return true;
    }
    m_window.statusBar()->showMessage(why);
    emit refused(why);
    return false;
}

QString MapEditor::linesText(const std::vector<std::uint64_t>& lines) const {
    // Plain digits: grouped, "1,255" in a list of lines would read as two of them.
    QStringList named;
    for (std::size_t i = 0; i < std::min(lines.size(), linesNamed); ++i) {
        named << QString::number(lines[i]);
    }
    QString text =
        (lines.size() == 1 ? tr("line %1") : tr("lines %1")).arg(named.join(QStringLiteral(", ")));
    if (lines.size() > linesNamed) {
        text += tr(" and %1 more").arg(countText(lines.size() - linesNamed));
    }
    return text;
}

bool MapEditor::finish(const EditOutcome& outcome, const QString& message, bool keepChoice) {
    QStatusBar* status = m_window.statusBar();
    m_window.noteWarnings(outcome.warnings);
    switch (outcome.status) {
    case EditOutcome::Status::Done:
        m_version = outcome.after;
        if (!keepChoice) {
            // The lines after a removed or restored one have moved: nothing stays chosen.
            m_window.viewState().select({});
            m_window.m_details->clear();
        } else {
            // Moved in place, the chosen spheres keep their lines, if the file read again is the
            // one written (mapShown looks).
            m_window.viewState().keepChoiceByLineOnce();
            m_choiceKeptIn = outcome.after;
        }
        m_pendingMessage = message;
        status->showMessage(message);
        m_window.sayWarnings();
        m_window.reloadOwnWrite();
        emit edited(message);
        return true;
    case EditOutcome::Status::Changed: {
        const QString why =
            tr("%1. It is read again: nothing another program wrote is lost, and the change can "
               "be made again on what the file holds now.")
                .arg(QString::fromStdString(outcome.message));
        m_version.reset();
        status->showMessage(tr("%1 changed since it was read; the change was not made")
                                .arg(QFileInfo(m_window.currentFile()).fileName()));
        m_window.showProblem(why);
        m_window.reloadOwnWrite();
        emit refused(why);
        return false;
    }
    case EditOutcome::Status::Failed:
        break;
    }
    const QString why =
        tr("The change was not made: %1").arg(QString::fromStdString(outcome.message));
    status->showMessage(tr("The change was not made"));
    m_window.showProblem(why);
    emit refused(why);
    return false;
}

void MapEditor::selectAll() {
    ViewState& state = m_window.viewState();
    const auto& map = state.map();
    if (!map) {
        return;
    }
    std::vector<std::size_t> all(map->spheres.size());
    std::iota(all.begin(), all.end(), std::size_t{0});
    state.choose(std::move(all), false, state.selected());
    m_window.statusBar()->showMessage(
        tr("Selected %1").arg(countedWords(state.chosen().size(), tr("sphere"), tr("spheres"))));
}

void MapEditor::selectOverlapping() {
    ViewState& state = m_window.viewState();
    const auto& map = state.map();
    if (!map) {
        return;
    }
    if (!map->complete) {
        m_window.statusBar()->showMessage(tr("The overlaps are still being looked for"));
        return;
    }
    state.choose(laterOfOverlaps(*map), false, std::nullopt);
    const std::size_t chosen = state.chosen().size();
    QString message = tr("Selected %1 %2")
                          .arg(countedWords(chosen, tr("sphere"), tr("spheres")),
                               pluralWord(chosen, tr("that overlaps or repeats an earlier one"),
                                          tr("that overlap or repeat an earlier one")));
    if (const std::uint64_t unlisted = map->findings.unlistedOverlaps; unlisted > 0) {
        message += tr("; %1 more overlapping %2, so not selected")
                       .arg(countText(unlisted), pluralWord(unlisted, tr("pair is not listed"),
                                                            tr("pairs are not listed")));
    }
    m_window.statusBar()->showMessage(message);
}

std::vector<std::uint64_t> MapEditor::chosenLines() const {
    const auto map = m_window.map();
    std::vector<std::uint64_t> lines;
    if (!map) {
        return lines;
    }
    const std::vector<std::size_t>& chosen = m_window.viewState().chosen();
    lines.reserve(chosen.size());
    for (const std::size_t sphere : chosen) {
        lines.push_back(map->spheres[sphere].line);
    }
    return lines;
}

bool MapEditor::deleteChosen() {
    if (!ready()) {
        return false;
    }
    const std::vector<std::uint64_t> lines = chosenLines();
    if (lines.empty()) {
        m_window.statusBar()->showMessage(tr("Nothing is selected to delete"));
        return false;
    }
    const QString message =
        tr("Deleted %1 (%2)")
            .arg(countedWords(lines.size(), tr("sphere"), tr("spheres")), linesText(lines));
    const FileVersion before = *m_version;
    const EditOutcome outcome = deleteLines(localPath(m_window.currentFile()), before, lines);
    if (!finish(outcome, message, false)) {
        return false;
    }
    m_stack.push(new FileChangeCommand(outcome.change, outcome.before, outcome.after, message));
    return true;
}

bool MapEditor::moveChosen(Offset offset) {
    if (!ready()) {
        return false;
    }
    const std::vector<std::uint64_t> lines = chosenLines();
    if (lines.empty()) {
        m_window.statusBar()->showMessage(tr("Nothing is selected to move"));
        return false;
    }
    const QString message =
        tr("Moved %1 by X %2, Y %3, Z %4 (%5)")
            .arg(countedWords(lines.size(), tr("sphere"), tr("spheres")), number(offset.x),
                 number(offset.y), number(offset.z), linesText(lines));
    const EditOutcome outcome =
        moveLines(localPath(m_window.currentFile()), *m_version, lines, offset);
    if (outcome.done() && outcome.change.empty()) {
        // Past 2^53 a small offset changes no coordinate: nothing moved, nothing to undo.
        m_version = outcome.after;
        m_window.noteWarnings(outcome.warnings);
        m_window.sayWarnings();
        const QString why = tr("Nothing moved: at these coordinates the offset is too small to "
                               "change a number");
        m_window.statusBar()->showMessage(why);
        emit refused(why);
        return false;
    }
    if (!finish(outcome, message, true)) {
        return false;
    }
    m_stack.push(new FileChangeCommand(outcome.change, outcome.before, outcome.after, message));
    return true;
}

void MapEditor::pushApplied(FileChange change, FileVersion before, FileVersion after,
                            const QString& description) {
    m_version = after;
    m_stack.push(new FileChangeCommand(std::move(change), before, after, description));
}

void MapEditor::pushNewFile(const QString& path, std::string old, const std::string& lines,
                            const QString& description) {
    // The changes kept are those of the file shown, and this one is shown next.
    m_stack.clear();
    m_path = path;
    const FileVersion before{ContentHash::of(old), old.size()};
    FileChange change;
    change.edits.push_back({0, std::move(old), lines});
    pushApplied(std::move(change), before, FileVersion{ContentHash::of(lines), lines.size()},
                description);
}

bool MapEditor::undo() {
    if (!m_stack.canUndo()) {
        m_window.statusBar()->showMessage(tr("Nothing to undo"));
        return false;
    }
    if (!ready()) {
        return false;
    }
    const auto* command =
        static_cast<const FileChangeCommand*>(m_stack.command(m_stack.index() - 1));
    const std::string path = localPath(m_window.currentFile());
    // The file must hold what the change left, and the undo must give back what it replaced.
    EditOutcome outcome;
    if (*m_version != command->after()) {
        outcome.status = EditOutcome::Status::Changed;
        outcome.message = path + ": changed since it was read; nothing was written";
    } else {
        outcome = applyChange(path, *m_version, command->change().inverse(), &command->before());
    }
    if (!finish(outcome, tr("Undid: %1").arg(command->text()), command->keepsLines())) {
        return false;
    }
    m_stack.undo();
    return true;
}

bool MapEditor::redo() {
    if (!m_stack.canRedo()) {
        m_window.statusBar()->showMessage(tr("Nothing to redo"));
        return false;
    }
    if (!ready()) {
        return false;
    }
    const auto* command = static_cast<const FileChangeCommand*>(m_stack.command(m_stack.index()));
    const std::string path = localPath(m_window.currentFile());
    EditOutcome outcome;
    if (*m_version != command->before()) {
        outcome.status = EditOutcome::Status::Changed;
        outcome.message = path + ": changed since it was read; nothing was written";
    } else {
        outcome = applyChange(path, *m_version, command->change(), &command->after());
    }
    if (!finish(outcome, tr("Redid: %1").arg(command->text()), command->keepsLines())) {
        return false;
    }
    m_stack.redo();
    return true;
}

void MapEditor::chooseOffset() {
    if (m_window.viewState().chosen().empty()) {
        m_window.statusBar()->showMessage(tr("Nothing is selected to move"));
        return;
    }
    if (!m_offsetDialog) {
        auto* dialog = new QDialog(&m_window);
        dialog->setObjectName(QStringLiteral("moveDialog"));
        dialog->setWindowTitle(tr("Move Selected"));
        auto* form = new QFormLayout(dialog);
        const QString names[] = {tr("X offset"), tr("Y offset"), tr("Z offset")};
        const QString ids[] = {QStringLiteral("offsetX"), QStringLiteral("offsetY"),
                               QStringLiteral("offsetZ")};
        std::vector<QDoubleSpinBox*> fields;
        for (int i = 0; i < 3; ++i) {
            auto* field = new QDoubleSpinBox;
            field->setObjectName(ids[i]);
            // Whole units, as generation writes them.
            field->setDecimals(0);
            field->setRange(-1e15, 1e15);
            field->setAccessibleName(names[i]);
            auto* label = new QLabel(names[i] + QLatin1Char(':'));
            label->setBuddy(field);
            form->addRow(label, field);
            fields.push_back(field);
        }
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        buttons->button(QDialogButtonBox::Ok)->setText(tr("Move"));
        buttons->button(QDialogButtonBox::Ok)->setAccessibleName(tr("Move"));
        buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(tr("Cancel"));
        form->addRow(buttons);
        connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        connect(dialog, &QDialog::accepted, this, [this, fields] {
            moveChosen({fields[0]->value(), fields[1]->value(), fields[2]->value()});
        });
        m_offsetDialog = dialog;
    }
    m_offsetDialog->open();
}

} // namespace talvane
