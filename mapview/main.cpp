#include "talvane/map_window.h"
#include "talvane/version.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Talvane Map Tools"));
    QApplication::setApplicationName(QStringLiteral("talvane-mapview"));
    QApplication::setApplicationDisplayName(QString::fromUtf8(talvane::mapViewTitle));
    QApplication::setApplicationVersion(QStringLiteral(TALVANE_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(TALVANE_APP_ID ".MapView"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Shows the spheres of a Talvane resource file."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("the resource file to open"),
                                 QStringLiteral("[FILE]"));
    parser.process(app);

    talvane::MapWindow window;
    window.show();
    if (!parser.positionalArguments().isEmpty()) {
        window.openFile(parser.positionalArguments().constFirst());
    }
    return QApplication::exec();
}
