#pragma once

// Settings and recent files of a window under test go to Qt's test folders and a scratch
// folder, never the user's own.

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace talvane::testing {

inline void keepSettingsIn(const QTemporaryDir& dir) {
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath("settings"));
}

} // namespace talvane::testing
