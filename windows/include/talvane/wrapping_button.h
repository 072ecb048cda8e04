#pragma once

#include <QPushButton>

namespace talvane {

// A push button whose caption wraps at word boundaries when it is wider than the button, as
// the window's two-line captions need; QPushButton itself draws one line only.
class WrappingButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace talvane
