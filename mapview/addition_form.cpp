#include "talvane/addition_form.h"

#include "talvane/request_options.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <algorithm>
#include <iterator>
#include <span>

namespace talvane {

namespace {

using Text = std::optional<std::string> Request::*;

// When a field is part of the request.
enum class Given {
    Always,
    WhenFilled,
    WhenChecked, // by the check box before it
    ForTheShape, // a size: when the shape chosen takes it and it holds something
};

} // namespace

// A field under the label of its option: its object name, when it is given, its text (or its
// choice's word) at first, the words shown while it is empty, and a check box before it.
struct FieldRow {
    RequestSlot option;
    const char* name;
    Given given = Given::WhenFilled;
    const char* start = "";
    const char* placeholder = nullptr;
    const char* boxName = nullptr;
    const char* boxText = nullptr;
    // A choice whose list goes on with the choices of a second option: where the spheres lie,
    // a band or a shape. Having no first choice, it stays as it is when a paste gives neither.
    std::optional<RequestSlot> then = std::nullopt;
};

namespace {

const char* const mapsCentre =
    QT_TRANSLATE_NOOP("talvane::AdditionForm", "the map's centre; click a view");
const char* const noRate = QT_TRANSLATE_NOOP("talvane::AdditionForm", "none");
const char* const flatBox = QT_TRANSLATE_NOOP("talvane::AdditionForm", "F&lat");
const char* const gapBox = QT_TRANSLATE_NOOP("talvane::AdditionForm", "Keep a &gap");

using R = Request;
using G = Given;

// The fields top to bottom, a row each, the seed's with its button beside it. They start as a
// map maker would: a belt of the examples' sizes.
const FieldRow fieldRows[] = {
    {.option = &R::kind, .name = "kind", .given = G::Always, .start = "asteroid"},
    {.option = &R::band, .name = "where", .given = G::Always, .start = "far", .then = &R::shape},
    {.option = &R::inner, .name = "inner", .given = G::ForTheShape},
    {.option = &R::outer, .name = "outer", .given = G::ForTheShape},
    {.option = &R::thickness, .name = "thickness", .given = G::ForTheShape},
    {.option = &R::to, .name = "to", .given = G::ForTheShape},
    {.option = &R::width, .name = "width", .given = G::ForTheShape},
    {.option = &R::center, .name = "center", .placeholder = mapsCentre},
    {.option = &R::count, .name = "count", .given = G::Always, .start = "400"},
    {.option = &R::perSphere, .name = "perSphere", .given = G::Always, .start = "20"},
    {.option = &R::radius, .name = "radius", .given = G::Always, .start = "1500"},
    {.option = &R::distribution, .name = "distribution", .given = G::Always, .start = "belt"},
    {.option = &R::rate, .name = "rate", .placeholder = noRate},
    {.option = &R::flat,
     .name = "flatZ",
     .given = G::WhenChecked,
     .start = "0",
     .boxName = "flat",
     .boxText = flatBox},
    {.option = &R::minGap,
     .name = "minGap",
     .given = G::WhenChecked,
     .start = "0",
     .boxName = "useMinGap",
     .boxText = gapBox},
    {.option = &R::seed, .name = "seed"},
};

QString withoutKey(const QString& label) {
    return QString(label).remove(QLatin1Char('&'));
}

// The label of an option's field, as the table gives it.
QString labelOf(RequestSlot option) {
    return AdditionForm::tr(optionOf(option).field.data());
}

QString fromStd(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool isChoice(const FieldRow& row) {
    return optionOf(row.option).value == ValueKind::Choice;
}

// The option and the value of a choice's item: the row's own choices, then those of `then`.
std::pair<RequestSlot, int> chosen(const FieldRow& row, int item) {
    const auto first = optionOf(row.option).choices;
    const auto at = static_cast<std::size_t>(item);
    if (at < first.size() || !row.then) {
        return {row.option, first[at].value};
    }
    return {*row.then, optionOf(*row.then).choices[at - first.size()].value};
}

// The item of a value of the row's option or of `then`.
int itemOf(const FieldRow& row, RequestSlot option, int value) {
    const auto first = optionOf(row.option).choices;
    const auto of = [value](std::span<const ChoiceRow> choices) {
        return static_cast<int>(std::ranges::find(choices, value, &ChoiceRow::value) -
                                choices.begin());
    };
    return option == row.option ? of(first)
                                : static_cast<int>(first.size()) + of(optionOf(option).choices);
}

} // namespace

AdditionForm::AdditionForm(QObject* parent) : QObject(parent), m_layout(new QFormLayout) {
    m_layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    for (const FieldRow& row : fieldRows) {
        Widgets& widgets = m_fields.emplace_back();
        if (isChoice(row)) {
            addChoice(row, widgets);
        } else {
            addText(row, widgets);
        }
    }
    for (const Widgets& widgets : m_fields) {
        if (widgets.line != nullptr) {
            connect(widgets.line, &QLineEdit::textChanged, this, &AdditionForm::fieldsChanged);
        }
        if (widgets.choice != nullptr) {
            connect(widgets.choice, &QComboBox::currentIndexChanged, this,
                    &AdditionForm::fieldsChanged);
        }
        if (widgets.box != nullptr) {
            connect(widgets.box, &QCheckBox::toggled, this, &AdditionForm::fieldsChanged);
        }
    }
    drawNewSeed();
    updateShapeFields();
}

// A choice's box under its option's label, an item a choice.
void AdditionForm::addChoice(const FieldRow& row, Widgets& widgets) {
    auto* box = widgets.choice = new QComboBox;
    box->setObjectName(QString::fromLatin1(row.name));
    const auto addItems = [this, box](RequestSlot option) {
        for (const ChoiceRow& choice : optionOf(option).choices) {
            box->addItem(tr(choice.label.data()), fromStd(choice.word));
        }
    };
    addItems(row.option);
    if (row.then) {
        addItems(*row.then);
    }
    box->setCurrentIndex(box->findData(QString::fromLatin1(row.start)));
    const QString label = labelOf(row.option);
    auto* caption = new QLabel(label);
    caption->setBuddy(box);
    box->setAccessibleName(withoutKey(label));
    m_layout->addRow(caption, box);
}

// A field under its option's label, with its check box before it or the seed's button after.
void AdditionForm::addText(const FieldRow& row, Widgets& widgets) {
    const QString label = labelOf(row.option);
    auto* field = widgets.line = new QLineEdit(QString::fromLatin1(row.start));
    field->setObjectName(QString::fromLatin1(row.name));
    field->setAccessibleName(withoutKey(label));
    if (row.placeholder != nullptr) {
        field->setPlaceholderText(tr(row.placeholder));
    }
    auto* caption = new QLabel(label);
    caption->setBuddy(field);
    const bool seed = row.option == RequestSlot(&Request::seed);
    if (row.boxText == nullptr && !seed) {
        m_layout->addRow(caption, field);
        return;
    }
    // A choice and its number on one row, or the seed and a new one.
    auto* beside = new QHBoxLayout;
    if (row.boxText != nullptr) {
        widgets.box = new QCheckBox(tr(row.boxText));
        widgets.box->setObjectName(QString::fromLatin1(row.boxName));
        widgets.box->setAccessibleName(withoutKey(widgets.box->text()));
        beside->addWidget(widgets.box);
    }
    beside->addWidget(field, 1);
    if (seed) {
        auto* newSeed = new QPushButton(tr("&New Seed"));
        newSeed->setObjectName(QStringLiteral("newSeed"));
        newSeed->setAccessibleName(tr("New Seed"));
        connect(newSeed, &QPushButton::clicked, this, &AdditionForm::drawNewSeed);
        beside->addWidget(newSeed);
    }
    m_layout->addRow(caption, beside);
}

Request AdditionForm::request() const {
    Request r;
    // The choices first: a size is given when the shape chosen takes it.
    for (std::size_t i = 0; i < std::size(fieldRows); ++i) {
        if (const QComboBox* choice = m_fields[i].choice) {
            const auto [option, value] = chosen(fieldRows[i], choice->currentIndex());
            setChoice(r, option, value);
        }
    }
    for (std::size_t i = 0; i < std::size(fieldRows); ++i) {
        const FieldRow& row = fieldRows[i];
        const Widgets& widgets = m_fields[i];
        if (widgets.line == nullptr) {
            continue;
        }
        const QString text = widgets.line->text();
        const std::optional<ShapeSize> size = optionOf(row.option).size;
        bool given = !text.isEmpty();
        switch (row.given) {
        case Given::Always:
            given = true;
            break;
        case Given::WhenChecked:
            given = widgets.box->isChecked();
            break;
        case Given::ForTheShape:
            given = given && r.shape && takesSize(*r.shape, *size);
            break;
        case Given::WhenFilled:
            break;
        }
        if (given) {
            r.*std::get<Text>(row.option) = text.toStdString();
        }
    }
    return r;
}

std::vector<RequestSlot> AdditionForm::setRequest(const Request& request) {
    std::vector<RequestSlot> tooLong;
    m_filling = true;
    for (std::size_t i = 0; i < std::size(fieldRows); ++i) {
        const FieldRow& row = fieldRows[i];
        const Widgets& widgets = m_fields[i];
        if (widgets.choice != nullptr) {
            takeChoice(row, widgets.choice, request);
            continue;
        }
        const std::optional<std::string>& value = request.*std::get<Text>(row.option);
        const QString text = value ? QString::fromStdString(*value) : QString();
        // A text longer than the field would be cut short without a word: it is named instead,
        // and the field left empty.
        const bool taken = value && text.size() <= widgets.line->maxLength();
        if (value && !taken) {
            tooLong.push_back(row.option);
        }
        widgets.line->setText(taken                             ? text
                              : row.given == Given::WhenChecked ? QString::fromLatin1(row.start)
                                                                : QString());
        if (widgets.box != nullptr) {
            widgets.box->setChecked(taken);
        }
    }
    if (!request.seed || std::ranges::find(tooLong, RequestSlot(&Request::seed)) != tooLong.end()) {
        drawNewSeed();
    }
    m_filling = false;
    fieldsChanged();
    return tooLong;
}

// A choice given, of the row's option or of the one after it; or the first, but where the
// spheres lie.
void AdditionForm::takeChoice(const FieldRow& row, QComboBox* choice, const Request& request) {
    for (const RequestSlot option : {row.then.value_or(row.option), row.option}) {
        if (const std::optional<int> value = choiceIn(request, option)) {
            choice->setCurrentIndex(itemOf(row, option, *value));
            return;
        }
    }
    if (!row.then) {
        choice->setCurrentIndex(0);
    }
}

QLineEdit* AdditionForm::lineOf(Text slot) const {
    const auto row = std::ranges::find(fieldRows, RequestSlot(slot), &FieldRow::option);
    return m_fields[static_cast<std::size_t>(row - std::begin(fieldRows))].line;
}

void AdditionForm::setText(Text slot, const QString& text) {
    lineOf(slot)->setText(text);
}

QString AdditionForm::text(Text slot) const {
    return lineOf(slot)->text();
}

int AdditionForm::maxLength(Text slot) const {
    return lineOf(slot)->maxLength();
}

void AdditionForm::drawNewSeed() {
    setText(&Request::seed, QString::number(QRandomGenerator::global()->generate64()));
}

// The sizes the shape chosen does not take are greyed out, out of the way.
void AdditionForm::updateShapeFields() {
    const std::optional<ShapeKind> shape = request().shape;
    for (std::size_t i = 0; i < std::size(fieldRows); ++i) {
        if (const std::optional<ShapeSize> size = optionOf(fieldRows[i].option).size) {
            m_fields[i].line->setEnabled(shape && takesSize(*shape, *size));
        }
    }
}

void AdditionForm::fieldsChanged() {
    if (m_filling) {
        return;
    }
    updateShapeFields();
    emit changed();
}

} // namespace talvane
