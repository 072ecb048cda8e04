// Opens a resource file in the map window until both views are drawn, then times the frames of
// zoom steps in and out: the figures a map maker feels. Run offscreen:
//   QT_QPA_PLATFORM=offscreen mapview_bench FILE
// With --open-only it stops once the map is complete and the words of its first and last
// findings are made, for measuring the window's peak memory.
#include "talvane/findings_model.h"
#include "talvane/findings_view.h"
#include "talvane/map_view.h"
#include "talvane/map_window.h"
#include "talvane/view_state.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

namespace {

// One frame: both views drawn afresh, as after a zoom step.
double frameMs(talvane::MapWindow& window) {
    QElapsedTimer timer;
    timer.start();
    window.topView()->grab();
    window.sideView()->grab();
    return timer.nsecsElapsed() / 1e6;
}

void report(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (const double m : ms) {
        sum += m;
    }
    std::printf("%-34s mean %7.1f ms, median %7.1f ms, worst %7.1f ms (%zu frames)\n", what,
                sum / ms.size(), ms[ms.size() / 2], ms.back(), ms.size());
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const bool openOnly = argc == 3 && std::string_view(argv[1]) == "--open-only";
    if (argc != 2 && !openOnly) {
        std::fprintf(stderr, "usage: mapview_bench [--open-only] FILE\n");
        return 2;
    }
    talvane::MapWindow window;
    window.resize(1600, 1000);
    window.show();
    QApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    QObject::connect(&window, &talvane::MapWindow::mapShown, &loop, &QEventLoop::quit);
    QObject::connect(&window, &talvane::MapWindow::problemShown, &loop, [&] { loop.exit(1); });
    double firstLookMs = 0;
    QObject::connect(&window, &talvane::MapWindow::firstLookShown, &loop, [&] {
        frameMs(window);
        firstLookMs = timer.nsecsElapsed() / 1e6;
    });
    window.openFile(QString::fromLocal8Bit(argv[argc - 1]));
    if (loop.exec() != 0) {
        std::fprintf(stderr, "the file could not be shown\n");
        return 1;
    }
    const double readMs = timer.nsecsElapsed() / 1e6;
    frameMs(window);
    const double drawnMs = timer.nsecsElapsed() / 1e6;
    std::printf("%zu spheres: drawn after %.0f ms; repeats and overlaps found after %.0f ms, drawn "
                "after %.0f ms\n",
                window.map()->spheres.size(), firstLookMs, readMs, drawnMs);
    if (openOnly) {
        const auto* findings = window.findChild<talvane::FindingsView*>(QStringLiteral("findings"));
        const QAbstractItemModel* model = findings->model();
        const int rows = model->rowCount();
        for (const int row : {0, rows / 2, rows - 1}) {
            const QString words =
                model->index(row, talvane::FindingsModel::TextColumn).data().toString();
            std::printf("finding %d of %d: %s\n", row + 1, rows, qPrintable(words.left(100)));
        }
        return 0;
    }

    talvane::ViewState& state = window.viewState();
    std::vector<double> in, out;
    for (int step = 0; step < 12; ++step) {
        state.zoom(1.25);
        in.push_back(frameMs(window));
    }
    for (int step = 0; step < 12; ++step) {
        state.zoom(1 / 1.25);
        out.push_back(frameMs(window));
    }
    report("zoom step in (both views)", in);
    report("zoom step out (both views)", out);
    state.fit(QSizeF(window.topView()->size()), QSizeF(window.sideView()->size()));
    std::vector<double> whole;
    for (int frame = 0; frame < 5; ++frame) {
        state.zoom(1.0);
        whole.push_back(frameMs(window));
    }
    report("whole map (both views)", whole);
    return 0;
}
