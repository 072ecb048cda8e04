#pragma once

#include "talvane/map_data.h"
#include "talvane/shape.h"
#include "talvane/sphere_grid.h"
#include "talvane/view_state.h"

#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPainter;
class QThread;

namespace talvane {

class SphereIndex;

// The spheres an addition would bring, made by the command line's own parser and generation
// from the panel's words, with the map as it was read: what the views draw before anything is
// written, and the bytes Add to Map writes.
struct AdditionPreview {
    std::vector<std::string> words; // the command line's options, --append FILE among them
    std::string refusal;            // the command line's words; empty when the lines are made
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

// Makes the preview of these words (the options of talvane-resgen-cli without its name) for the
// map's spheres; mapIndex is the map's spheres indexed for the overlap marks, built here when
// null and given back for the next preview of the same map.
std::shared_ptr<const AdditionPreview>
makeAdditionPreview(const std::vector<std::string>& words, const std::vector<MapSphere>& map,
                    std::shared_ptr<const SphereIndex>& mapIndex);

// Draws a preview over one view: its shape's outline, its centre and its spheres in a colour of
// their own, those that would overlap the map in the overlap colour.
void drawAdditionPreview(QPainter& painter, const AdditionPreview& preview, SphereGrid::Plane plane,
                         const ViewTransform& t);

// Words as a POSIX shell reads them (quotes, backslashes, lines continued), and back.
std::optional<QStringList> shellWords(const QString& text);
QString shellQuoted(const QStringList& words);

// How a copied command names the command line, for a window run from windowFolder with this
// PATH: bare when the one the PATH finds is the one beside the window (or none is beside it),
// else the one beside it by its whole path, so that the command runs before installing too.
QString commandLineProgram(const QString& windowFolder, const QString& searchPath);

// Edit ▸ Add Spheres…: every choice the command line has for generation, as fields named by
// their labels; the preview is redrawn a moment after any of them changes, on a worker thread.
class AddSpheresPanel : public QWidget {
    Q_OBJECT

public:
    // The actions are the window's, shown here as buttons.
    AddSpheresPanel(QAction* addToMap, QAction* copyCommand, QAction* pasteCommand,
                    QWidget* parent = nullptr);
    ~AddSpheresPanel() override;

    // The map the spheres join, and the file they are added to (empty for a new map).
    void setMap(std::shared_ptr<const MapData> map, const QString& file);
    // The options as the command line takes them, with --append FILE when there is a file.
    QStringList arguments() const;
    // talvane-resgen-cli (commandLineProgram) and the options, quoted for a shell.
    QString command() const;
    // Fills the fields from a command line (with or without the program's name); false with the
    // options that were not taken, named, in problem.
    bool setCommand(const QString& text, QString* problem);

    // The handles of the shape's sizes in a view: the outer and inner radii, a ring's
    // thickness, a lane's end. A press near one drags it, the numbers following.
    void drawHandles(QPainter& painter, bool top, const ViewTransform& t) const;
    std::function<void(double a, double b)> grabHandle(bool top, QPointF pos,
                                                       const ViewTransform& t);

    void setCenter(double x, double y);
    void setCenterZ(double z);
    void drawNewSeed();

    // The preview of the fields as they are now, once it has been made; null while it is made.
    std::shared_ptr<const AdditionPreview> currentPreview() const;
    // Makes the preview now, on this thread, if it is not current.
    std::shared_ptr<const AdditionPreview> previewNow();
    bool previewPending() const { return m_dirty || m_worker != nullptr; }

signals:
    // A new preview is shown, or the one shown went.
    void previewChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* addField(QFormLayout* form, const QString& label, const QString& option);
    void choicesChanged();
    void startPreview();
    void previewMade(std::uint64_t generation, std::shared_ptr<const AdditionPreview> preview);
    void showPreviewState();
    void updateShapeFields();
    struct Handle {
        QLineEdit* field;
        double a, b; // where it is drawn in the view's plane
        std::function<QString(double a, double b)> value;
    };
    std::vector<Handle> handles(bool top) const;

    QComboBox* m_kind = nullptr;
    QComboBox* m_where = nullptr;
    QLineEdit *m_inner = nullptr, *m_outer = nullptr, *m_thickness = nullptr, *m_to = nullptr,
              *m_width = nullptr;
    QLineEdit* m_center = nullptr;
    QLineEdit *m_count = nullptr, *m_perSphere = nullptr, *m_radius = nullptr;
    QLineEdit *m_distribution = nullptr, *m_rate = nullptr;
    QCheckBox* m_flat = nullptr;
    QLineEdit* m_flatZ = nullptr;
    QCheckBox* m_gap = nullptr;
    QLineEdit* m_minGap = nullptr;
    QLineEdit* m_seed = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_pasted = nullptr;
    QAction* m_addToMap = nullptr;

    std::shared_ptr<const MapData> m_map;
    QString m_file;
    std::shared_ptr<const SphereIndex> m_mapIndex;
    QTimer m_delay;
    bool m_dirty = false;
    std::uint64_t m_generation = 0;
    QThread* m_worker = nullptr;
    std::shared_ptr<const AdditionPreview> m_preview;
    bool m_filling = false;
};

} // namespace talvane
