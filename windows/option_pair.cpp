#include "talvane/option_pair.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QRadioButton>

namespace talvane {

OptionPair::OptionPair(QRadioButton* first, QRadioButton* second, QObject* parent)
    : QObject(parent), m_first(first), m_second(second), m_group(new QButtonGroup(this)) {
    m_group->addButton(first);
    m_group->addButton(second);
    for (QRadioButton* answer : {first, second}) {
        answer->installEventFilter(this);
        connect(answer, &QRadioButton::toggled, this, &OptionPair::keepTheStopOnTheSelected);
    }
    keepTheStopOnTheSelected();
}

// With neither answer selected, which only a program can bring about, the first is the stop.
void OptionPair::keepTheStopOnTheSelected() {
    const bool secondIsTheStop = m_second->isChecked() && !m_first->isChecked();
    m_first->setFocusPolicy(secondIsTheStop ? Qt::ClickFocus : Qt::StrongFocus);
    m_second->setFocusPolicy(secondIsTheStop ? Qt::StrongFocus : Qt::ClickFocus);
}

bool OptionPair::eventFilter(QObject* watched, QEvent* event) {
    // A mouse press on an answer that is then not released over it leaves the focus, and Qt
    // the stop, on an unselected answer: once the focus leaves, the stop goes back.
    if (event->type() == QEvent::FocusOut) {
        keepTheStopOnTheSelected();
        return false;
    }
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        break;
    default:
        return false;
    }
    if (modifiers != Qt::NoModifier) {
        return false;
    }
    // Two answers: every direction leads to the other one, so the moves wrap.
    QRadioButton* other = watched == m_first ? m_second : m_first;
    other->click();
    other->setFocus(key->key() == Qt::Key_Left || key->key() == Qt::Key_Up ? Qt::BacktabFocusReason
                                                                           : Qt::TabFocusReason);
    return true;
}

} // namespace talvane
