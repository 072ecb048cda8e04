// Opens a resource file in the map window, then deletes 10,000 of its spheres, undoes that, moves
// 10,000 and undoes that, each timed until the file is replaced (on disk) and until the map is
// shown again complete: the figures a map maker waits for. Run offscreen on a copy, which it
// leaves as it found it:
//   QT_QPA_PLATFORM=offscreen map_edit_bench FILE
#include "talvane/map_data.h"
#include "talvane/map_editor.h"
#include "talvane/map_window.h"
#include "talvane/view_state.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Runs an edit and waits for the map shown again; prints both times.
bool timed(talvane::MapWindow& window, const char* what, const std::function<bool()>& edit) {
    QEventLoop loop;
    const auto shown =
        QObject::connect(&window, &talvane::MapWindow::mapShown, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    if (!edit()) {
        std::fprintf(stderr, "%s: refused\n", what);
        return false;
    }
    const double onDisk = timer.nsecsElapsed() / 1e9;
    loop.exec();
    const double shownAgain = timer.nsecsElapsed() / 1e9;
    QObject::disconnect(shown);
    std::printf("%-28s %6.2f s on disk, %6.2f s until the map is shown again\n", what, onDisk,
                shownAgain);
    return true;
}

// Every hundredth sphere, up to 10,000: spread over the whole file.
void chooseSpread(talvane::MapWindow& window) {
    std::vector<std::size_t> chosen;
    const std::size_t n = window.map()->spheres.size();
    const std::size_t step = std::max<std::size_t>(1, n / 10'000);
    for (std::size_t i = 0; i < n && chosen.size() < 10'000; i += step) {
        chosen.push_back(i);
    }
    window.viewState().choose(std::move(chosen), false, std::nullopt);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: map_edit_bench FILE\n");
        return 2;
    }
    talvane::MapWindow window;
    window.resize(1200, 760);
    window.show();
    {
        QEventLoop loop;
        QObject::connect(&window, &talvane::MapWindow::mapShown, &loop, &QEventLoop::quit);
        QElapsedTimer timer;
        timer.start();
        window.openFile(QString::fromLocal8Bit(argv[1]));
        loop.exec();
        std::printf("%-28s %6.2f s (%zu spheres)\n", "opened", timer.nsecsElapsed() / 1e9,
                    window.map()->spheres.size());
    }
    talvane::MapEditor& editor = *window.editor();
    chooseSpread(window);
    const bool ok = timed(window, "delete 10,000 spheres", [&] { return editor.deleteChosen(); }) &&
                    timed(window, "undo the delete", [&] { return editor.undo(); }) &&
                    (chooseSpread(window), true) &&
                    timed(window, "move 10,000 spheres",
                          [&] {
                              return editor.moveChosen({100, -100, 0});
                          }) &&
                    timed(window, "undo the move", [&] { return editor.undo(); });
    return ok ? 0 : 1;
}
