// The map window's steps over its views: Zoom to Selection, the side view's slab of Y, Snap to
// Grid and its step, the Layers dock, the views' arrangement and the Details of the choice.
#include "talvane/layers_dock.h"
#include "talvane/map_layout.h"
#include "talvane/map_view.h"
#include "talvane/map_window.h"
#include "talvane/sphere_text.h"
#include "talvane/view_state.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <algorithm>
#include <cmath>
#include <functional>

namespace talvane {

namespace {

// Below this, a view side by side with the other is too narrow to read a belt or a ring in: the
// views are put one above the other. A little more is asked to go back, so that a width near
// it does not flip them to and fro.
constexpr int usefulViewWidth = 420;
// With a splitter handle 5 wide, the views are stacked below 2 × 420 + 5 = 845 and go side by side
// again from 885. Between the two widths they stay as they are.
constexpr int sideBySideSlack = 40;
// The most a coordinate typed into the window's dialogs may be: whole units stay exact.
constexpr double largestTyped = 9007199254740992.0;

// Calls back on every resize of the widget it watches.
class ResizeWatch : public QObject {
public:
    // The watched widget is the parent and deletes this object with itself, so the caller need not
    // keep the pointer.
    ResizeWatch(QWidget* watched, std::function<void()> resized)
        : QObject(watched), m_resized(std::move(resized)) {
        watched->installEventFilter(this);
    }

protected:
    // The filter sees the event before the widget handles it, but the widget already has its new
    // size, so the callback can read width() and height(). The base class's answer lets the event
    // go on to the widget; returning true would swallow the resize.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            m_resized();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_resized;
};

// Makes a field for whole numbers without a parent: the dialog owns it once it is added to the
// form. The id is what chooseSlab finds the field by, so the two must match; the name is what
// screen readers say.
QDoubleSpinBox* coordinateField(const QString& name, const QString& id) {
    auto* field = new QDoubleSpinBox;
    field->setObjectName(id);
    field->setDecimals(0);
    field->setRange(-largestTyped, largestTyped);
    field->setAccessibleName(name);
    field->setGroupSeparatorShown(true);
    return field;
}

// A dialog's OK and Cancel, named for screen readers, under its fields.
void addOkAndCancel(QDialog& dialog, QFormLayout& form) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName(MapWindow::tr("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(MapWindow::tr("Cancel"));
    form.addRow(buttons);
    // Only accept() makes the dialog emit accepted, where the callers write to the state. Cancel
    // goes through reject(), so it closes the dialog and leaves the state as it was.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
}

} // namespace

void MapWindow::createViewActions(QMenu* view) {
    QAction* zoomTo = view->addAction(tr("Zoom to &Selection"), this, [this] {
        if (!zoomToSelection()) {
            statusBar()->showMessage(tr("Nothing is selected to zoom to"), 8000);
        }
    });
    zoomTo->setObjectName(QStringLiteral("zoomToSelection"));
    zoomTo->setShortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_F);
    zoomTo->setToolTip(tr("Show the selected spheres whole, as large as the views allow"));
    view->addSeparator();
    QAction* slab = view->addAction(tr("Side View S&lab…"), this, &MapWindow::chooseSlab);
    slab->setObjectName(QStringLiteral("sideViewSlab"));
    slab->setShortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_Y);
    slab->setToolTip(tr("Draw in the side view only the spheres whose centres lie between two "
                        "values of Y, marked in the top view"));
    QAction* layers = view->addAction(tr("Go to &Layers"), this, &MapWindow::goToLayers);
    layers->setObjectName(QStringLiteral("goToLayers"));
    layers->setShortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_L);
    layers->setToolTip(tr("Show the Layers dock and take the keys there, to hide or lock the "
                          "map's kinds and distribution files"));
    view->addSeparator();
    QAction* snap = view->addAction(tr("Snap to &Grid"));
    snap->setObjectName(QStringLiteral("snapToGrid"));
    snap->setCheckable(true);
    snap->setShortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_G);
    snap->setToolTip(tr("Let clicks, handle drags and moves land on whole multiples of the grid "
                        "step shown in the status bar"));
    // The menu item and the state follow each other. This does not run in circles, because
    // setChecked() emits toggled only when the tick really changes. Snapping turned on elsewhere,
    // as by chooseGridStep, reaches the tick through snapChanged.
    connect(snap, &QAction::toggled, m_state, &ViewState::setSnapToGrid);
    connect(m_state, &ViewState::snapChanged, snap,
            [this, snap] { snap->setChecked(m_state->snapsToGrid()); });
    QAction* step = view->addAction(tr("Grid S&tep…"), this, &MapWindow::chooseGridStep);
    step->setObjectName(QStringLiteral("gridStep"));
    step->setShortcut(Qt::CTRL | Qt::ALT | Qt::Key_G);
    step->setToolTip(tr("Type the step Snap to Grid lands on, or follow the views' ticks"));
}

// Both views' sizes are passed, since the selection has to fit in each. The menu action takes
// false to mean that nothing is selected.
bool MapWindow::zoomToSelection() {
    return m_state->zoomToChosen(QSizeF(m_top->size()), QSizeF(m_side->size()));
}

// Builds the dialog at the first call and keeps it in m_slabDialog. Each call then fills the
// fields afresh, so values typed before a Cancel do not come back.
void MapWindow::chooseSlab() {
    if (!m_slabDialog) {
        auto* dialog = new QDialog(this);
        dialog->setObjectName(QStringLiteral("slabDialog"));
        dialog->setWindowTitle(tr("Side View Slab"));
        auto* form = new QFormLayout(dialog);
        auto* on = new QCheckBox(tr("&Limit the side view to a slab of Y"));
        on->setObjectName(QStringLiteral("slabOn"));
        on->setAccessibleName(tr("Limit the side view to a slab of Y"));
        form->addRow(on);
        auto* from = coordinateField(tr("From Y"), QStringLiteral("slabFrom"));
        auto* to = coordinateField(tr("To Y"), QStringLiteral("slabTo"));
        for (auto [field, label] : {std::pair(from, tr("&From Y:")), std::pair(to, tr("&To Y:"))}) {
            auto* name = new QLabel(label);
            name->setBuddy(field);
            form->addRow(name, field);
            // Typing a value of Y ticks the box, so that OK does not ignore the numbers just
            // entered. Setting a value from code does the same, which matters for the order below.
            connect(field, &QDoubleSpinBox::valueChanged, on, [on] { on->setChecked(true); });
        }
        addOkAndCancel(*dialog, *form);
        // Runs on OK alone. An unticked box passes nullopt, which takes the limit away whatever
        // the fields hold.
        connect(dialog, &QDialog::accepted, this, [this, on, from, to] {
            m_state->setSideSlab(on->isChecked() ? std::optional(YSlab{from->value(), to->value()})
                                                 : std::nullopt);
        });
        m_slabDialog = dialog;
    }
    // The slab shown, else the chosen spheres' Y, else what the top view shows.
    double low = m_top->transform().bAt(m_top->height() * 0.75);
    double high = m_top->transform().bAt(m_top->height() * 0.25);
    if (const auto& slab = m_state->sideSlab()) {
        low = slab->low();
        high = slab->high();
    } else if (m_state->map() && !m_state->chosen().empty()) {
        const MapBounds box = boundsOfChosen(*m_state->map(), m_state->chosen());
        low = box.minY;
        high = box.maxY;
    }
    auto* on = m_slabDialog->findChild<QCheckBox*>(QStringLiteral("slabOn"));
    auto* from = m_slabDialog->findChild<QDoubleSpinBox*>(QStringLiteral("slabFrom"));
    auto* to = m_slabDialog->findChild<QDoubleSpinBox*>(QStringLiteral("slabTo"));
    // The fields hold whole numbers, so the ends are rounded outwards: -12.4 to 80.2 becomes -13
    // to 81. Rounding to the nearest would give -12 to 80 and cut both edges.
    from->setValue(std::floor(low));
    to->setValue(std::ceil(high));
    // Must come after the two setValue() calls: a value that changes there ticks the box, and
    // without this line the dialog would offer a slab as switched on when none is set.
    on->setChecked(m_state->sideSlab().has_value());
    from->setFocus();
    from->selectAll();
    // Returns at once, without waiting for an answer; the choice arrives later through accepted.
    m_slabDialog->open();
}

// Built once and refilled at each call, like the slab's dialog. The field shows the typed step,
// not the one in force.
void MapWindow::chooseGridStep() {
    if (!m_gridDialog) {
        auto* dialog = new QDialog(this);
        dialog->setObjectName(QStringLiteral("gridStepDialog"));
        dialog->setWindowTitle(tr("Grid Step"));
        auto* form = new QFormLayout(dialog);
        auto* step = new QDoubleSpinBox;
        step->setObjectName(QStringLiteral("gridStepField"));
        step->setAccessibleName(tr("Grid step"));
        step->setDecimals(0);
        // The special text set below is shown at the field's minimum, so the range must start at 0
        // for that text to stand for 0.
        step->setRange(0, largestTyped);
        step->setGroupSeparatorShown(true);
        // 0 follows the views' ticks, as they zoom.
        step->setSpecialValueText(tr("the views' tick step"));
        auto* label = new QLabel(tr("Grid &step:"));
        label->setBuddy(step);
        form->addRow(label, step);
        addOkAndCancel(*dialog, *form);
        connect(dialog, &QDialog::accepted, this, [this, step] {
            // The step goes in before snapping is turned on, so snapping never starts with the old
            // step. OK turns it on even if it was off, as the step would otherwise have no visible
            // effect.
            m_state->setTypedGridStep(step->value());
            m_state->setSnapToGrid(true);
        });
        m_gridDialog = dialog;
    }
    auto* step = m_gridDialog->findChild<QDoubleSpinBox*>(QStringLiteral("gridStepField"));
    step->setValue(m_state->typedGridStep());
    step->setFocus();
    step->selectAll();
    m_gridDialog->open();
}

// Shows gridStep(), the step in force, since the typed one may be 0, which stands for the views'
// ticks. The text is set even while the label is hidden.
void MapWindow::updateSnapStatus() {
    m_snapStatus->setVisible(m_state->snapsToGrid());
    m_snapStatus->setText(
        tr("Snap: %1").arg(QString::fromStdString(readableNumber(m_state->gridStep()))));
}

void MapWindow::createLayersDock() {
    m_layersPane = new LayersPane(*m_state, *m_layerFilter);
    m_layersDock = new QDockWidget(tr("Layers"), this);
    m_layersDock->setObjectName(QStringLiteral("layersDock"));
    m_layersDock->setWidget(m_layersPane);
    // Focus given to the dock itself is passed on to the table.
    m_layersDock->setFocusProxy(m_layersPane->table());
    addDockWidget(Qt::BottomDockWidgetArea, m_layersDock);
}

void MapWindow::goToLayers() {
    // Shown in front of the dock it shares a place with, and the keys go to its boxes.
    m_layersDock->show();
    m_layersDock->raise();
    m_layersPane->table()->setFocus(Qt::ShortcutFocusReason);
}

// Installs the watch on the splitter; the arranging itself happens at each later resize. The
// splitter's width decides in both directions, even while the views are stacked.
void MapWindow::arrangeViews() {
    const auto arrange = [this] {
        const int width = m_views->width();
        const bool sideBySide = m_views->orientation() == Qt::Horizontal;
        const int needs = 2 * usefulViewWidth + m_views->handleWidth();
        if (sideBySide && width < needs) {
            m_views->setOrientation(Qt::Vertical);
        } else if (!sideBySide && width >= needs + sideBySideSlack) {
            m_views->setOrientation(Qt::Horizontal);
        } else {
            // Nothing flips, so the sizes the user dragged the handle to are kept.
            return;
        }
        // Measured after the flip, along the new direction. The second view takes the odd pixel:
        // 901 is split into 450 and 451.
        const int along = m_views->orientation() == Qt::Horizontal ? width : m_views->height();
        m_views->setSizes({along / 2, along - along / 2});
    };
    new ResizeWatch(m_views, arrange);
}

// Two or more chosen spheres get a joint text; otherwise the single selected sphere is described.
// Without a map or a selection the pane keeps the text it has.
void MapWindow::showChoice() {
    const auto& map = m_state->map();
    if (!map) {
        return;
    }
    if (m_state->chosen().size() >= 2) {
        m_details->setPlainText(chosenDetails(*map, m_state->chosen()));
        return;
    }
    const auto selected = m_state->selected();
    if (!selected) {
        return;
    }
    // No details means that the sphere's text could not be had; lineUnreadable() deals with that,
    // and no text is set here.
    const std::optional<QString> details = sphereDetails(*map, *selected);
    if (!details) {
        lineUnreadable();
        return;
    }
    QString text = *details;
    // Hidden is tested first, so a sphere whose layer is both hidden and locked gets the note
    // about hiding alone.
    if (m_state->layers().hidden(*selected)) {
        text += tr("\n\nIts layer is hidden: it is not drawn, and not chosen for an edit.");
    } else if (m_state->layers().locked(*selected)) {
        text += tr("\n\nIts layer is locked: it is drawn, but never chosen, deleted or moved.");
    }
    m_details->setPlainText(text);
}

} // namespace talvane
