#include "talvane/interrupt_cleanup.h"
#include "talvane/local_path.h"
#include "talvane/map_window.h"
#include "talvane/version.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void describeOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Shows and edits the spheres of a Talvane resource file."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("the resource file to open"),
                                 QStringLiteral("[FILE]"));
}

// Help and version need no window: they must work where no display is, as over ssh or in a
// build, where making a QApplication would abort for want of a platform.
bool asksForHelpOrVersion(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (std::strcmp(word, "--") == 0) {
            return false;
        }
        for (const char* option : {"-h", "--help", "-?", "--help-all", "-v", "--version"}) {
            if (std::strcmp(word, option) == 0) {
                return true;
            }
        }
    }
    return false;
}

void nameApplication() {
    QCoreApplication::setOrganizationName(QStringLiteral("Talvane Map Tools"));
    // Also the X11 window class, which the desktop entry's StartupWMClass names.
    QCoreApplication::setApplicationName(QStringLiteral("talvane-mapview"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TALVANE_VERSION));
}

} // namespace

int main(int argc, char* argv[]) {
    // A signal during an export removes the picture's temporary file before it ends the window.
    talvane::installInterruptCleanup();
    if (asksForHelpOrVersion(argc, argv)) {
        QCoreApplication app(argc, argv);
        nameApplication();
        QCommandLineParser parser;
        describeOptions(parser);
        // Qt's own options, such as -platform, are no error here: they are for the window.
        parser.parse(QCoreApplication::arguments());
        if (parser.isSet(QStringLiteral("version"))) {
            parser.showVersion();
        }
        if (parser.isSet(QStringLiteral("help")) && !parser.isSet(QStringLiteral("help-all"))) {
            parser.showHelp(0);
        }
        // Prints the help with Qt's options too and ends the program.
        parser.process(app);
        return 0;
    }
    QApplication app(argc, argv);
    nameApplication();
    QApplication::setApplicationDisplayName(QString::fromUtf8(talvane::mapViewTitle));
    QGuiApplication::setDesktopFileName(QStringLiteral(TALVANE_APP_ID ".MapView"));

    QCommandLineParser parser;
    describeOptions(parser);
    // From the bytes left once Qt took its own options: a file's name need not be UTF-8.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << talvane::pathFromLocal(QByteArray(argv[i]));
    }
    parser.process(arguments);

    talvane::MapWindow window;
    window.show();
    // A test hook: with TALVANE_TEST_EXPORT=PICTURE, the file opened is exported to PICTURE once
    // shown and the window ends, so that a test can signal an export of the window itself.
    if (const char* picture = std::getenv("TALVANE_TEST_EXPORT")) {
        QObject::connect(&window, &talvane::MapWindow::mapShown, &window, [&window, picture] {
            QString error;
            const bool exported = window.exportPicture(talvane::pathFromLocal(picture), &error);
            if (!exported) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
            }
            QCoreApplication::exit(exported ? 0 : 1);
        });
        QObject::connect(&window, &talvane::MapWindow::problemShown, &window,
                         [] { QCoreApplication::exit(1); });
    }
    if (!parser.positionalArguments().isEmpty()) {
        window.openFile(parser.positionalArguments().constFirst());
    }
    return QApplication::exec();
}
