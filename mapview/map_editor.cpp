/*
 * Turns menu commands and gestures in the views into selections and edits. Selections go to the
 * shared view state as places in the current map's sphere list; edits go to the document as line
 * numbers, which chosenLines looks up just before each edit. A drag in a view and the typed offset
 * both end in moveChosen, so they meet the same checks. Undo and redo are left to the document,
 * whose history also drives the state of the two menu actions.
 */
#include "talvane/map_editor.h"

#include "talvane/chosen_spheres.h"
#include "talvane/counted_words.h"
#include "talvane/map_document.h"
#include "talvane/map_view.h"
#include "talvane/view_state.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QUndoStack>
#include <cmath>
#include <numeric>

namespace talvane {

// The window becomes the Qt parent and so deletes the editor. The document and the view state are
// held by reference and must outlive it.
MapEditor::MapEditor(MapDocument& document, ViewState& state, const std::vector<MapView*>& views,
                     QMainWindow& window)
    : QObject(&window), m_document(document), m_state(state), m_window(window) {
    connect(&m_document, &MapDocument::edited, this,
            [this](const QString& message) { emit edited(message); });
    connect(&m_document, &MapDocument::refused, this, &MapEditor::refused);
    followViews(views);
}

// Pass each view once: lambda connections are not checked for duplicates, so a second call with
// the same view would handle each of its gestures twice.
void MapEditor::followViews(const std::vector<MapView*>& views) {
    for (MapView* view : views) {
        // The plane is read here once and copied into the handlers below. Whatever is not XY is
        // treated as XZ.
        const bool top = view->plane() == SphereGrid::Plane::XY;
        connect(view, &MapView::sphereAdded, this, [this](std::optional<std::size_t> sphere) {
            if (sphere) {
                m_state.choose({*sphere}, true, sphere);
            }
        });
        connect(
            view, &MapView::bandChosen, this,
            [this, top](double a0, double b0, double a1, double b1, bool add) {
                const auto& map = m_state.map();
                if (!map) {
                    return;
                }
                // Of the spheres the view draws, those that may be chosen.
                m_state.choose(
                    m_state.spheresInBand(top ? SphereGrid::Plane::XY : SphereGrid::Plane::XZ, a0,
                                          b0, a1, b1),
                    add, std::nullopt);
                // The count is read back after choosing, so a band that adds reports the whole
                // selection, not just what it caught.
                say(tr("Selected %1")
                        .arg(countedWords(m_state.chosen().size(), tr("sphere"), tr("spheres"))));
            });
        connect(view, &MapView::chosenDragged, this, [this, top](double da, double db) {
            // Whole units, as generation writes them.
            da = std::round(da);
            db = std::round(db);
            // A drag of 0.4 and -0.3 rounds to 0 and -0, which both compare equal to 0.0, so a
            // tiny slip of the mouse makes no edit.
            if (da == 0.0 && db == 0.0) {
                return;
            }
            // The second drag axis is Y seen from the top and Z from the side: a drag of 12 and -5
            // becomes {12, -5, 0} or {12, 0, -5}.
            moveChosen(top ? Offset{da, db, 0.0} : Offset{da, 0.0, db});
        });
    }
}

// Call this once, while the history is still empty: both actions start disabled, and the stack's
// signals report only later changes.
void MapEditor::addActions(QMenu* edit, QMenu* view) {
    QUndoStack& stack = m_document.history();
    m_undo = edit->addAction(tr("Undo"), this, &MapEditor::undo);
    m_undo->setObjectName(QStringLiteral("undo"));
    m_undo->setShortcut(QKeySequence::Undo);
    m_undo->setEnabled(false);
    m_redo = edit->addAction(tr("Redo"), this, &MapEditor::redo);
    m_redo->setObjectName(QStringLiteral("redo"));
    // The fixed keys come first, and the platform's own redo keys work beside them.
    m_redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence::Redo});
    m_redo->setEnabled(false);
    connect(&stack, &QUndoStack::canUndoChanged, m_undo, &QAction::setEnabled);
    connect(&stack, &QUndoStack::canRedoChanged, m_redo, &QAction::setEnabled);
    connect(&stack, &QUndoStack::undoTextChanged, m_undo,
            [this](const QString& text) { m_undo->setToolTip(tr("Undo: %1").arg(text)); });
    connect(&stack, &QUndoStack::redoTextChanged, m_redo,
            [this](const QString& text) { m_redo->setToolTip(tr("Redo: %1").arg(text)); });
    edit->addSeparator();
    QAction* all = edit->addAction(tr("Select &All"), this, &MapEditor::selectAll);
    all->setObjectName(QStringLiteral("selectAll"));
    all->setShortcut(QKeySequence::SelectAll);
    // Made apart from the menus and owned by the editor because both menus show it. One shared
    // action also keeps its shortcut from being ambiguous.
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

QUndoStack& MapEditor::undoStack() {
    return m_document.history();
}

std::optional<FileVersion> MapEditor::version() const {
    return m_document.version();
}

void MapEditor::pushApplied(FileChange change, FileVersion before, FileVersion after,
                            const QString& description) {
    m_document.record(std::move(change), before, after, description);
}

void MapEditor::say(const QString& message) {
    // No timeout is given, so the message stays until another replaces it or the bar is cleared.
    m_window.statusBar()->showMessage(message);
}

void MapEditor::selectAll() {
    const auto& map = m_state.map();
    if (!map) {
        return;
    }
    std::vector<std::size_t> all(map->spheres.size());
    std::iota(all.begin(), all.end(), std::size_t{0});
    // The list 0, 1, 2 and so on replaces the selection, while the current selected sphere is
    // passed along to remain so.
    m_state.choose(std::move(all), false, m_state.selected());
    say(tr("Selected %1").arg(countedWords(m_state.chosen().size(), tr("sphere"), tr("spheres"))));
}

void MapEditor::selectOverlapping() {
    const auto& map = m_state.map();
    if (!map) {
        return;
    }
    // The loader hands out a first look before it searches for overlaps and sets this flag at the
    // very end, so an earlier answer would be drawn from unfinished findings.
    if (!map->complete) {
        say(tr("The overlaps are still being looked for"));
        return;
    }
    m_state.choose(laterOfOverlaps(*map), false, std::nullopt);
    const std::size_t chosen = m_state.chosen().size();
    QString message = tr("Selected %1 %2")
                          .arg(countedWords(chosen, tr("sphere"), tr("spheres")),
                               pluralWord(chosen, tr("that overlaps or repeats an earlier one"),
                                          tr("that overlap or repeat an earlier one")));
    // This counts pairs, not spheres: with 1,200 pairs found and 1,000 listed it is 200. It cannot
    // be added to the number chosen.
    if (const std::uint64_t unlisted = map->findings.unlistedOverlaps; unlisted > 0) {
        message += tr("; %1 more overlapping %2, so not selected")
                       .arg(countText(unlisted), pluralWord(unlisted, tr("pair is not listed"),
                                                            tr("pairs are not listed")));
    }
    say(message);
}

std::vector<std::uint64_t> MapEditor::chosenLines() const {
    const auto& map = m_state.map();
    std::vector<std::uint64_t> lines;
    if (!map) {
        return lines;
    }
    lines.reserve(m_state.chosen().size());
    for (const std::size_t sphere : m_state.chosen()) {
        lines.push_back(map->spheres[sphere].line);
    }
    return lines;
}

bool MapEditor::deleteChosen() {
    // Asked before the selection is looked at, so a document that cannot be edited never leads to
    // the message about an empty selection.
    if (!m_document.canEdit()) {
        return false;
    }
    std::vector<std::uint64_t> lines = chosenLines();
    if (lines.empty()) {
        say(tr("Nothing is selected to delete"));
        return false;
    }
    return m_document.remove(std::move(lines));
}

// The offset is passed on as given; rounding to whole units is up to the callers. False means that
// editing is not possible, nothing is chosen or the document's move returned false.
bool MapEditor::moveChosen(Offset offset) {
    if (!m_document.canEdit()) {
        return false;
    }
    std::vector<std::uint64_t> lines = chosenLines();
    if (lines.empty()) {
        say(tr("Nothing is selected to move"));
        return false;
    }
    return m_document.move(std::move(lines), offset);
}

bool MapEditor::undo() {
    return m_document.undo();
}

bool MapEditor::redo() {
    return m_document.redo();
}

void MapEditor::chooseOffset() {
    if (m_state.chosen().empty()) {
        say(tr("Nothing is selected to move"));
        return;
    }
    // Built on first use and then kept, so the offsets typed last time are still there. Opening
    // does not wait for an answer: the move runs from the dialog's accepted signal.
    if (!m_offsetDialog) {
        m_offsetDialog = makeOffsetDialog();
    }
    m_offsetDialog->open();
}

QDialog* MapEditor::makeOffsetDialog() {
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
        // The default range of 0 to 99.99 would shut out negative offsets. A double holds every
        // whole number up to 2^53, about 9e15, so each value in this range is exact.
        field->setRange(-1e15, 1e15);
        field->setAccessibleName(names[i]);
        auto* label = new QLabel(names[i] + QLatin1Char(':'));
        label->setBuddy(field);
        form->addRow(label, field);
        fields.push_back(field);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // Only the text changes; the button keeps its accept role, so the box still emits accepted.
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Move"));
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName(tr("Move"));
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(tr("Cancel"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // The fields belong to the dialog that sends this signal, so the copied pointers are valid
    // whenever it runs. With the editor as context, the connection ends if the editor goes first.
    connect(dialog, &QDialog::accepted, this, [this, fields] {
        moveChosen({fields[0]->value(), fields[1]->value(), fields[2]->value()});
    });
    return dialog;
}

} // namespace talvane
