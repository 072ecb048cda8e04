#pragma once

// What the map window tests share: files written and read back whole, a window opened on a file
// until its whole map is shown, and for a test class with a window of its own, a scratch folder
// that holds its settings too and a fresh window for each file it opens.

#include "talvane/map_window.h"
#include "test_settings.h"

#include <QFile>
#include <QSignalSpy>
#include <QSize>
#include <QStatusBar>
#include <QTemporaryDir>
#include <memory>

namespace talvane::testing {

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// A file that cannot be read reads as a word no file of a test holds, so that it never passes
// for an empty one.
inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Shows the window at that size, opens the file in it and waits for the whole map. Says whether
// the map came, for the test to verify: a QVERIFY in here would end only this function, and the
// test would go on with a window that shows nothing.
[[nodiscard]] inline bool openShown(MapWindow& window, const QString& file,
                                    QSize size = {1000, 700}) {
    window.resize(size);
    window.show();
    QSignalSpy shown(&window, &MapWindow::mapShown);
    window.openFile(file);
    return shown.wait(10000);
}

class MapWindowFixture {
protected:
    // For the test class's initTestCase to verify.
    [[nodiscard]] bool setUpFolder() {
        if (!m_dir.isValid()) {
            return false;
        }
        keepSettingsIn(m_dir);
        return true;
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Opens a file in a fresh window (m_window) until the whole map is shown.
    [[nodiscard]] bool openShown(const QString& file, QSize size = {1000, 700}) {
        m_window = std::make_unique<MapWindow>();
        return testing::openShown(*m_window, file, size);
    }

    // Does something that writes the file and waits until the map is shown again.
    template <typename Act> [[nodiscard]] bool shownAfter(Act act) {
        QSignalSpy shown(m_window.get(), &MapWindow::mapShown);
        act();
        const bool ok = shown.wait(10000);
        if (!ok) {
            qWarning("not shown again; the status bar says: %s", qPrintable(status()));
        }
        return ok;
    }

    QString status() const { return m_window->statusBar()->currentMessage(); }

    QTemporaryDir m_dir;
    std::unique_ptr<MapWindow> m_window;
};

} // namespace talvane::testing
