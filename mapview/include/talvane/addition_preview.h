#pragma once

#include "talvane/map_data.h"
#include "talvane/request.h"
#include "talvane/shape.h"

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QThread;

namespace talvane {

class SphereIndex;

// The spheres an addition would bring, made by the request library from the panel's request with
// the map as it was read: what the views draw before anything is written, and the bytes Add to
// Map writes.
struct AdditionPreview {
    std::string refusal; // in the panel's words; empty when the lines are made
    std::vector<std::string> warnings;
    std::string text; // the lines, as the command line writes them
    std::vector<SpherePosition> at;
    std::vector<bool> overlaps; // with a sphere of the map
    std::size_t overlapCount = 0;
    double radius = 0;
    MapLayer layer = MapLayer::Asteroid;
    std::optional<ShapeOutline> outline;
    std::optional<SpherePosition> center;
};

// Makes the preview of a request for the map's spheres; mapIndex is the map's spheres indexed
// for the overlap marks, built here when null and given back for the next preview of the map.
std::shared_ptr<const AdditionPreview>
makeAdditionPreview(const Request& request, const std::vector<MapSphere>& map,
                    std::shared_ptr<const SphereIndex>& mapIndex);

// Makes the panel's previews on a thread of their own: a moment after the choices last changed
// (typing a number makes one preview, not one a digit), one at a time, only the newest kept.
class PreviewWorker : public QObject {
    Q_OBJECT

public:
    // The request of the choices as they are now, and whether a preview is wanted now (the
    // panel is shown).
    PreviewWorker(std::function<Request()> request, std::function<bool()> wanted,
                  QObject* parent = nullptr);
    ~PreviewWorker() override;

    // The map the spheres join.
    void setMap(std::shared_ptr<const MapData> map);
    // The choices changed: the preview goes, and the next is made a moment later.
    void choicesChanged();
    // A preview is wanted now: one due is made a moment later.
    void wantedNow();

    // The preview of the choices as they are now, once made; null while it is made.
    std::shared_ptr<const AdditionPreview> current() const { return m_preview; }
    // Makes the preview now, on this thread, if it is not current.
    std::shared_ptr<const AdditionPreview> now();
    bool pending() const { return m_dirty || m_worker != nullptr; }

signals:
    // A new preview is current, or the one current went.
    void changed();

private:
    void start();
    void made(std::uint64_t generation, std::shared_ptr<const AdditionPreview> preview);
    void finishWorker();

    std::function<Request()> m_request;
    std::function<bool()> m_wanted;
    std::shared_ptr<const MapData> m_map;
    std::shared_ptr<const SphereIndex> m_mapIndex;
    QTimer m_delay;
    bool m_dirty = false;
    std::uint64_t m_generation = 0;
    QThread* m_worker = nullptr;
    std::shared_ptr<const AdditionPreview> m_preview;
};

} // namespace talvane
