#pragma once

// One window design serves both generator windows: the control table and a WindowDesign record
// of window_design.h say what each holds. A click reads the fields into GeneratorInputs, hands
// them to generateResourceText and puts the text into the output box, or shows why the request
// was refused. The window holds all of the state; the random generator is the program's one,
// passed in.

#include "talvane/generator.h"
#include "talvane/window_design.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace talvane {

class OutputBox;
class RandomSource;

class GeneratorWindow final : public QWidget {
    Q_OBJECT

public:
    GeneratorWindow(const WindowDesign& design, RandomSource& random, QWidget* parent = nullptr);

    const WindowDesign& design() const { return m_design; }

signals:
    // Command5: the other window should open in place of this one.
    void switchRequested(talvane::WindowId to);

private:
    using Controls = std::array<QWidget*, controlCount>; // by row of the control table

    Controls makeControls();
    void connectHandlers(const Controls& made);
    void setFocusOrder(const Controls& made);
    void toggleRegeneration();
    void answerNo();
    void answerYes();
    void generate(DistanceBand band);
    GeneratorInputs readInputs() const;
    void showRefusal(const Refusal& refusal);

    const WindowDesign& m_design;
    RandomSource& m_random;

    // Kept as they are made; the table makes every one of them.
    OutputBox* m_output = nullptr;
    QLineEdit* m_distributionName = nullptr;
    QLineEdit* m_perSphere = nullptr;
    QLineEdit* m_sphereCount = nullptr;
    QLineEdit* m_radius = nullptr;
    QLineEdit* m_rate = nullptr;
    QLineEdit* m_z = nullptr;
    QLabel* m_rateCaption = nullptr;
    QLabel* m_zCaption = nullptr;
    QRadioButton* m_yes = nullptr;
    QRadioButton* m_no = nullptr;
};

} // namespace talvane
