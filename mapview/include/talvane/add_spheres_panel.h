#pragma once

#include "talvane/addition_form.h"
#include "talvane/addition_preview.h"
#include "talvane/addition_view_tool.h"
#include "talvane/map_data.h"
#include "talvane/view_state.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QPainter;

namespace talvane {

struct CommandReading;

// How a copied command names the command line, for a window run from windowFolder with this
// PATH: bare when the one the PATH finds is the one beside the window (or none is beside it),
// else the one beside it by its whole path, so that the command runs before installing too.
QString commandLineProgram(const QString& windowFolder, const QString& searchPath);

// Edit ▸ Add Spheres…: every choice the command line has for generation, as fields named by
// their labels (the form); the preview redrawn a moment after any of them changes, on a worker
// thread; the handles and the centre in the views (the view tool); the command to and from the
// clipboard.
class AddSpheresPanel : public QWidget {
    Q_OBJECT

public:
    // The actions are the window's, shown here as buttons.
    AddSpheresPanel(QAction* addToMap, QAction* copyCommand, QAction* pasteCommand,
                    QWidget* parent = nullptr);

    // The map the spheres join, and the file they are added to (empty for a new map).
    void setMap(std::shared_ptr<const MapData> map, const QString& file);
    // The choices of the fields, with the file added to when there is one.
    Request request() const;
    // The options as the command line takes them, with --append FILE when there is a file.
    QStringList arguments() const;
    // talvane-resgen-cli (commandLineProgram) and the options, quoted for a shell.
    QString command() const;
    // Fills the fields from a command line (with or without the program's name), read as the
    // command line reads it; false with the options that were not taken, named, in problem.
    bool setCommand(const QString& text, QString* problem);

    // The view tool's handles of the shape's sizes, drawn and dragged in a view.
    void drawHandles(QPainter& painter, bool top, const ViewTransform& t) const {
        m_viewTool.drawHandles(painter, top, t);
    }
    std::function<void(double a, double b)> grabHandle(bool top, QPointF pos,
                                                       const ViewTransform& t) {
        return m_viewTool.grabHandle(top, pos, t);
    }
    // A click in a view: the centre's X and Y, or its Z.
    void setCenter(double x, double y) { m_viewTool.pickCentre(x, y); }
    void setCenterZ(double z) { m_viewTool.pickCentreZ(z); }
    void drawNewSeed() { m_form->drawNewSeed(); }

    // The preview of the fields as they are now, once it has been made; null while it is made.
    std::shared_ptr<const AdditionPreview> currentPreview() const { return m_previews->current(); }
    // Makes the preview now, on this thread, if it is not current.
    std::shared_ptr<const AdditionPreview> previewNow() { return m_previews->now(); }
    bool previewPending() const { return m_previews->pending(); }

signals:
    // A new preview is shown, or the one shown went.
    void previewChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void previewsChanged();
    void showPreviewState(const AdditionPreview& preview);
    QStringList notTaken(const CommandReading& reading,
                         const std::vector<RequestSlot>& tooLong) const;

    AdditionForm* m_form = nullptr;
    AdditionViewTool m_viewTool;
    PreviewWorker* m_previews = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_pasted = nullptr;
    QAction* m_addToMap = nullptr;
    QString m_file;
};

} // namespace talvane
