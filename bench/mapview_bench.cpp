// Opens a resource file in the map window until both views are drawn, then times the frames of
// zoom steps in and out: the figures a map maker feels. Run offscreen:
//   QT_QPA_PLATFORM=offscreen mapview_bench FILE
// With --open-only it stops once the map is complete and the words of its first and last
// findings are made, for measuring the window's peak memory.
// With --paint, times the paints alone of crowded balls of 300,000 and 1,000,000 spheres made in
// memory (as check would mark them, without waiting for it): each view painted afresh, fitted,
// zoomed in and out, the slowest paint of one view beside the mean (such paints once froze
// the window for half a minute).
//   QT_QPA_PLATFORM=offscreen mapview_bench --paint
#include "talvane/findings_model.h"
#include "talvane/findings_view.h"
#include "talvane/map_data.h"
#include "talvane/map_view.h"
#include "talvane/map_window.h"
#include "talvane/view_state.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>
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

// One view painted afresh.
double paintMs(talvane::MapView& view) {
    QElapsedTimer timer;
    timer.start();
    view.grab();
    return timer.nsecsElapsed() / 1e6;
}

// A ball as crowded as a map maker's worst: spheres of radius 1500 at random points of a ball of
// radius 5000, every one overlapping others, as check would mark them.
std::shared_ptr<const talvane::MapData> crowdedBall(std::size_t count) {
    auto map = std::make_shared<talvane::MapData>();
    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    map->spheres.fill().reserve(count);
    talvane::MapBounds& b = map->bounds;
    b.minX = b.minY = b.minZ = std::numeric_limits<double>::infinity();
    b.maxX = b.maxY = b.maxZ = -b.minX;
    while (map->spheres.size() < count) {
        const double x = unit(random), y = unit(random), z = unit(random);
        if (x * x + y * y + z * z > 1) {
            continue;
        }
        talvane::MapSphere s;
        s.x = std::round(x * 5000);
        s.y = std::round(y * 5000);
        s.z = std::round(z * 5000);
        s.radius = 1500;
        s.line = static_cast<std::uint32_t>(map->spheres.size() + 1);
        s.overlaps = true;
        map->spheres.fill().push_back(s);
        b.minX = std::min(b.minX, s.x - s.radius);
        b.maxX = std::max(b.maxX, s.x + s.radius);
        b.minY = std::min(b.minY, s.y - s.radius);
        b.maxY = std::max(b.maxY, s.y + s.radius);
        b.minZ = std::min(b.minZ, s.z - s.radius);
        b.maxZ = std::max(b.maxZ, s.z + s.radius);
    }
    map->complete = true;
    map->top.build(map->spheres.all(), talvane::SphereGrid::Plane::XY);
    map->side.build(map->spheres.all(), talvane::SphereGrid::Plane::XZ);
    return map;
}

// The paints of both views of a crowded ball, the size of the views of a 1600x1000 window.
void paints(std::size_t count) {
    talvane::ViewState state;
    state.setMap(crowdedBall(count), talvane::MapChange::Opened);
    talvane::MapView top(state, talvane::SphereGrid::Plane::XY);
    talvane::MapView side(state, talvane::SphereGrid::Plane::XZ);
    top.resize(790, 900);
    side.resize(790, 900);
    state.fit(QSizeF(top.size()), QSizeF(side.size()));
    std::printf("crowded ball of %zu spheres (radius 1500 in a ball of 5000), views 790x900:\n",
                count);
    const auto frames = [&](const char* what, double factor, int steps) {
        std::vector<double> ms;
        for (int step = 0; step < steps; ++step) {
            state.zoom(factor);
            ms.push_back(paintMs(top));
            ms.push_back(paintMs(side));
        }
        report(what, ms);
    };
    frames("  whole ball (one view a paint)", 1.0, 5);
    frames("  zoom steps in", 1.25, 8);
    frames("  zoom steps out", 1 / 1.25, 16);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc == 2 && std::string_view(argv[1]) == "--paint") {
        paints(300'000);
        paints(1'000'000);
        return 0;
    }
    const bool openOnly = argc == 3 && std::string_view(argv[1]) == "--open-only";
    if (argc != 2 && !openOnly) {
        std::fprintf(stderr, "usage: mapview_bench [--open-only] FILE | --paint\n");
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
