// The map document's edits and their history: each made through map_edit, taken in one place,
// kept as a step that undoes and redoes itself through the one apply.
#include "talvane/counted_words.h"
#include "talvane/local_path.h"
#include "talvane/map_document.h"

#include <QFileInfo>
#include <QLocale>
#include <QUndoCommand>
#include <algorithm>

namespace talvane {

namespace {

constexpr std::size_t linesNamed = 8; // in a message; the rest are counted

QString number(double n) {
    return QLocale().toString(n, 'f', 0);
}

QString linesText(const std::vector<std::uint64_t>& lines) {
    // Plain digits: grouped, "1,255" in a list of lines would read as two of them.
    QStringList named;
    for (std::size_t i = 0; i < std::min(lines.size(), linesNamed); ++i) {
        named << QString::number(lines[i]);
    }
    QString text = (lines.size() == 1 ? MapDocument::tr("line %1") : MapDocument::tr("lines %1"))
                       .arg(named.join(QStringLiteral(", ")));
    if (lines.size() > linesNamed) {
        text += MapDocument::tr(" and %1 more").arg(countText(lines.size() - linesNamed));
    }
    return text;
}

QStringList warningsOf(const EditOutcome& outcome) {
    QStringList warnings;
    for (const std::string& warning : outcome.warnings) {
        warnings << QString::fromLocal8Bit(warning);
    }
    return warnings;
}

QString spheresText(std::size_t count) {
    return countedWords(count, MapDocument::tr("sphere"), MapDocument::tr("spheres"));
}

} // namespace

// A change on disk as the history keeps it: pushed once written, undone by writing its inverse
// and redone by writing it again, each through the document's one apply. A step knows whether
// its change is on disk, so that one whose undo or redo was refused stays where it was.
class MapDocument::Step final : public QUndoCommand {
public:
    Step(MapDocument& document, FileChange change, FileVersion before, FileVersion after,
         const QString& text)
        : m_document(document), m_change(std::move(change)), m_before(before), m_after(after) {
        setText(text);
        // A change that adds or removes lines moves the lines after it: the chosen spheres
        // cannot be found again by their lines.
        std::int64_t lines = 0;
        for (const ByteEdit& edit : m_change.edits) {
            lines += std::count(edit.after.begin(), edit.after.end(), '\n') -
                     std::count(edit.before.begin(), edit.before.end(), '\n');
        }
        m_lines = lines == 0 ? LinesEdited::InPlace : LinesEdited::Shifted;
    }

    void undo() override {
        if (m_onDisk) {
            m_onDisk = !m_document.apply(m_change.inverse(), m_after, m_before,
                                         tr("Undid: %1").arg(text()), m_lines);
        }
    }
    void redo() override {
        if (!m_onDisk) {
            m_onDisk =
                m_document.apply(m_change, m_before, m_after, tr("Redid: %1").arg(text()), m_lines);
        }
    }
    bool onDisk() const { return m_onDisk; }

private:
    static QString tr(const char* text) { return MapDocument::tr(text); }

    MapDocument& m_document;
    FileChange m_change;
    FileVersion m_before;
    FileVersion m_after;
    LinesEdited m_lines = LinesEdited::Shifted;
    bool m_onDisk = true;
};

bool MapDocument::canEdit() {
    QString why;
    if (!m_map) {
        why = tr("Open a map first");
    } else if (isLoading()) {
        why = tr("%1 is being read; the change can be made once it is shown")
                  .arg(QFileInfo(m_path).fileName());
    } else if (!m_version) {
        why = tr("%1 is not a regular file, so it cannot be changed")
                  .arg(QFileInfo(m_path).fileName());
    }
    if (why.isEmpty()) {
        return true;
    }
    emit said(why, 0);
    emit refused(why);
    return false;
}

bool MapDocument::canAdd() {
    if (isLoading() && !m_path.isEmpty()) {
        emit said(tr("The map is still being read; add once it is shown"), 8000);
        return false;
    }
    return true;
}

bool MapDocument::remove(std::vector<std::uint64_t> lines) {
    if (!canEdit()) {
        return false;
    }
    const QString message = tr("Deleted %1 (%2)").arg(spheresText(lines.size()), linesText(lines));
    const EditOutcome outcome = deleteLines(localPath(m_path), *m_version, std::move(lines));
    if (!take(outcome, {message, message, LinesEdited::Shifted})) {
        return false;
    }
    record(outcome.change, outcome.before, outcome.after, message);
    return true;
}

bool MapDocument::move(std::vector<std::uint64_t> lines, Offset offset) {
    if (!canEdit()) {
        return false;
    }
    const QString message = tr("Moved %1 by X %2, Y %3, Z %4 (%5)")
                                .arg(spheresText(lines.size()), number(offset.x), number(offset.y),
                                     number(offset.z), linesText(lines));
    const EditOutcome outcome = moveLines(localPath(m_path), *m_version, std::move(lines), offset);
    if (outcome.done() && outcome.change.empty()) {
        // Past 2^53 a small offset changes no coordinate: nothing moved, nothing to undo.
        m_version = outcome.after;
        emit problem({}, warningsOf(outcome));
        const QString why = tr("Nothing moved: at these coordinates the offset is too small to "
                               "change a number");
        emit said(why, 0);
        emit refused(why);
        return false;
    }
    if (!take(outcome, {message, message, LinesEdited::InPlace})) {
        return false;
    }
    record(outcome.change, outcome.before, outcome.after, message);
    return true;
}

bool MapDocument::add(const std::string& lines, std::size_t count) {
    if (!canAdd()) {
        return false;
    }
    // A pipe or a device is read once, as it comes: what it gave cannot be added to.
    if (!isRegular(m_readState) || !m_version) {
        refuseAddition(tr("%1 is not a regular file: the spheres can be added only to a file "
                          "that the window can read again.")
                           .arg(shownPath(m_path)),
                       {});
        return false;
    }
    const std::uint64_t linesBefore = m_map ? m_map->summary.lines : 0;
    const Edit edit{tr("Added %1 to %2, lines %3 to %4")
                        .arg(spheresText(count), shownPath(QFileInfo(m_path).fileName()),
                             countText(linesBefore + 1), countText(linesBefore + count)),
                    tr("Add %1").arg(spheresText(count)), LinesEdited::Appended, true};
    // Under the lock the command line's --append takes: the spheres kept clear of and the line
    // numbers are those of the map read, so the file must still hold what was read.
    const EditOutcome outcome = appendLines(localPath(m_path), *m_version, lines);
    if (!take(outcome, edit)) {
        return false;
    }
    record(outcome.change, outcome.before, outcome.after, edit.step);
    return true;
}

bool MapDocument::writeNew(const QString& path, const std::string& lines, std::size_t count) {
    if (const QFileInfo chosen(path); chosen.exists() && !chosen.isFile()) {
        // A pipe would freeze the window until read; a device is no map.
        emit problem(
            tr("%1 is not a regular file, so the new map cannot be written to it.").arg(path), {});
        return false;
    }
    // A map chosen to be replaced is read under the lock it is replaced under, for Undo to put
    // back byte for byte.
    const EditOutcome outcome = replaceContent(localPath(path), lines);
    if (!outcome.done()) {
        emit problem(QString::fromLocal8Bit(outcome.message), warningsOf(outcome));
        return false;
    }
    const QString name = shownPath(QFileInfo(path).fileName());
    // The changes kept are those of the file shown, and this one is shown next.
    m_history.clear();
    m_historyOf = path;
    record(outcome.change, outcome.before, outcome.after,
           outcome.change.edits.front().before.empty()
               ? tr("Add %1").arg(spheresText(count))
               : tr("Replace %1 by %2").arg(name, spheresText(count)));
    m_afterRead =
        tr("Wrote %1 to %2, lines 1 to %3").arg(spheresText(count), name, countText(count));
    emit problem({}, warningsOf(outcome));
    open(path);
    return true;
}

bool MapDocument::undo() {
    return walk(true);
}

bool MapDocument::redo() {
    return walk(false);
}

bool MapDocument::walk(bool back) {
    if (back ? !m_history.canUndo() : !m_history.canRedo()) {
        emit said(back ? tr("Nothing to undo") : tr("Nothing to redo"), 0);
        return false;
    }
    if (!canEdit()) {
        return false;
    }
    const auto* step =
        static_cast<const Step*>(m_history.command(m_history.index() - (back ? 1 : 0)));
    back ? m_history.undo() : m_history.redo();
    const bool done = step->onDisk() != back;
    if (!done) {
        // Refused: the step goes back where it was, its change on disk or not as before, and
        // writes nothing on the way.
        back ? m_history.redo() : m_history.undo();
    }
    return done;
}

void MapDocument::record(FileChange change, FileVersion before, FileVersion after,
                         const QString& text) {
    m_version = after;
    m_history.push(new Step(*this, std::move(change), before, after, text));
}

bool MapDocument::apply(const FileChange& change, const FileVersion& from, const FileVersion& to,
                        const QString& message, LinesEdited lines) {
    const std::string path = localPath(m_path);
    // The file must hold what the step leaves it with, and the change must give what it gave.
    EditOutcome outcome;
    if (*m_version != from) {
        outcome.status = EditOutcome::Status::Changed;
        outcome.message = path + ": changed since it was read; nothing was written";
    } else {
        outcome = applyChange(path, from, change, &to);
    }
    return take(outcome, {message, message, lines});
}

bool MapDocument::take(const EditOutcome& outcome, const Edit& edit) {
    if (!outcome.done()) {
        if (edit.addition) {
            refuseAddition(
                outcome.status == EditOutcome::Status::Changed
                    ? tr("%1 changed since the window read it, so nothing was added; it is read "
                         "again: look at the preview once more, then add.")
                          .arg(shownPath(m_path))
                    : QString::fromLocal8Bit(outcome.message),
                warningsOf(outcome));
        } else {
            refuse(outcome);
        }
        return false;
    }
    m_version = outcome.after;
    if (edit.lines == LinesEdited::InPlace) {
        // Moved in place, the chosen spheres keep their lines, if the file read again is the
        // one written.
        m_keptLinesIn = outcome.after;
    }
    emit edited(edit.done, edit.lines);
    m_afterRead = edit.done;
    emit said(edit.done, 0);
    emit problem({}, warningsOf(outcome));
    reloadOwnWrite();
    return true;
}

void MapDocument::refuse(const EditOutcome& outcome) {
    const QStringList warnings = warningsOf(outcome);
    if (outcome.status == EditOutcome::Status::Changed) {
        const QString why =
            tr("%1. It is read again: nothing another program wrote is lost, and the change can "
               "be made again on what the file holds now.")
                .arg(QString::fromStdString(outcome.message));
        m_version.reset();
        emit said(tr("%1 changed since it was read; the change was not made")
                      .arg(QFileInfo(m_path).fileName()),
                  0);
        emit problem(why, warnings);
        reloadOwnWrite();
        emit refused(why);
        return;
    }
    const QString why =
        tr("The change was not made: %1").arg(QString::fromStdString(outcome.message));
    emit said(tr("The change was not made"), 0);
    emit problem(why, warnings);
    emit refused(why);
}

void MapDocument::refuseAddition(const QString& why, const QStringList& warnings) {
    emit said(tr("Nothing was added to %1").arg(shownPath(QFileInfo(m_path).fileName())), 8000);
    emit problem(why, warnings);
    emit refused(why);
    startLoad(m_path, m_map != nullptr);
}

} // namespace talvane
