/*
 * Turns the fields of a form into a request, keeps a preview of it current, and lets the same
 * request leave or enter as a command line. A changed field or a new map notifies the preview
 * worker, which asks back for the request; its result returns by signal and decides the message
 * and whether spheres can be added. Copying joins the form's request and the map's path into shell
 * words. Pasting goes the other way, from words to a reading to the fields, and names whatever the
 * fields could not hold.
 */
#include "talvane/add_spheres_panel.h"

#include "talvane/counted_words.h"
#include "talvane/local_path.h"
#include "talvane/request_command.h"
#include "talvane/shell_words.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace talvane {

namespace {

// A word of the clipboard as a message names it: a pasted megabyte is cut, not shown whole.
QString named(const std::string& word) {
    // A word of 60 characters stays whole; one of 61 becomes its first 60 and an ellipsis.
    constexpr qsizetype longest = 60;
    const QString text = QString::fromStdString(word);
    return text.size() <= longest ? text : text.left(longest) + QChar(0x2026);
}

QString fromStd(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QLabel* messageLabel(const char* name, const QString& accessibleName) {
    auto* label = new QLabel;
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    // Messages can quote pasted words; left to guess the format, Qt could render one holding tags
    // as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setAccessibleName(accessibleName);
    return label;
}

} // namespace

// Gives the bare name if no program lies beside the window or if the search path leads to that
// same file; otherwise the full path of the one beside, so that a copied command does not run a
// different one.
QString commandLineProgram(const QString& windowFolder, const QString& searchPath) {
    const QString name = QStringLiteral("talvane-resgen-cli");
    const auto runnable = [](const QString& file) {
        const QFileInfo info(file);
        return info.isFile() && info.isExecutable();
    };
    // Installed, it is in the window's own folder; in a build, in the folder beside it.
    QString beside;
    for (const QString& folder : {windowFolder, windowFolder + QStringLiteral("/../cli")}) {
        if (runnable(folder + QLatin1Char('/') + name)) {
            beside = QDir::cleanPath(folder + QLatin1Char('/') + name);
            break;
        }
    }
    // The one a shell would run: an empty entry would mean the folder the shell is in, which is
    // not known here.
    QStringList folders = searchPath.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // Given an empty list, findExecutable would search the process's own PATH instead of the one
    // passed in.
    const QString found =
        folders.isEmpty() ? QString() : QStandardPaths::findExecutable(name, folders);
    // Canonical paths see through links: a link in a PATH folder to the program beside the window
    // counts as the same program.
    if (beside.isEmpty() || (!found.isEmpty() && QFileInfo(found).canonicalFilePath() ==
                                                     QFileInfo(beside).canonicalFilePath())) {
        return name;
    }
    return beside;
}

// m_viewTool is built from *m_form, so the class must declare m_form before it. The add action is
// kept as a pointer and must outlive the previews that switch it on and off.
AddSpheresPanel::AddSpheresPanel(QAction* addToMap, QAction* copyCommand, QAction* pasteCommand,
                                 QWidget* parent)
    : QWidget(parent), m_form(new AdditionForm(this)), m_viewTool(*m_form), m_addToMap(addToMap) {
    setObjectName(QStringLiteral("addSpheresPanel"));
    // The worker gets functions, not values, so it reads the fields and the visibility as they are
    // when it asks.
    m_previews =
        new PreviewWorker([this] { return request(); }, [this] { return isVisible(); }, this);
    m_message = messageLabel("refusal", tr("Preview"));
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_pasted = messageLabel("pasted", tr("Pasted command"));
    m_pasted->hide();

    auto* buttons = new QHBoxLayout;
    for (QAction* action : {addToMap, copyCommand, pasteCommand}) {
        auto* button = new QToolButton;
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setAccessibleName(action->text().remove(QLatin1Char('&')));
        buttons->addWidget(button);
    }
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    // Labels and buttons were made without a parent; joining the panel's layout makes them its
    // children, which it deletes.
    layout->addLayout(m_form->layout());
    layout->addWidget(m_message);
    layout->addWidget(m_pasted);
    layout->addLayout(buttons);
    layout->addStretch();

    connect(m_form, &AdditionForm::changed, m_previews, &PreviewWorker::choicesChanged);
    connect(m_previews, &PreviewWorker::changed, this, &AddSpheresPanel::previewsChanged);
    // A preview is due from the start, made once the panel is shown.
    m_previews->choicesChanged();
}

void AddSpheresPanel::setMap(std::shared_ptr<const MapData> map, const QString& file) {
    m_previews->setMap(std::move(map));
    // By its whole path, so that a copied command appends to this file wherever it is run.
    m_file = absolutePath(file);
    // Comes last because request() reads m_file: a preview asked for earlier could still carry the
    // former file's path.
    m_previews->choicesChanged();
}

// The form has no field for the file to append to, so it is added here, for previews and copied
// commands alike.
Request AddSpheresPanel::request() const {
    Request r = m_form->request();
    if (!m_file.isEmpty()) {
        r.append = m_file.toStdString();
    }
    return r;
}

// One entry per argument and no quoting, unlike command(), whose text is meant for a shell to
// split.
QStringList AddSpheresPanel::arguments() const {
    QStringList words;
    for (const std::string& word : commandWords(request())) {
        words << QString::fromStdString(word);
    }
    return words;
}

QString AddSpheresPanel::command() const {
    const QString program =
        commandLineProgram(QCoreApplication::applicationDirPath(), qEnvironmentVariable("PATH"));
    const std::vector<std::string> words{program.toStdString()};
    return QString::fromStdString(shellQuoted(words) + ' ' + shellQuoted(commandWords(request())));
}

// Returns true only if the fields took everything. False has two meanings: the text could not be
// read, and the fields are untouched, or they were filled but something was left out. The reason
// is written to problem without a check, so it must not be null.
bool AddSpheresPanel::setCommand(const QString& text, QString* problem) {
    std::optional<std::vector<std::string>> words = shellWords(text.toStdString());
    if (!words || words->empty()) {
        *problem = tr("The clipboard holds no command line of talvane-resgen-cli.");
        return false;
    }
    // A first word with a dash is already an option, so a command may be pasted without its
    // program. Otherwise only the word's end is compared, which lets a full path through.
    if (!words->front().starts_with('-')) {
        if (!words->front().ends_with("talvane-resgen-cli")) {
            *problem = tr("The clipboard holds a command of %1, not of talvane-resgen-cli.")
                           .arg(named(words->front()));
            return false;
        }
        words->erase(words->begin());
    }
    const CommandReading reading = readCommand(*words);
    if (!reading.failure.empty()) {
        *problem =
            tr("The command cannot be read: %1").arg(QString::fromStdString(reading.failure));
        return false;
    }
    // The fields change here, and the form announces it once after filling them all.
    const QStringList left = notTaken(reading, m_form->setRequest(reading.request));
    if (left.isEmpty()) {
        m_pasted->hide();
        return true;
    }
    // A clipboard of thousands of words is named in part: laid out whole, it froze the panel.
    constexpr qsizetype mostNamed = 10;
    // With 13 left over, ten are named, followed by "and 3 more".
    QStringList shown = left.mid(0, mostNamed);
    if (left.size() > mostNamed) {
        shown << tr("and %1 more").arg(QLocale().toString(left.size() - mostNamed));
    }
    *problem = tr("Not taken from the command: %1.").arg(shown.join(QStringLiteral("; ")));
    // This note stays until a later paste is taken whole; a paste that cannot be read leaves it
    // standing.
    m_pasted->setText(*problem);
    m_pasted->show();
    return false;
}

// What a pasted command gave that the fields do not hold, in the order given: options the panel
// has no field for, words that are no choice, values too long for their field; then the words
// that are no option.
QStringList AddSpheresPanel::notTaken(const CommandReading& reading,
                                      const std::vector<RequestSlot>& tooLong) const {
    QStringList left;
    for (const OptionRow* option : reading.given) {
        const QString name = fromStd(option->name);
        const auto wrong = std::ranges::find(reading.notChoices, option,
                                             &std::pair<const OptionRow*, std::string>::first);
        // The first reason that fits wins, so an option is listed once for each time it was given.
        if (!option->noField.empty()) {
            left << QStringLiteral("%1 (%2)").arg(name, tr(option->noField.data()));
        } else if (wrong != reading.notChoices.end()) {
            left << QStringLiteral("%1 %2 (not a choice of it)").arg(name, named(wrong->second));
        } else if (std::ranges::find(tooLong, option->slot) != tooLong.end()) {
            // std::get throws if the slot is of another kind; those in tooLong come from the
            // form's text fields, so they hold this one.
            const auto text = std::get<std::optional<std::string> Request::*>(option->slot);
            left << tr("%1 (longer than the field's %2 characters)")
                        .arg(name, QLocale().toString(m_form->maxLength(text)));
        }
    }
    for (const std::string& word : reading.unknown) {
        left << (word.starts_with('-') ? tr("%1 (an unknown option)") : tr("%1 (not an option)"))
                    .arg(named(word));
    }
    return left;
}

void AddSpheresPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt marks a widget visible before its show event, so the worker's visibility function already
    // answers true.
    m_previews->wantedNow();
}

void AddSpheresPanel::previewsChanged() {
    if (const auto preview = m_previews->current()) {
        showPreviewState(*preview);
    } else {
        // Without a current preview nothing may be added; the message keeps its last text until
        // the next result.
        m_addToMap->setEnabled(false);
    }
    emit previewChanged();
}

// A refusal replaces the whole message and blocks adding, while overlaps and warnings are only
// reported. For 400 spheres with 3 overlapping it reads "400 new spheres, 3 of them overlapping
// the map.", then a line for each warning.
void AddSpheresPanel::showPreviewState(const AdditionPreview& p) {
    QString text;
    if (!p.refusal.empty()) {
        text = QString::fromStdString(p.refusal);
        m_message->setStyleSheet(QStringLiteral("color: #e06c5a;"));
    } else {
        text = countedWords(p.at.size(), tr("new sphere"), tr("new spheres"));
        if (p.overlapCount > 0) {
            text += tr(", %1 of them overlapping the map").arg(countText(p.overlapCount));
        }
        text += QLatin1Char('.');
        for (const std::string& warning : p.warnings) {
            text += QLatin1Char('\n') + QString::fromStdString(warning);
        }
        // Clears the red that an earlier refusal may have left.
        m_message->setStyleSheet(QString());
    }
    m_message->setText(text);
    m_addToMap->setEnabled(p.refusal.empty());
}

} // namespace talvane
