#include "talvane/add_spheres_panel.h"

#include "talvane/cli/generated_lines.h"
#include "talvane/cli/options.h"
#include "talvane/counted_words.h"
#include "talvane/local_path.h"
#include "talvane/map_renderer.h"
#include "talvane/numbers.h"
#include "talvane/random_source.h"
#include "talvane/sphere_index.h"
#include "talvane/wording.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <map>
#include <ranges>

namespace talvane {

namespace {

// For the words drawn in the views.
struct MapWindowWords {
    Q_DECLARE_TR_FUNCTIONS(MapWindowWords)
};

constexpr int previewDelayMs = 120; // typing a number redraws once, not at every digit
// The most one addition holds: a second or so to make and draw, some 200 MB of memory.
constexpr double maxPreviewSpheres = 1'000'000;
constexpr double maxPreviewBytes = 256.0 * (1 << 20);

// The colours of the spheres to come: apart from the map's gold, blue, red and green.
const QColor previewColour{0xff, 0x4f, 0xd8};
const QColor outlineColour{0xff, 0xb0, 0xf0};

// Options a command may carry that the panel has no field for, and why.
const std::map<std::string, const char*> refusedOptions{
    {"--output", "the panel adds the lines to the map shown"},
    {"--preview", "the panel draws the preview in the views"},
    {"--clear-of", "the panel keeps clear of the map shown only"},
    {"--force", "the panel adds only to a map it has read"},
    {"--append", nullptr}, // the map shown is the file added to
};

const char* const whereChoices[][2] = {
    {"Band: really far", "really-far"},
    {"Band: far", "far"},
    {"Band: close", "close"},
    {"Band: really close", "really-close"},
    {"Ball", "ball"},
    {"Shell", "shell"},
    {"Ring", "ring"},
    {"Lane", "lane"},
};
constexpr int firstShape = 4;

// A word of the clipboard as a message names it: a pasted megabyte is cut, not shown whole.
QString named(const QString& word) {
    constexpr qsizetype longest = 60;
    return word.size() <= longest ? word : word.left(longest) + QChar(0x2026);
}

std::string toStd(const QString& text) {
    return text.toStdString();
}

} // namespace

std::shared_ptr<const AdditionPreview>
makeAdditionPreview(const std::vector<std::string>& words, const std::vector<MapSphere>& map,
                    std::shared_ptr<const SphereIndex>& mapIndex) {
    auto preview = std::make_shared<AdditionPreview>();
    preview->words = words;
    std::string message;
    const auto parsed = cli::parseCommandLine(words, message);
    const auto* command = std::get_if<cli::Command>(&parsed);
    const auto* options = command ? std::get_if<cli::GenerateOptions>(command) : nullptr;
    if (options == nullptr) {
        preview->refusal = message.empty() ? std::string("These options make no lines.") : message;
        return preview;
    }
    preview->warnings = cli::oddTextWarnings(options->values);
    // The command line streams its lines; the panel holds them, their places and their overlap
    // marks, and draws them all: beyond a bound it would exhaust memory, not show a preview.
    const PlannedRequest planned = planRequest(options->values, cli::countLimitOf(*options));
    if (const auto* request = std::get_if<GenerationRequest>(&planned)) {
        const double lineBytes = 200.0 + static_cast<double>(request->distributionName.size() +
                                                             request->regenerationRate.size());
        if (request->count > maxPreviewSpheres || request->count * lineBytes > maxPreviewBytes) {
            preview->refusal =
                "The panel adds at most " + groupedDigits(maxPreviewSpheres) +
                " spheres, and at most " + groupedDigits(maxPreviewBytes / (1 << 20)) +
                " MB of lines, at a time. Please ask for fewer, or add more with further "
                "additions or with talvane-resgen-cli --append.";
            return preview;
        }
    }
    const std::unique_ptr<RandomSource> random = randomSourceOf(options->seed);
    auto made = cli::generateLines(*options, map, *random);
    if (auto* refusal = std::get_if<std::string>(&made)) {
        preview->refusal = std::move(*refusal);
        return preview;
    }
    auto& lines = std::get<cli::GeneratedLines>(made);
    preview->text = std::move(lines.text);
    preview->at = std::move(lines.at);
    preview->radius = lines.radius;
    preview->layer = layerOf(options->kind);
    if (lines.shape) {
        preview->outline = lines.shape->outline();
    }
    preview->center = options->center.value_or(SpherePosition{});
    if (!mapIndex) {
        auto index = std::make_shared<SphereIndex>(SphereIndex::Sorting::OnSettle);
        SphereIndex::Id id = 0;
        for (const MapSphere& s : map) {
            index->insert({s.x, s.y, s.z, s.radius}, id++);
        }
        index->settle();
        mapIndex = std::move(index);
    }
    preview->overlaps.resize(preview->at.size());
    for (std::size_t i = 0; i < preview->at.size(); ++i) {
        const SpherePosition& p = preview->at[i];
        if (mapIndex->anyWithin(p.x, p.y, p.z, preview->radius, 0)) {
            preview->overlaps[i] = true;
            ++preview->overlapCount;
        }
    }
    return preview;
}

void drawAdditionPreview(QPainter& painter, const AdditionPreview& preview, SphereGrid::Plane plane,
                         const ViewTransform& t) {
    const bool top = plane == SphereGrid::Plane::XY;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (preview.outline) {
        QPen pen(outlineColour, 1.5, Qt::DashLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        for (const OutlinePath& path : top ? preview.outline->top : preview.outline->side) {
            QPolygonF points;
            points.reserve(static_cast<qsizetype>(path.points.size()));
            for (const auto& p : path.points) {
                points << t.toScreen(p[0], p[1]);
            }
            if (path.closed) {
                painter.drawPolygon(points);
            } else {
                painter.drawPolyline(points);
            }
        }
    }
    const double rA = std::max(preview.radius * t.scaleA, 1.5);
    const double rB = std::max(preview.radius * t.scaleB, 1.5);
    const QRectF visible(QPointF(-rA, -rB), t.size + QSizeF(2 * rA, 2 * rB));
    QColor fill = previewColour;
    fill.setAlpha(90);
    // Those that would overlap the map: the overlap's red inside the new spheres' own colour.
    QColor overlapFill = mapColours::overlap;
    overlapFill.setAlpha(200);
    // Those too small to show as circles are dots, drawn in one call. Smoothing many large
    // translucent circles that cover each other costs ten times as much as drawing them plain
    // (a second for ten thousand in a stretched side view): only a few are smoothed and filled.
    const bool dots = rA <= 2 && rB <= 2;
    constexpr std::size_t mostSmoothed = 2000;
    for (const bool overlapping : {false, true}) {
        QPolygonF points;
        for (std::size_t i = 0; i < preview.at.size(); ++i) {
            if (preview.overlaps[i] != overlapping) {
                continue;
            }
            const SpherePosition& p = preview.at[i];
            const QPointF at = t.toScreen(p.x, top ? p.y : p.z);
            if (visible.contains(at)) {
                points << at;
            }
        }
        const QColor& line = previewColour;
        if (dots) {
            // Squares of three pixels without smoothing: the raster engine's fast way.
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setPen(
                QPen(overlapping ? mapColours::overlap : line, 3, Qt::SolidLine, Qt::SquareCap));
            painter.drawPoints(points);
            continue;
        }
        if (rA <= 2 || rB <= 2) {
            // A circle stretched to a few pixels across is a stroke, drawn in one call.
            QList<QLineF> strokes;
            strokes.reserve(points.size());
            const QPointF half = rA <= 2 ? QPointF(0, rB) : QPointF(rA, 0);
            for (const QPointF& at : points) {
                strokes << QLineF(at - half, at + half);
            }
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setPen(
                QPen(overlapping ? mapColours::overlap : line, 3, Qt::SolidLine, Qt::FlatCap));
            painter.drawLines(strokes);
            continue;
        }
        const bool few = static_cast<std::size_t>(points.size()) <= mostSmoothed;
        painter.setRenderHint(QPainter::Antialiasing, few);
        painter.setPen(QPen(line, 1));
        if (few) {
            painter.setBrush(overlapping ? overlapFill : fill);
        } else {
            painter.setBrush(Qt::NoBrush);
        }
        for (const QPointF& at : points) {
            painter.drawEllipse(at, rA, rB);
        }
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Named in its colour, above the axis's numbers.
    const QString full =
        countedWords(preview.at.size(), MapWindowWords::tr("new sphere"),
                     MapWindowWords::tr("new spheres")) +
        (preview.overlapCount > 0
             ? MapWindowWords::tr(", %1 overlapping").arg(countText(preview.overlapCount))
             : QString());
    const QFontMetricsF metrics(painter.font());
    // In a narrow view its end gives way, so that the count stays whole and in sight.
    const QString legend =
        metrics.elidedText(full, Qt::ElideRight, std::max(0.0, t.size.width() - 16 - 26));
    QRectF box(0, 0, metrics.horizontalAdvance(legend) + 26, metrics.height() + 6);
    box.moveBottomRight(QPointF(t.size.width() - 8, t.size.height() - metrics.height() - 12));
    painter.setPen(Qt::NoPen);
    painter.setBrush(mapColours::textShade);
    painter.drawRoundedRect(box, 3, 3);
    painter.setBrush(previewColour);
    painter.drawRect(QRectF(box.left() + 6, box.center().y() - 4, 8, 8));
    painter.setPen(mapColours::label);
    painter.drawText(box.adjusted(20, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, legend);
    if (preview.center) {
        const QPointF c =
            t.toScreen(preview.center->x, top ? preview.center->y : preview.center->z);
        painter.setPen(QPen(outlineColour, 2));
        painter.drawLine(c - QPointF(7, 0), c + QPointF(7, 0));
        painter.drawLine(c - QPointF(0, 7), c + QPointF(0, 7));
    }
    painter.restore();
}

std::optional<QStringList> shellWords(const QString& text) {
    QStringList words;
    QString word;
    bool inWord = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\')) {
            if (i + 1 == text.size()) {
                return std::nullopt;
            }
            const QChar next = text[++i];
            if (next == QLatin1Char('\n')) {
                continue; // a line continued
            }
            if (next == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
                continue;
            }
            word += next;
            inWord = true;
        } else if (c == QLatin1Char('\'')) {
            const qsizetype end = text.indexOf(QLatin1Char('\''), i + 1);
            if (end < 0) {
                return std::nullopt;
            }
            word += text.mid(i + 1, end - i - 1);
            inWord = true;
            i = end;
        } else if (c == QLatin1Char('"')) {
            inWord = true;
            for (++i;; ++i) {
                if (i >= text.size()) {
                    return std::nullopt;
                }
                if (text[i] == QLatin1Char('"')) {
                    break;
                }
                if (text[i] == QLatin1Char('\\') && i + 1 < text.size() &&
                    QStringLiteral("\"\\$`\n").contains(text[i + 1])) {
                    ++i;
                    if (text[i] == QLatin1Char('\n')) {
                        continue;
                    }
                }
                word += text[i];
            }
        } else if (c.isSpace()) {
            if (inWord) {
                words << word;
                word.clear();
                inWord = false;
            }
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) {
        words << word;
    }
    return words;
}

QString shellQuoted(const QStringList& words) {
    QStringList quoted;
    for (const QString& word : words) {
        const bool plain = !word.isEmpty() && std::all_of(word.begin(), word.end(), [](QChar c) {
            return c.isLetterOrNumber() || QStringLiteral("-_./,:=+@%").contains(c);
        });
        if (plain) {
            quoted << word;
        } else {
            QString w = word;
            w.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
            quoted << QLatin1Char('\'') + w + QLatin1Char('\'');
        }
    }
    return quoted.join(QLatin1Char(' '));
}

AddSpheresPanel::AddSpheresPanel(QAction* addToMap, QAction* copyCommand, QAction* pasteCommand,
                                 QWidget* parent)
    : QWidget(parent), m_addToMap(addToMap) {
    setObjectName(QStringLiteral("addSpheresPanel"));
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    const auto named = [form](QWidget* field, const QString& label) {
        auto* caption = new QLabel(label);
        caption->setBuddy(field);
        field->setAccessibleName(QString(label).remove(QLatin1Char('&')));
        form->addRow(caption, field);
    };
    m_kind = new QComboBox;
    m_kind->setObjectName(QStringLiteral("kind"));
    m_kind->addItem(tr("Asteroids"), QStringLiteral("asteroid"));
    m_kind->addItem(tr("Dust clouds"), QStringLiteral("dustcloud"));
    named(m_kind, tr("&Kind"));
    m_where = new QComboBox;
    m_where->setObjectName(QStringLiteral("where"));
    for (const auto& [label, word] : whereChoices) {
        m_where->addItem(tr(label), QString::fromLatin1(word));
    }
    named(m_where, tr("&Where"));
    m_inner = addField(form, tr("&Inner radius"), QStringLiteral("inner"));
    m_outer = addField(form, tr("&Outer radius"), QStringLiteral("outer"));
    m_thickness = addField(form, tr("Thickness"), QStringLiteral("thickness"));
    m_to = addField(form, tr("Lane &to (X,Y,Z)"), QStringLiteral("to"));
    m_width = addField(form, tr("Lane width"), QStringLiteral("width"));
    m_center = addField(form, tr("&Centre (X,Y,Z)"), QStringLiteral("center"));
    m_center->setPlaceholderText(tr("the map's centre; click a view"));
    m_count = addField(form, tr("Co&unt"), QStringLiteral("count"));
    m_perSphere = addField(form, tr("&Per sphere"), QStringLiteral("perSphere"));
    m_radius = addField(form, tr("&Radius"), QStringLiteral("radius"));
    m_distribution = addField(form, tr("&Distribution"), QStringLiteral("distribution"));
    m_rate = addField(form, tr("Regeneration r&ate"), QStringLiteral("rate"));
    m_rate->setPlaceholderText(tr("none"));
    // A choice and its number on one row, the row named by the number's label.
    const auto optional = [form](QCheckBox* box, QLineEdit* field, const QString& label) {
        auto* row = new QHBoxLayout;
        row->addWidget(box);
        row->addWidget(field, 1);
        auto* caption = new QLabel(label);
        caption->setBuddy(field);
        field->setAccessibleName(QString(label).remove(QLatin1Char('&')));
        box->setAccessibleName(box->text().remove(QLatin1Char('&')));
        form->addRow(caption, row);
    };
    m_flat = new QCheckBox(tr("F&lat"));
    m_flat->setObjectName(QStringLiteral("flat"));
    m_flatZ = new QLineEdit(QStringLiteral("0"));
    m_flatZ->setObjectName(QStringLiteral("flatZ"));
    optional(m_flat, m_flatZ, tr("Flat at &Z"));
    m_gap = new QCheckBox(tr("Keep a &gap"));
    m_gap->setObjectName(QStringLiteral("useMinGap"));
    m_minGap = new QLineEdit(QStringLiteral("0"));
    m_minGap->setObjectName(QStringLiteral("minGap"));
    optional(m_gap, m_minGap, tr("&Min gap"));
    m_seed = new QLineEdit;
    m_seed->setObjectName(QStringLiteral("seed"));
    m_seed->setAccessibleName(tr("Seed"));
    auto* newSeed = new QPushButton(tr("&New Seed"));
    newSeed->setObjectName(QStringLiteral("newSeed"));
    newSeed->setAccessibleName(tr("New Seed"));
    connect(newSeed, &QPushButton::clicked, this, &AddSpheresPanel::drawNewSeed);
    {
        auto* row = new QHBoxLayout;
        row->addWidget(m_seed, 1);
        row->addWidget(newSeed);
        auto* seed = new QLabel(tr("&Seed"));
        seed->setBuddy(m_seed);
        form->addRow(seed, row);
    }

    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("refusal"));
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_message->setAccessibleName(tr("Preview"));
    m_pasted = new QLabel;
    m_pasted->setObjectName(QStringLiteral("pasted"));
    m_pasted->setWordWrap(true);
    m_pasted->setTextFormat(Qt::PlainText);
    m_pasted->setAccessibleName(tr("Pasted command"));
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
    layout->addLayout(form);
    layout->addWidget(m_message);
    layout->addWidget(m_pasted);
    layout->addLayout(buttons);
    layout->addStretch();

    // Choices a map maker would start from: a belt of the examples' sizes.
    m_count->setText(QStringLiteral("400"));
    m_perSphere->setText(QStringLiteral("20"));
    m_radius->setText(QStringLiteral("1500"));
    m_distribution->setText(QStringLiteral("belt"));
    m_where->setCurrentIndex(1);

    m_delay.setSingleShot(true);
    m_delay.setInterval(previewDelayMs);
    connect(&m_delay, &QTimer::timeout, this, &AddSpheresPanel::startPreview);
    for (QLineEdit* field : findChildren<QLineEdit*>()) {
        connect(field, &QLineEdit::textChanged, this, &AddSpheresPanel::choicesChanged);
    }
    for (QComboBox* box : {m_kind, m_where}) {
        connect(box, &QComboBox::currentIndexChanged, this, &AddSpheresPanel::choicesChanged);
    }
    for (QCheckBox* box : {m_flat, m_gap}) {
        connect(box, &QCheckBox::toggled, this, &AddSpheresPanel::choicesChanged);
    }
    drawNewSeed();
    updateShapeFields();
    m_addToMap->setEnabled(false);
}

AddSpheresPanel::~AddSpheresPanel() {
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
    }
}

QLineEdit* AddSpheresPanel::addField(QFormLayout* form, const QString& label, const QString& name) {
    auto* field = new QLineEdit;
    field->setObjectName(name);
    auto* caption = new QLabel(label);
    caption->setBuddy(field);
    field->setAccessibleName(QString(label).remove(QLatin1Char('&')));
    form->addRow(caption, field);
    return field;
}

void AddSpheresPanel::setMap(std::shared_ptr<const MapData> map, const QString& file) {
    if (map != m_map) {
        m_mapIndex.reset();
    }
    m_map = std::move(map);
    // By its whole path, so that a copied command appends to this file wherever it is run.
    m_file = absolutePath(file);
    choicesChanged();
}

QStringList AddSpheresPanel::arguments() const {
    QStringList words;
    words << QStringLiteral("--kind") << m_kind->currentData().toString();
    const bool shape = m_where->currentIndex() >= firstShape;
    const QString where = m_where->currentData().toString();
    words << (shape ? QStringLiteral("--shape") : QStringLiteral("--band")) << where;
    if (shape) {
        const std::pair<QLineEdit*, const char*> sizes[] = {{m_inner, "--inner"},
                                                            {m_outer, "--outer"},
                                                            {m_thickness, "--thickness"},
                                                            {m_to, "--to"},
                                                            {m_width, "--width"}};
        for (const auto& [field, option] : sizes) {
            if (field->isEnabled() && !field->text().isEmpty()) {
                words << QString::fromLatin1(option) << field->text();
            }
        }
    }
    if (!m_center->text().isEmpty()) {
        words << QStringLiteral("--center") << m_center->text();
    }
    words << QStringLiteral("--count") << m_count->text() << QStringLiteral("--per-sphere")
          << m_perSphere->text() << QStringLiteral("--radius") << m_radius->text()
          << QStringLiteral("--distribution") << m_distribution->text();
    if (!m_rate->text().isEmpty()) {
        words << QStringLiteral("--rate") << m_rate->text();
    }
    if (m_flat->isChecked()) {
        words << QStringLiteral("--flat") << m_flatZ->text();
    }
    if (m_gap->isChecked()) {
        words << QStringLiteral("--min-gap") << m_minGap->text();
    }
    if (!m_seed->text().isEmpty()) {
        words << QStringLiteral("--seed") << m_seed->text();
    }
    if (!m_file.isEmpty()) {
        words << QStringLiteral("--append") << m_file;
    }
    return words;
}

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
    const QString found =
        folders.isEmpty() ? QString() : QStandardPaths::findExecutable(name, folders);
    if (beside.isEmpty() || (!found.isEmpty() && QFileInfo(found).canonicalFilePath() ==
                                                     QFileInfo(beside).canonicalFilePath())) {
        return name;
    }
    return beside;
}

QString AddSpheresPanel::command() const {
    const QString program =
        commandLineProgram(QCoreApplication::applicationDirPath(), qEnvironmentVariable("PATH"));
    return shellQuoted({program}) + QLatin1Char(' ') + shellQuoted(arguments());
}

bool AddSpheresPanel::setCommand(const QString& text, QString* problem) {
    const std::optional<QStringList> read = shellWords(text);
    if (!read || read->isEmpty()) {
        *problem = tr("The clipboard holds no command line of talvane-resgen-cli.");
        return false;
    }
    QStringList words = *read;
    if (!words.first().startsWith(QLatin1Char('-'))) {
        if (!words.first().endsWith(QStringLiteral("talvane-resgen-cli"))) {
            *problem = tr("The clipboard holds a command of %1, not of talvane-resgen-cli.")
                           .arg(named(words.first()));
            return false;
        }
        words.removeFirst();
    }
    const std::map<QString, QLineEdit*> fields{{QStringLiteral("--inner"), m_inner},
                                               {QStringLiteral("--outer"), m_outer},
                                               {QStringLiteral("--thickness"), m_thickness},
                                               {QStringLiteral("--to"), m_to},
                                               {QStringLiteral("--width"), m_width},
                                               {QStringLiteral("--center"), m_center},
                                               {QStringLiteral("--count"), m_count},
                                               {QStringLiteral("--per-sphere"), m_perSphere},
                                               {QStringLiteral("--radius"), m_radius},
                                               {QStringLiteral("--distribution"), m_distribution},
                                               {QStringLiteral("--rate"), m_rate},
                                               {QStringLiteral("--flat"), m_flatZ},
                                               {QStringLiteral("--min-gap"), m_minGap},
                                               {QStringLiteral("--seed"), m_seed}};
    QStringList notTaken;
    m_filling = true;
    for (QLineEdit* field : fields | std::views::values) {
        field->clear();
    }
    m_flatZ->setText(QStringLiteral("0"));
    m_minGap->setText(QStringLiteral("0"));
    m_flat->setChecked(false);
    m_gap->setChecked(false);
    m_kind->setCurrentIndex(0);
    bool seeded = false;
    for (qsizetype i = 0; i < words.size(); ++i) {
        QString option = words[i];
        std::optional<QString> value;
        if (const qsizetype equals = option.indexOf(QLatin1Char('=')); equals > 0) {
            value = option.mid(equals + 1);
            option.truncate(equals);
        }
        const bool flag = option == QStringLiteral("--force");
        const auto take = [&]() -> std::optional<QString> {
            if (value) {
                return value;
            }
            if (flag || i + 1 >= words.size()) {
                return std::nullopt;
            }
            return words[++i];
        };
        if (const auto found = fields.find(option); found != fields.end()) {
            const std::optional<QString> v = take();
            if (v && v->size() > found->second->maxLength()) {
                // The field would cut it without a word: say so, and leave the field empty.
                notTaken << tr("%1 (longer than the field's %2 characters)")
                                .arg(option, QLocale().toString(found->second->maxLength()));
                continue;
            }
            found->second->setText(v.value_or(QString()));
            if (option == QStringLiteral("--flat")) {
                m_flat->setChecked(true);
            } else if (option == QStringLiteral("--min-gap")) {
                m_gap->setChecked(true);
            } else if (option == QStringLiteral("--seed")) {
                seeded = true;
            }
        } else if (option == QStringLiteral("--kind") || option == QStringLiteral("--band") ||
                   option == QStringLiteral("--shape")) {
            const QString v = take().value_or(QString());
            QComboBox* box = option == QStringLiteral("--kind") ? m_kind : m_where;
            const int index = box->findData(v);
            if (index < 0) {
                notTaken << QStringLiteral("%1 %2 (not a choice of it)").arg(option, named(v));
            } else {
                box->setCurrentIndex(index);
            }
        } else if (const auto refused = refusedOptions.find(toStd(option));
                   refused != refusedOptions.end()) {
            const std::optional<QString> v = take();
            if (refused->second != nullptr) {
                notTaken << QStringLiteral("%1 (%2)").arg(option, tr(refused->second));
            }
            (void)v;
        } else {
            notTaken << (option.startsWith(QLatin1Char('-')) ? tr("%1 (an unknown option)")
                                                             : tr("%1 (not an option)"))
                            .arg(named(option));
        }
    }
    if (!seeded) {
        drawNewSeed();
    }
    m_filling = false;
    updateShapeFields();
    choicesChanged();
    if (notTaken.isEmpty()) {
        m_pasted->hide();
        return true;
    }
    // A clipboard of thousands of words is named in part: laid out whole, it froze the panel.
    constexpr qsizetype mostNamed = 10;
    QStringList shown = notTaken.mid(0, mostNamed);
    if (notTaken.size() > mostNamed) {
        shown << tr("and %1 more").arg(QLocale().toString(notTaken.size() - mostNamed));
    }
    *problem = tr("Not taken from the command: %1.").arg(shown.join(QStringLiteral("; ")));
    m_pasted->setText(*problem);
    m_pasted->show();
    return false;
}

std::vector<AddSpheresPanel::Handle> AddSpheresPanel::handles(bool top) const {
    std::vector<Handle> all;
    const QString where = m_where->currentData().toString();
    if (m_where->currentIndex() < firstShape) {
        return all;
    }
    const SpherePosition c = readPoint(toStd(m_center->text())).value_or(SpherePosition{});
    const double cb = top ? c.y : c.z;
    const auto whole = [](double v) { return QString::fromStdString(numberText(std::round(v))); };
    const bool ring = where == QStringLiteral("ring");
    // A radius is how far the handle is from the centre: in a ring's side view, along X only.
    const auto radius = [=](double a, double b) {
        return whole(ring && !top ? std::abs(a - c.x) : std::hypot(a - c.x, b - cb));
    };
    if (where == QStringLiteral("lane")) {
        const std::optional<SpherePosition> to = readPoint(toStd(m_to->text()));
        if (to) {
            all.push_back({m_to, to->x, top ? to->y : to->z, [=](double a, double b) {
                               const double y = top ? std::round(b) : to->y;
                               const double z = top ? to->z : std::round(b);
                               return QString::fromStdString(numberText(std::round(a)) + "," +
                                                             numberText(y) + "," + numberText(z));
                           }});
        }
        return all;
    }
    for (QLineEdit* field : {m_outer, m_inner}) {
        const std::optional<double> r = parseNumber(toStd(field->text()));
        if (field->isEnabled() && r) {
            all.push_back({field, c.x + *r, cb, radius});
        }
    }
    const std::optional<double> inner = parseNumber(toStd(m_inner->text()));
    const std::optional<double> outer = parseNumber(toStd(m_outer->text()));
    const std::optional<double> thick = parseNumber(toStd(m_thickness->text()));
    if (ring && !top && inner && outer) {
        all.push_back({m_thickness, c.x + (*inner + *outer) / 2, c.z + thick.value_or(0) / 2,
                       [=](double, double b) { return whole(2 * std::abs(b - c.z)); }});
    }
    return all;
}

void AddSpheresPanel::drawHandles(QPainter& painter, bool top, const ViewTransform& t) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(outlineColour);
    for (const Handle& h : handles(top)) {
        const QPointF at = t.toScreen(h.a, h.b);
        painter.drawRect(QRectF(at - QPointF(4, 4), QSizeF(8, 8)));
    }
    painter.restore();
}

std::function<void(double, double)> AddSpheresPanel::grabHandle(bool top, QPointF pos,
                                                                const ViewTransform& t) {
    constexpr double reach = 8; // pixels from a handle that still take it
    for (const Handle& h : handles(top)) {
        const QPointF at = t.toScreen(h.a, h.b);
        if (std::abs(at.x() - pos.x()) <= reach && std::abs(at.y() - pos.y()) <= reach) {
            return [field = h.field, value = h.value](double a, double b) {
                field->setText(value(a, b));
            };
        }
    }
    return {};
}

void AddSpheresPanel::setCenter(double x, double y) {
    const std::optional<SpherePosition> now = readPoint(toStd(m_center->text()));
    const double z = now ? now->z : 0;
    m_center->setText(QString::fromStdString(numberText(std::round(x)) + "," +
                                             numberText(std::round(y)) + "," + numberText(z)));
}

void AddSpheresPanel::setCenterZ(double z) {
    const std::optional<SpherePosition> now = readPoint(toStd(m_center->text()));
    const SpherePosition p = now.value_or(SpherePosition{});
    m_center->setText(QString::fromStdString(numberText(p.x) + "," + numberText(p.y) + "," +
                                             numberText(std::round(z))));
}

void AddSpheresPanel::drawNewSeed() {
    m_seed->setText(QString::number(QRandomGenerator::global()->generate64()));
}

void AddSpheresPanel::updateShapeFields() {
    const QString where = m_where->currentData().toString();
    const bool ball = where == QStringLiteral("ball"), shell = where == QStringLiteral("shell"),
               ring = where == QStringLiteral("ring"), lane = where == QStringLiteral("lane");
    m_inner->setEnabled(shell || ring);
    m_outer->setEnabled(ball || shell || ring);
    m_thickness->setEnabled(ring);
    m_to->setEnabled(lane);
    m_width->setEnabled(lane);
}

void AddSpheresPanel::choicesChanged() {
    if (m_filling) {
        return;
    }
    updateShapeFields();
    m_dirty = true;
    m_preview.reset();
    m_addToMap->setEnabled(false);
    m_delay.start();
    emit previewChanged();
}

void AddSpheresPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_dirty) {
        m_delay.start();
    }
}

void AddSpheresPanel::startPreview() {
    // Made when the panel is shown; one under way is followed by another when it is made.
    if (m_worker || !m_dirty || !isVisible()) {
        return;
    }
    m_dirty = false;
    const std::uint64_t generation = ++m_generation;
    std::vector<std::string> words;
    for (const QString& word : arguments()) {
        words.push_back(toStd(word));
    }
    std::shared_ptr<const MapData> map = m_map;
    std::shared_ptr<const SphereIndex> index = m_mapIndex;
    m_worker = QThread::create([this, generation, words = std::move(words), map, index]() mutable {
        static const std::vector<MapSphere> none;
        auto preview = makeAdditionPreview(words, map ? map->spheres.all() : none, index);
        QMetaObject::invokeMethod(
            this,
            [this, generation, preview = std::move(preview), map = std::move(map),
             index = std::move(index)]() mutable {
                if (map == m_map) {
                    m_mapIndex = std::move(index);
                }
                previewMade(generation, std::move(preview));
            },
            Qt::QueuedConnection);
    });
    m_worker->start();
}

void AddSpheresPanel::previewMade(std::uint64_t generation,
                                  std::shared_ptr<const AdditionPreview> preview) {
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
        m_worker = nullptr;
    }
    if (generation == m_generation && !m_dirty) {
        m_preview = std::move(preview);
        showPreviewState();
        emit previewChanged();
    }
    if (m_dirty && !m_delay.isActive()) {
        startPreview();
    }
}

std::shared_ptr<const AdditionPreview> AddSpheresPanel::currentPreview() const {
    return m_preview;
}

std::shared_ptr<const AdditionPreview> AddSpheresPanel::previewNow() {
    if (m_preview && !m_dirty) {
        return m_preview;
    }
    m_delay.stop();
    if (m_worker) {
        m_worker->wait(); // its result, queued, is dropped as out of date
        delete m_worker;
        m_worker = nullptr;
    }
    ++m_generation;
    m_dirty = false;
    std::vector<std::string> words;
    for (const QString& word : arguments()) {
        words.push_back(toStd(word));
    }
    static const std::vector<MapSphere> none;
    m_preview = makeAdditionPreview(words, m_map ? m_map->spheres.all() : none, m_mapIndex);
    showPreviewState();
    emit previewChanged();
    return m_preview;
}

void AddSpheresPanel::showPreviewState() {
    const AdditionPreview& p = *m_preview;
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
        m_message->setStyleSheet(QString());
    }
    m_message->setText(text);
    m_addToMap->setEnabled(p.refusal.empty());
}

} // namespace talvane
