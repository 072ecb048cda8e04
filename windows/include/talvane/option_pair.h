#pragma once

#include <QObject>

class QButtonGroup;
class QRadioButton;

namespace talvane {

// The two answers of a question as one exclusive group that is one stop of the focus order, on
// the selected answer, in both directions. Qt's radio buttons leave every answer a stop until
// one of them has had the focus, and move only towards a neighbour on screen; here every arrow
// key selects the other answer and takes the focus there, as a click on it would.
class OptionPair final : public QObject {
public:
    OptionPair(QRadioButton* first, QRadioButton* second, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void keepTheStopOnTheSelected();

    QRadioButton* m_first = nullptr;
    QRadioButton* m_second = nullptr;
    QButtonGroup* m_group = nullptr;
};

} // namespace talvane
