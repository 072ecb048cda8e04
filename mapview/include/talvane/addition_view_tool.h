#pragma once

#include "talvane/addition_preview.h"
#include "talvane/request.h"
#include "talvane/sphere_grid.h"
#include "talvane/view_state.h"

#include <QPointF>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace talvane {

class AdditionForm;

// Draws a preview over one view: its shape's outline, its centre and its spheres in a colour of
// their own, those that would overlap the map in the overlap colour.
void drawAdditionPreview(QPainter& painter, const AdditionPreview& preview, SphereGrid::Plane plane,
                         const ViewTransform& t);

// The panel's part in the views beside the preview: the handles of the shape's sizes, dragged,
// and the centre, picked by a click. Both act on the form's fields.
class AdditionViewTool {
public:
    explicit AdditionViewTool(AdditionForm& form) : m_form(form) {}

    // The handles of the shape's sizes in a view: the outer and inner radii, a ring's thickness,
    // a lane's end. A press near one drags it, the numbers following.
    void drawHandles(QPainter& painter, bool top, const ViewTransform& t) const;
    std::function<void(double a, double b)> grabHandle(bool top, QPointF pos,
                                                       const ViewTransform& t);

    // A click: the top view gives the centre's X and Y, the side view its Z, each rounded.
    void pickCentre(double x, double y);
    void pickCentreZ(double z);

private:
    using Text = std::optional<std::string> Request::*;
    struct Handle {
        Text field;
        double a, b; // where it is drawn in the view's plane
        std::function<QString(double a, double b)> value;
    };
    std::vector<Handle> handles(bool top) const;

    AdditionForm& m_form;
};

} // namespace talvane
