#pragma once

// What the window tests share: a window opened fresh on a scripted random source, its controls
// found by object name as a user would know them, and the user's clicks and typing.

#include "scripted_random_source.h"
#include "talvane/generator_window.h"
#include "talvane/output_box.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <vector>

Q_DECLARE_METATYPE(talvane::WindowId)
Q_DECLARE_METATYPE(talvane::PlacementMode)

namespace talvane::testing {

inline QString checkBoxName(WindowId id) {
    return id == WindowId::Form1 ? QStringLiteral("Check1") : QStringLiteral("Check2");
}

struct BoxSeen {
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool shown = false;
};

// Answers the next modal message box with OK and reports what it showed.
inline std::shared_ptr<BoxSeen> answerNextMessageBox() {
    auto seen = std::make_shared<BoxSeen>();
    QTimer::singleShot(0, [seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        *seen = {box->windowTitle(), box->text(), box->standardButtons(), box->icon(), true};
        QTest::keyClick(box, Qt::Key_Enter);
    });
    return seen;
}

class WindowFixture {
public:
    GeneratorWindow& open(WindowId id, std::vector<float> units = {}) {
        m_window.reset();
        m_random = ScriptedRandomSource(std::move(units));
        m_window = std::make_unique<GeneratorWindow>(windowDesign(id), m_random);
        m_window->show();
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(m_window.get());
        return *m_window;
    }
    void close() { m_window.reset(); }

    GeneratorWindow& window() const { return *m_window; }
    const ScriptedRandomSource& random() const { return m_random; }

    template <typename T = QWidget> T* control(const QString& name) const {
        auto* found = m_window->findChild<T*>(name);
        if (found == nullptr) {
            qWarning("no control %s", qPrintable(name));
        }
        return found;
    }
    void click(const QString& name) const { QTest::mouseClick(control(name), Qt::LeftButton); }
    void type(const QString& name, const QString& text) const {
        auto* field = control<QLineEdit>(name);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }
    // Replaces the field's text with the clipboard's, as Ctrl+V does for a map maker.
    void paste(const QString& name, const QString& clip) const {
        auto* field = control<QLineEdit>(name);
        field->setFocus();
        field->selectAll();
        QApplication::clipboard()->setText(clip);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    }
    void fillBelt() const {
        type("Text2", "belt");
        type("Text3", "20");
        type("Text4", "1");
        type("Text5", "1500");
    }
    QString output() const { return control<OutputBox>("Text1")->toPlainText(); }
    QString focused() const {
        QWidget* focus = QApplication::focusWidget();
        return focus != nullptr ? focus->objectName() : QString();
    }

private:
    ScriptedRandomSource m_random;
    std::unique_ptr<GeneratorWindow> m_window;
};

} // namespace talvane::testing
