#include "talvane/application_identity.h"
#include "talvane/generator_window.h"
#include "talvane/random_source.h"
#include "talvane/window_navigator.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(talvane::applicationTitle));
    QApplication::setApplicationVersion(QString::fromUtf8(talvane::applicationVersion));
    // Lets the desktop match the windows to the installed entry, for its name and icon.
    QGuiApplication::setDesktopFileName(QString::fromUtf8(talvane::applicationId));

    talvane::ClockRandomSource random; // one generator for the whole run, shared by both windows
    talvane::WindowNavigator navigator(random);
    navigator.open(talvane::WindowId::Form1);
    return QApplication::exec();
}
