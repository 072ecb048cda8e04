// Times the preview of Edit ▸ Add Spheres… on a map of a million spheres: 10,000 new spheres
// made by the request library's reading and generation after a change of choice (a new seed each
// time), marked where they overlap the map, and drawn over both views; once without --min-gap
// and once with it (the map's million spheres kept clear of); the side view to the scale of X,
// as the window opens, and with Z stretched to fill it, where the spheres are large. The first
// preview of a map also indexes the map for the overlap marks; it is timed apart. Run offscreen:
//   QT_QPA_PLATFORM=offscreen add_preview_bench
#include "talvane/addition_preview.h"
#include "talvane/addition_view_tool.h"
#include "talvane/sphere_index.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// As the bench map of the map window: spheres of radius 1500 really far out.
std::vector<talvane::MapSphere> millionSpheres() {
    std::vector<talvane::MapSphere> spheres;
    spheres.reserve(1'000'000);
    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> xy(-4'750'500, 4'750'500), z(-10'100, 10'100);
    for (std::uint32_t line = 1; line <= 1'000'000; ++line) {
        talvane::MapSphere s;
        s.x = std::round(xy(random));
        s.y = std::round(xy(random));
        s.z = std::round(z(random));
        s.radius = 1500;
        s.line = line;
        spheres.push_back(s);
    }
    return spheres;
}

talvane::ViewTransform fitted(double reachA, double reachB) {
    talvane::ViewTransform t;
    t.size = QSizeF(520, 480);
    t.scaleA = t.size.width() / (2 * reachA);
    t.scaleB = t.size.height() / (2 * reachB);
    return t;
}

void run(const char* what, const std::vector<talvane::MapSphere>& map, bool gap, bool stretched) {
    std::shared_ptr<const talvane::SphereIndex> index;
    std::vector<double> ms;
    double firstMs = 0;
    double madeSum = 0;
    std::size_t made = 0;
    QImage view(520, 480, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i <= 10; ++i) {
        talvane::Request request;
        request.band = talvane::DistanceBand::Far;
        request.count = "10000";
        request.perSphere = "20";
        request.radius = "1500";
        request.distribution = "belt";
        request.seed = std::to_string(100 + i);
        if (gap) {
            request.minGap = "100";
        }
        QElapsedTimer timer;
        timer.start();
        const auto preview = talvane::makeAdditionPreview(request, map, index);
        const double madeMs = timer.nsecsElapsed() / 1e6;
        for (const auto plane : {talvane::SphereGrid::Plane::XY, talvane::SphereGrid::Plane::XZ}) {
            QPainter painter(&view);
            const bool top = plane == talvane::SphereGrid::Plane::XY;
            talvane::drawAdditionPreview(painter, *preview, plane,
                                         fitted(480'000, top || !stretched ? 480'000 : 12'000));
        }
        const double elapsed = timer.nsecsElapsed() / 1e6;
        madeSum += i > 0 ? madeMs : 0;
        made = preview->at.size();
        if (!preview->refusal.empty()) {
            std::printf("refused: %s\n", preview->refusal.c_str());
            return;
        }
        if (i == 0) {
            firstMs = elapsed;
        } else {
            ms.push_back(elapsed);
        }
    }
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (const double m : ms) {
        sum += m;
    }
    std::printf("%-44s %zu new spheres: first (map indexed) %6.1f ms; then mean %6.1f ms "
                "(made %5.1f ms, drawn the rest), median %6.1f ms, worst %6.1f ms (%zu changes)\n",
                what, made, firstMs, sum / ms.size(), madeSum / ms.size(), ms[ms.size() / 2],
                ms.back(), ms.size());
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const auto map = millionSpheres();
    run("preview", map, false, false);
    run("preview, side view stretched", map, false, true);
    run("preview with --min-gap 100", map, true, false);
    run("preview with --min-gap 100, side view stretched", map, true, true);
    return 0;
}
