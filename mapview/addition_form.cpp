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

// When a field's text is part of the request.
enum class Given {
    Always,
    WhenFilled,
    WhenChecked, // by the check box before it
    ForTheShape, // a size: when the shape chosen takes it and it holds something
};

} // namespace

// A field of a number or a name under the label of its option: its object name, when it is
// given, its text at first, the words shown while it is empty, and a check box before it.
struct FieldRow {
    Text option;
    const char* name;
    Given given = Given::WhenFilled;
    const char* start = "";
    const char* placeholder = nullptr;
    const char* boxName = nullptr;
    const char* boxText = nullptr;
};

namespace {

const char* const mapsCentre =
    QT_TRANSLATE_NOOP("talvane::AdditionForm", "the map's centre; click a view");
const char* const noRate = QT_TRANSLATE_NOOP("talvane::AdditionForm", "none");
const char* const flatBox = QT_TRANSLATE_NOOP("talvane::AdditionForm", "F&lat");
const char* const gapBox = QT_TRANSLATE_NOOP("talvane::AdditionForm", "Keep a &gap");

using R = Request;

// The fields after the kind and where, top to bottom; the seed's has its button beside it. They
// start as a map maker would: a belt of the examples' sizes.
const FieldRow fieldRows[] = {
    {&R::inner, "inner", Given::ForTheShape},
    {&R::outer, "outer", Given::ForTheShape},
    {&R::thickness, "thickness", Given::ForTheShape},
    {&R::to, "to", Given::ForTheShape},
    {&R::width, "width", Given::ForTheShape},
    {&R::center, "center", Given::WhenFilled, "", mapsCentre},
    {&R::count, "count", Given::Always, "400"},
    {&R::perSphere, "perSphere", Given::Always, "20"},
    {&R::radius, "radius", Given::Always, "1500"},
    {&R::distribution, "distribution", Given::Always, "belt"},
    {&R::rate, "rate", Given::WhenFilled, "", noRate},
    {&R::flat, "flatZ", Given::WhenChecked, "0", nullptr, "flat", flatBox},
    {&R::minGap, "minGap", Given::WhenChecked, "0", nullptr, "useMinGap", gapBox},
    {&R::seed, "seed"},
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

// The value of a choice's item, and the item of a value.
int valueAt(std::span<const ChoiceRow> choices, int index) {
    return choices[static_cast<std::size_t>(index)].value;
}
int indexOf(std::span<const ChoiceRow> choices, int value) {
    return static_cast<int>(std::ranges::find(choices, value, &ChoiceRow::value) - choices.begin());
}

std::size_t rowIndex(Text slot) {
    return static_cast<std::size_t>(std::ranges::find(fieldRows, slot, &FieldRow::option) -
                                    std::begin(fieldRows));
}

} // namespace

AdditionForm::AdditionForm(QObject* parent) : QObject(parent), m_layout(new QFormLayout) {
    m_layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    addChoice(&Request::kind, "kind", m_kind = new QComboBox);
    addWhere();
    for (const FieldRow& row : fieldRows) {
        addField(row);
    }
    m_where->setCurrentIndex(1); // a band far out
    for (QLineEdit* field : m_lines) {
        connect(field, &QLineEdit::textChanged, this, &AdditionForm::fieldsChanged);
    }
    for (QComboBox* box : {m_kind, m_where}) {
        connect(box, &QComboBox::currentIndexChanged, this, &AdditionForm::fieldsChanged);
    }
    for (QCheckBox* box : m_boxes) {
        if (box != nullptr) {
            connect(box, &QCheckBox::toggled, this, &AdditionForm::fieldsChanged);
        }
    }
    drawNewSeed();
    updateShapeFields();
}

// A choice's box under its option's label, an item a choice.
void AdditionForm::addChoice(RequestSlot option, const char* name, QComboBox* box) {
    box->setObjectName(QString::fromLatin1(name));
    for (const ChoiceRow& choice : optionOf(option).choices) {
        box->addItem(tr(choice.label.data()), fromStd(choice.word));
    }
    const QString label = labelOf(option);
    auto* caption = new QLabel(label);
    caption->setBuddy(box);
    box->setAccessibleName(withoutKey(label));
    m_layout->addRow(caption, box);
}

// The bands, then the shapes: where the spheres lie is one or the other.
void AdditionForm::addWhere() {
    m_where = new QComboBox;
    addChoice(&Request::band, "where", m_where);
    for (const ChoiceRow& choice : shapeChoices()) {
        m_where->addItem(tr(choice.label.data()), fromStd(choice.word));
    }
}

// A field under its option's label, with its check box before it or the seed's button after.
void AdditionForm::addField(const FieldRow& row) {
    const QString label = labelOf(row.option);
    auto* field = new QLineEdit(QString::fromLatin1(row.start));
    field->setObjectName(QString::fromLatin1(row.name));
    field->setAccessibleName(withoutKey(label));
    if (row.placeholder != nullptr) {
        field->setPlaceholderText(tr(row.placeholder));
    }
    m_lines.push_back(field);
    QCheckBox* box = row.boxText != nullptr ? new QCheckBox(tr(row.boxText)) : nullptr;
    m_boxes.push_back(box);
    auto* caption = new QLabel(label);
    caption->setBuddy(field);
    if (box == nullptr && row.option != &Request::seed) {
        m_layout->addRow(caption, field);
        return;
    }
    // A choice and its number on one row, or the seed and a new one.
    auto* beside = new QHBoxLayout;
    if (box != nullptr) {
        box->setObjectName(QString::fromLatin1(row.boxName));
        box->setAccessibleName(withoutKey(box->text()));
        beside->addWidget(box);
    }
    beside->addWidget(field, 1);
    if (row.option == &Request::seed) {
        auto* newSeed = new QPushButton(tr("&New Seed"));
        newSeed->setObjectName(QStringLiteral("newSeed"));
        newSeed->setAccessibleName(tr("New Seed"));
        connect(newSeed, &QPushButton::clicked, this, &AdditionForm::drawNewSeed);
        beside->addWidget(newSeed);
    }
    m_layout->addRow(caption, beside);
}

std::optional<ShapeKind> AdditionForm::shape() const {
    const auto shapes = shapeChoices();
    const auto at = static_cast<std::size_t>(m_where->currentIndex()) - bandChoices().size();
    if (at >= shapes.size()) {
        return std::nullopt;
    }
    return static_cast<ShapeKind>(shapes[at].value);
}

Request AdditionForm::request() const {
    Request r;
    r.kind = static_cast<ResourceKind>(valueAt(kindChoices(), m_kind->currentIndex()));
    r.shape = shape();
    if (!r.shape) {
        r.band = static_cast<DistanceBand>(valueAt(bandChoices(), m_where->currentIndex()));
    }
    for (std::size_t i = 0; i < std::size(fieldRows); ++i) {
        const FieldRow& row = fieldRows[i];
        const QString text = m_lines[i]->text();
        const std::optional<ShapeSize> size = optionOf(row.option).size;
        bool given = !text.isEmpty();
        switch (row.given) {
        case Given::Always:
            given = true;
            break;
        case Given::WhenChecked:
            given = m_boxes[i]->isChecked();
            break;
        case Given::ForTheShape:
            given = given && r.shape && takesSize(*r.shape, *size);
            break;
        case Given::WhenFilled:
            break;
        }
        if (given) {
            r.*row.option = text.toStdString();
        }
    }
    return r;
}

std::vector<RequestSlot> AdditionForm::setRequest(const Request& request) {
    std::vector<RequestSlot> tooLong;
    m_filling = true;
    for (std::size_t i = 0; i < std::size(fieldRows); ++i) {
        const FieldRow& row = fieldRows[i];
        QLineEdit* field = m_lines[i];
        const std::optional<std::string>& value = request.*row.option;
        const QString text = value ? QString::fromStdString(*value) : QString();
        // A text longer than the field would be cut short without a word: it is named instead,
        // and the field left empty.
        if (value && text.size() > field->maxLength()) {
            tooLong.push_back(row.option);
        }
        const bool taken = value && text.size() <= field->maxLength();
        field->setText(taken                             ? text
                       : row.given == Given::WhenChecked ? QString::fromLatin1(row.start)
                                                         : QString());
        if (m_boxes[i] != nullptr) {
            m_boxes[i]->setChecked(taken);
        }
    }
    m_kind->setCurrentIndex(
        indexOf(kindChoices(), static_cast<int>(request.kind.value_or(ResourceKind::Asteroid))));
    if (request.shape) {
        m_where->setCurrentIndex(static_cast<int>(bandChoices().size()) +
                                 indexOf(shapeChoices(), static_cast<int>(*request.shape)));
    } else if (request.band) {
        m_where->setCurrentIndex(indexOf(bandChoices(), static_cast<int>(*request.band)));
    }
    if (!request.seed || std::ranges::find(tooLong, RequestSlot(&Request::seed)) != tooLong.end()) {
        drawNewSeed();
    }
    m_filling = false;
    fieldsChanged();
    return tooLong;
}

QLineEdit* AdditionForm::lineOf(Text slot) const {
    return m_lines[rowIndex(slot)];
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
    const std::optional<ShapeKind> kind = shape();
    for (std::size_t i = 0; i < std::size(fieldRows); ++i) {
        if (const std::optional<ShapeSize> size = optionOf(fieldRows[i].option).size) {
            m_lines[i]->setEnabled(kind && takesSize(*kind, *size));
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
