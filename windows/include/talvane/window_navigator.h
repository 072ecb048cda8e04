#pragma once

#include "talvane/window_design.h"

#include <QObject>
#include <QPointer>

namespace talvane {

class GeneratorWindow;
class RandomSource;

// Keeps exactly one generator window open: the asteroid window first, then whichever window a
// switch button asks for, always freshly built.
class WindowNavigator final : public QObject {
    Q_OBJECT

public:
    explicit WindowNavigator(RandomSource& random, QObject* parent = nullptr);
    ~WindowNavigator() override;

    void open(WindowId id);
    GeneratorWindow* current() const { return m_current; }

private:
    RandomSource& m_random;
    QPointer<GeneratorWindow> m_current;
};

} // namespace talvane
