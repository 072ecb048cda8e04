#include "talvane/generator_window.h"

#include "talvane/output_box.h"
#include "talvane/refusal_text.h"
#include "talvane/wrapping_button.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

namespace talvane {

namespace {

enum class Kind { Label, Field, Button, CheckBox, Option, Output, Picture };

// Captions that both windows share; an empty caption on a label or button is one of the
// window's own, from its design.
struct ControlSpec {
    std::string_view name;
    Kind kind;
    std::string_view caption;
    bool shown = true;
};

constexpr std::string_view credits =
    "Creator: Talvane Map Tools                                          Web Name: talvane-maps"
    "                                           E-Mail Address: maps@talvane.example"
    "                                            Verison 2.3";

constexpr ControlSpec controls[] = {
    {"Label7", Kind::Label,
     "Make sure you fill in each area or it will malfunction!!!  Even though it looks wierd when "
     "it comes out it still works!!!  When you have generated what you want just cut and paste "
     "it in your Resource File!!!"},
    {"Command1", Kind::Button, "Generate Really Far Away From Center"},
    {"Command2", Kind::Button, "Generate Far Away From Center"},
    {"Command3", Kind::Button, "Generate Close to Center"},
    {"Command4", Kind::Button, "Generate Really Close to Center"},
    {"Text1", Kind::Output, ""},
    {"Label8", Kind::Label, credits},
    {"", Kind::CheckBox, "Regeneration"}, // Check1 or Check2
    {"Command5", Kind::Button, ""},
    {"Label2", Kind::Label, "Distribution File Name"},
    {"Text2", Kind::Field, ""},
    {"Label3", Kind::Label, ".dist"},
    {"Label4", Kind::Label, ""},
    {"Text3", Kind::Field, ""},
    {"Label6", Kind::Label, ""},
    {"Text5", Kind::Field, ""},
    {"Label5", Kind::Label, ""},
    {"Text4", Kind::Field, ""},
    {"Label9", Kind::Label, "Rate of Regeneration 0 - 7", false},
    {"Text6", Kind::Field, "", false},
    {"Label1", Kind::Label, "3D?"},
    {"Opty", Kind::Option, "Yes"},
    {"Optn", Kind::Option, "No"},
    {"Label10", Kind::Label, "Z Coordinates", false},
    {"Text7", Kind::Field, "0", false},
    {"Picture1", Kind::Picture, ""},
};
static_assert(std::size(controls) == controlCount);

QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string_view ownCaption(std::string_view name, const WindowDesign& design) {
    if (name == "Command5") {
        return design.switchCaption;
    }
    if (name == "Label4") {
        return design.perSphereCaption;
    }
    if (name == "Label5") {
        return design.sphereCountCaption;
    }
    if (name == "Label6") {
        return design.radiusCaption;
    }
    return {};
}

QRect pixels(const Twips& t) {
    return {t.left / twipsPerPixel, t.top / twipsPerPixel, t.width / twipsPerPixel,
            t.height / twipsPerPixel};
}

QWidget* makeControl(Kind kind, const QString& caption, QWidget* parent) {
    switch (kind) {
    case Kind::Label: {
        auto* label = new QLabel(caption, parent);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
    }
    case Kind::Field:
        // Qt's own length limit of 32767 characters stays: a longer paste is cut there.
        return new QLineEdit(caption, parent);
    case Kind::Button: {
        auto* button = new WrappingButton(caption, parent);
        button->setAutoDefault(true); // Enter on a focused button clicks it, as space does
        return button;
    }
    case Kind::CheckBox:
        return new QCheckBox(caption, parent);
    case Kind::Option:
        return new QRadioButton(caption, parent);
    case Kind::Output:
        return new OutputBox(parent);
    case Kind::Picture:
        break;
    }
    auto* picture = new QLabel(parent);
    picture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    picture->setLineWidth(2);
    picture->setPixmap(QPixmap(QStringLiteral(":/assets/banner.jpg")));
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture->setFocusPolicy(Qt::TabFocus); // the banner is a stop in the focus order
    return picture;
}

} // namespace

GeneratorWindow::GeneratorWindow(const WindowDesign& design, RandomSource& random, QWidget* parent)
    : QWidget(parent), m_design(design), m_random(random) {
    setObjectName(design.id == WindowId::Form1 ? QStringLiteral("Form1") : QStringLiteral("Form2"));
    setWindowTitle(qt(design.caption));
    // The layout is drawn for an 8-point sans-serif; Linux desktops default to larger fonts.
    QFont font(QStringLiteral("Liberation Sans Narrow"), 8);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);
    buildControls();
    resize(pixels(clientArea).size());
}

void GeneratorWindow::buildControls() {
    for (const ControlPlace& place : m_design.places) {
        const bool isCheckBox = place.name == m_design.checkBoxName;
        const auto spec =
            std::find_if(std::begin(controls), std::end(controls), [&](const auto& c) {
                return c.name == place.name || (isCheckBox && c.kind == Kind::CheckBox);
            });
        const std::string_view own = ownCaption(place.name, m_design);
        QWidget* control = makeControl(spec->kind, qt(own.empty() ? spec->caption : own), this);
        control->setObjectName(qt(place.name));
        control->setGeometry(pixels(place.place));
        control->setVisible(spec->shown);
    }

    m_output = findChild<OutputBox*>(QStringLiteral("Text1"));
    m_distributionName = findChild<QLineEdit*>(QStringLiteral("Text2"));
    m_perSphere = findChild<QLineEdit*>(QStringLiteral("Text3"));
    m_sphereCount = findChild<QLineEdit*>(QStringLiteral("Text4"));
    m_radius = findChild<QLineEdit*>(QStringLiteral("Text5"));
    m_rate = findChild<QLineEdit*>(QStringLiteral("Text6"));
    m_z = findChild<QLineEdit*>(QStringLiteral("Text7"));
    m_rateCaption = findChild<QLabel*>(QStringLiteral("Label9"));
    m_zCaption = findChild<QLabel*>(QStringLiteral("Label10"));
    m_yes = findChild<QRadioButton*>(QStringLiteral("Opty"));
    m_no = findChild<QRadioButton*>(QStringLiteral("Optn"));

    auto* answers = new QButtonGroup(this);
    answers->addButton(m_yes);
    answers->addButton(m_no);
    m_yes->setChecked(true);

    const std::pair<const char*, DistanceBand> generators[] = {
        {"Command1", DistanceBand::ReallyFar},
        {"Command2", DistanceBand::Far},
        {"Command3", DistanceBand::Close},
        {"Command4", DistanceBand::ReallyClose},
    };
    for (const auto& [name, band] : generators) {
        connect(findChild<QPushButton*>(QLatin1String(name)), &QPushButton::clicked, this,
                [this, band = band] { generate(band); });
    }
    connect(findChild<QPushButton*>(QStringLiteral("Command5")), &QPushButton::clicked, this,
            [this] { emit switchRequested(m_design.switchesTo); });
    connect(findChild<QCheckBox*>(qt(m_design.checkBoxName)), &QCheckBox::clicked, this,
            &GeneratorWindow::toggleRegeneration);
    connect(m_no, &QRadioButton::clicked, this, &GeneratorWindow::answerNo);
    connect(m_yes, &QRadioButton::clicked, this, &GeneratorWindow::answerYes);

    QWidget* previous = nullptr;
    for (const std::string_view name : m_design.focusOrder) {
        auto* next = findChild<QWidget*>(qt(name));
        if (previous != nullptr) {
            setTabOrder(previous, next);
        }
        previous = next;
    }
    findChild<QWidget*>(QStringLiteral("Command1"))->setFocus();
}

// Decided by whether the rate caption is shown, not by the tick.
void GeneratorWindow::toggleRegeneration() {
    if (m_rateCaption->isHidden()) {
        m_rate->show();
        m_rateCaption->show();
    } else {
        m_rate->hide();
        m_rateCaption->hide();
        m_rate->clear();
    }
}

void GeneratorWindow::answerNo() {
    m_z->show();
    m_zCaption->show();
}

void GeneratorWindow::answerYes() {
    m_z->hide();
    m_zCaption->hide();
    m_z->setText(QStringLiteral("0"));
}

GeneratorInputs GeneratorWindow::readInputs() const {
    GeneratorInputs inputs;
    inputs.distributionName = m_distributionName->text().toStdString();
    inputs.perSphere = m_perSphere->text().toStdString();
    inputs.sphereCount = m_sphereCount->text().toStdString();
    inputs.radius = m_radius->text().toStdString();
    inputs.regenerationRate = m_rate->text().toStdString();
    inputs.zCoordinate = m_z->text().toStdString();
    if (m_no->isChecked()) {
        inputs.mode = PlacementMode::Flat;
    } else if (m_yes->isChecked()) {
        inputs.mode = PlacementMode::ThreeD;
    }
    return inputs;
}

void GeneratorWindow::generate(DistanceBand band) {
    const auto result = generateResourceText(m_design.kind, band, readInputs(), m_random);
    if (const auto* text = std::get_if<std::string>(&result)) {
        m_output->setPlainText(QString::fromStdString(*text));
    } else {
        showRefusal(std::get<Refusal>(result));
    }
}

void GeneratorWindow::showRefusal(const Refusal& refusal) {
    const FieldNames names{
        "Z Coordinates",           m_design.radiusCaption,   m_design.sphereCountCaption,
        m_design.perSphereCaption, "Distribution File Name", "Rate of Regeneration 0 - 7"};
    // The missing answer keeps its plain box; the others tell of a field that needs mending.
    const auto icon =
        std::holds_alternative<ModeNotChosen>(refusal) ? QMessageBox::NoIcon : QMessageBox::Warning;
    QMessageBox box(icon, QString::fromUtf8(applicationTitle),
                    QString::fromStdString(describeRefusal(refusal, names)), QMessageBox::Ok, this);
    box.exec();
}

} // namespace talvane
