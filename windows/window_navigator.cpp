#include "talvane/window_navigator.h"

#include "talvane/generator_window.h"

namespace talvane {

WindowNavigator::WindowNavigator(RandomSource& random, QObject* parent)
    : QObject(parent), m_random(random) {}

// The window draws from the generator, which may not outlive the navigator.
WindowNavigator::~WindowNavigator() {
    delete m_current;
}

void WindowNavigator::open(WindowId id) {
    QPointer<GeneratorWindow> previous = m_current;
    m_current = new GeneratorWindow(windowDesign(id), m_random);
    m_current->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_current, &GeneratorWindow::switchRequested, this, &WindowNavigator::open);
    // The new window is shown before the old one closes, so that there is never a moment
    // without a window and Qt does not end the program between the two.
    m_current->show();
    if (previous) {
        previous->close();
    }
}

} // namespace talvane
