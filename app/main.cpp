#include "talvane/generator_window.h"
#include "talvane/random_source.h"
#include "talvane/version.h"
#include "talvane/window_navigator.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(talvane::applicationTitle));
    QApplication::setApplicationVersion(QStringLiteral(TALVANE_VERSION));
    // Lets the desktop match the windows to the installed entry, for its name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(TALVANE_APP_ID));

    talvane::ClockRandomSource random; // one generator for the whole run, shared by both windows
    talvane::WindowNavigator navigator(random);
    navigator.open(talvane::WindowId::Form1);
    return QApplication::exec();
}
