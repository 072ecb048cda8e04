#include "talvane/generator_window.h"

#include "talvane/application_identity.h"
#include "talvane/option_pair.h"
#include "talvane/output_box.h"
#include "talvane/refusal_text.h"
#include "talvane/wrapping_button.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QStringDecoder>

namespace talvane {

namespace {

// The widget class that makes each kind of control.
template <ControlKind kind> struct WidgetOf;
template <> struct WidgetOf<ControlKind::Label> { using type = QLabel; };
template <> struct WidgetOf<ControlKind::Field> { using type = QLineEdit; };
template <> struct WidgetOf<ControlKind::Button> { using type = WrappingButton; };
template <> struct WidgetOf<ControlKind::CheckBox> { using type = QCheckBox; };
template <> struct WidgetOf<ControlKind::Option> { using type = QRadioButton; };
template <> struct WidgetOf<ControlKind::Output> { using type = OutputBox; };
template <> struct WidgetOf<ControlKind::Picture> { using type = QLabel; };

// A made control as its own class, known from the table when the window is compiled.
template <std::size_t row> auto* take(const std::array<QWidget*, controlCount>& made) {
    return static_cast<typename WidgetOf<controlTable[row].kind>::type*>(made[row]);
}

QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QRect pixels(const Twips& t) {
    return {t.left / twipsPerPixel, t.top / twipsPerPixel, t.width / twipsPerPixel,
            t.height / twipsPerPixel};
}

QWidget* makeControl(ControlKind kind, const QString& caption, QWidget* parent) {
    switch (kind) {
    case ControlKind::Label: {
        auto* label = new WidgetOf<ControlKind::Label>::type(caption, parent);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
    }
    case ControlKind::Field:
        // Qt's own length limit of 32767 characters stays: a longer paste is cut there.
        return new WidgetOf<ControlKind::Field>::type(caption, parent);
    case ControlKind::Button: {
        auto* button = new WidgetOf<ControlKind::Button>::type(caption, parent);
        button->setAutoDefault(true); // Enter on a focused button clicks it, as space does
        return button;
    }
    case ControlKind::CheckBox:
        return new WidgetOf<ControlKind::CheckBox>::type(caption, parent);
    case ControlKind::Option:
        return new WidgetOf<ControlKind::Option>::type(caption, parent);
    case ControlKind::Output:
        return new WidgetOf<ControlKind::Output>::type(parent);
    case ControlKind::Picture:
        break;
    }
    auto* picture = new WidgetOf<ControlKind::Picture>::type(parent);
    picture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    picture->setLineWidth(2);
    picture->setPixmap(QPixmap(QStringLiteral(":/assets/banner.jpg")));
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture->setFocusPolicy(Qt::TabFocus); // the banner is a stop in the focus order
    return picture;
}

// Takes the lines straight into the text the output box keeps: UTF-16, each line ending in the
// LF that ends its paragraph, as the box keeps no CR. Every line is whole characters, so decoding
// line by line gives what decoding the joined text would.
class BoxText final : public LineSink {
public:
    void begin(std::size_t lineCount, std::size_t longestLine) override {
        // A character takes no more UTF-16 units than UTF-8 bytes: room enough, in one piece.
        m_text.resize(static_cast<qsizetype>(lineCount * longestLine));
        m_end = m_text.data();
    }
    void write(std::string_view line, const SpherePosition&) override {
        line.remove_suffix(2); // the CR LF
        m_end = m_decoder.appendToBuffer(m_end, QByteArrayView(line.data(), line.size()));
        *m_end++ = QLatin1Char('\n');
    }
    QString take() {
        m_text.truncate(m_end - m_text.constData());
        return std::move(m_text);
    }

private:
    QString m_text;
    QChar* m_end = nullptr;
    QStringDecoder m_decoder{QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom};
};

} // namespace

GeneratorWindow::GeneratorWindow(const WindowDesign& design, RandomSource& random, QWidget* parent)
    : QWidget(parent), m_design(design), m_random(random) {
    setObjectName(qt(design.objectName));
    setWindowTitle(qt(design.caption));
    // The layout is drawn for an 8-point sans-serif; Linux desktops default to larger fonts.
    QFont font(QStringLiteral("Liberation Sans Narrow"), 8);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);

    const Controls made = makeControls();
    m_output = take<tableRow("Text1")>(made);
    m_distributionName = take<tableRow("Text2")>(made);
    m_perSphere = take<tableRow("Text3")>(made);
    m_sphereCount = take<tableRow("Text4")>(made);
    m_radius = take<tableRow("Text5")>(made);
    m_rate = take<tableRow("Text6")>(made);
    m_z = take<tableRow("Text7")>(made);
    m_rateCaption = take<tableRow("Label9")>(made);
    m_zCaption = take<tableRow("Label10")>(made);
    m_yes = take<tableRow("Opty")>(made);
    m_no = take<tableRow("Optn")>(made);
    new OptionPair(m_yes, m_no, this);
    m_yes->setChecked(true);
    connectHandlers(made);
    setFocusOrder(made);
    resize(pixels(clientArea).size());
}

// In the order of the window's places: later controls lie over earlier ones where they meet.
GeneratorWindow::Controls GeneratorWindow::makeControls() {
    Controls made{};
    for (const ControlPlace& place : m_design.places) {
        const std::size_t row = *rowInWindow(m_design, place.name); // checked when compiled
        const ControlSpec& spec = controlTable[row];
        QWidget* control = makeControl(spec.kind, qt(controlCaption(m_design, row)), this);
        control->setObjectName(qt(place.name));
        control->setGeometry(pixels(place.place));
        control->setVisible(spec.shown);
        if (!spec.accessibleName.empty()) {
            control->setAccessibleName(qt(spec.accessibleName));
        }
        if (!spec.accessibleDescription.empty()) {
            control->setAccessibleDescription(qt(spec.accessibleDescription));
        }
        made[row] = control;
    }
    // A field is named by its caption label, for a screen reader as on screen.
    for (std::size_t row = 0; row < controlTable.size(); ++row) {
        for (std::size_t field = 0; field < controlTable.size(); ++field) {
            if (controlTable[row].captionOf == controlTable[field].name) {
                static_cast<QLabel*>(made[row])->setBuddy(made[field]);
            }
        }
    }
    return made;
}

void GeneratorWindow::connectHandlers(const Controls& made) {
    const auto generateOn = [&](QPushButton* button, DistanceBand band) {
        connect(button, &QPushButton::clicked, this, [this, band] { generate(band); });
    };
    generateOn(take<tableRow("Command1")>(made), DistanceBand::ReallyFar);
    generateOn(take<tableRow("Command2")>(made), DistanceBand::Far);
    generateOn(take<tableRow("Command3")>(made), DistanceBand::Close);
    generateOn(take<tableRow("Command4")>(made), DistanceBand::ReallyClose);
    connect(take<tableRow("Command5")>(made), &QPushButton::clicked, this,
            [this] { emit switchRequested(m_design.switchesTo); });
    connect(take<tableRow("Check")>(made), &QCheckBox::clicked, this,
            &GeneratorWindow::toggleRegeneration);
    connect(m_no, &QRadioButton::clicked, this, &GeneratorWindow::answerNo);
    connect(m_yes, &QRadioButton::clicked, this, &GeneratorWindow::answerYes);
}

void GeneratorWindow::setFocusOrder(const Controls& made) {
    QWidget* previous = nullptr;
    for (const std::string_view name : m_design.focusOrder) {
        QWidget* next = made[*rowInWindow(m_design, name)]; // checked when compiled
        if (previous != nullptr) {
            setTabOrder(previous, next);
        }
        previous = next;
    }
    made[tableRow("Command1")]->setFocus();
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
    BoxText text;
    if (const auto refusal = writeResourceText(m_design.kind, band, readInputs(), m_random, text)) {
        showRefusal(*refusal);
    } else {
        m_output->setPlainText(text.take());
    }
}

// A refusal names the fields by the captions the window shows above them.
void GeneratorWindow::showRefusal(const Refusal& refusal) {
    const FieldNames names{
        .zCoordinate = fieldCaption(m_design, tableRow("Text7")),
        .radius = fieldCaption(m_design, tableRow("Text5")),
        .sphereCount = fieldCaption(m_design, tableRow("Text4")),
        .perSphere = fieldCaption(m_design, tableRow("Text3")),
        .distributionName = fieldCaption(m_design, tableRow("Text2")),
        .regenerationRate = fieldCaption(m_design, tableRow("Text6")),
    };
    // The missing answer keeps its plain box; the others tell of a field that needs mending.
    const auto icon =
        std::holds_alternative<ModeNotChosen>(refusal) ? QMessageBox::NoIcon : QMessageBox::Warning;
    QMessageBox box(icon, QString::fromUtf8(applicationTitle),
                    QString::fromStdString(describeRefusal(refusal, names)), QMessageBox::Ok, this);
    box.exec();
}

} // namespace talvane
