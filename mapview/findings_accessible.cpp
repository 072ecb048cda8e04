/*
 * Presents the findings list to assistive tools as a table whose cells are made on demand.
 * Children are numbered row by row with the header as the first row, and child(), childIndex(),
 * cellAt() and indexOfChild() all depend on that numbering. child() registers each new cell with
 * QAccessible and keeps its id, up to a fixed number of cells. The kept cells are dropped when the
 * model is reset or replaced, or a change is reported, because a number may then mean another row.
 * install() must have run before Qt can make the table interface through this factory.
 */
#include "talvane/findings_accessible.h"

#include "talvane/findings_view.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QWidget>
#include <QWindow>
#include <climits>

namespace talvane {

namespace {

// A cell of the list, or with row -1 the header of its column. It holds its place, not its
// words: those are the model's, asked for each time, as the view paints them.
class FindingsCell : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    FindingsCell(FindingsView* view, int row, int column)
        : m_view(view), m_row(row), m_column(column) {}

    // Asked afresh each time, so a cell whose row has gone becomes invalid by itself. A header's
    // row of -1 passes even when the model has no rows.
    bool isValid() const override {
        const QAbstractItemModel* model = m_view ? m_view->model() : nullptr;
        return model && m_column < model->columnCount() && m_row < model->rowCount();
    }
    // With no QObject behind it, a cell is not cleaned up along with one; FindingsAccessible
    // deletes it by its id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(m_view.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text t) const override {
        if (!isValid()) {
            return {};
        }
        const QAbstractItemModel* model = m_view->model();
        if (m_row < 0) {
            return t == QAccessible::Name ? model->headerData(m_column, Qt::Horizontal).toString()
                                          : QString();
        }
        const QModelIndex at = index();
        switch (t) {
        case QAccessible::Name: {
            // The model may give words meant for speech; without them the displayed text is read.
            const QVariant spoken = at.data(Qt::AccessibleTextRole);
            return spoken.isValid() ? spoken.toString() : at.data(Qt::DisplayRole).toString();
        }
        case QAccessible::Description:
            return at.data(Qt::AccessibleDescriptionRole).toString();
        default:
            return {};
        }
    }

    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        QRect r;
        if (m_row < 0) {
            const QHeaderView* header = m_view->horizontalHeader();
            // The section's position already allows for sideways scrolling; only the step to
            // screen coordinates is left.
            r = QRect(header->sectionViewportPosition(m_column), 0, header->sectionSize(m_column),
                      header->height());
            return r.translated(header->viewport()->mapToGlobal(QPoint(0, 0)));
        }
        r = m_view->visualRect(index());
        // A hidden row has an empty rectangle, which is returned without a place on the screen.
        return r.isNull() ? QRect() : r.translated(m_view->viewport()->mapToGlobal(QPoint(0, 0)));
    }

    QAccessible::Role role() const override {
        return m_row < 0 ? QAccessible::ColumnHeader : QAccessible::Cell;
    }

    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const QRect shown(m_view->viewport()->mapToGlobal(QPoint(0, 0)),
                          m_view->viewport()->size());
        // An empty rectangle intersects nothing, so a hidden row counts as offscreen too.
        if (!shown.intersects(rect())) {
            s.invisible = true;
            s.offscreen = true;
        }
        if (m_row < 0) {
            return s;
        }
        s.readOnly = true;
        s.selectable = true;
        s.focusable = true;
        s.selected = isSelected();
        // The current cell has the focus only while the view itself has it.
        s.focused = m_view->hasFocus() && m_view->currentIndex() == index();
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters: the class has two bases, and the untyped pointer must point at the
        // table cell part. Headers answer null, so whoever gets this interface has a row of 0 or
        // more.
        return type == QAccessible::TableCellInterface && m_row >= 0
                   ? static_cast<QAccessibleTableCellInterface*>(this)
                   : nullptr;
    }

    bool isSelected() const override {
        // isValid() comes first because index() uses the view and its model unchecked.
        return isValid() && m_row >= 0 && m_view->selectionModel() &&
               m_view->selectionModel()->isSelected(index());
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override {
        QAccessibleInterface* table = parent();
        // Headers are the first children, so a column's number is also its header's child number.
        QAccessibleInterface* header = table ? table->child(m_column) : nullptr;
        return header ? QList<QAccessibleInterface*>{header} : QList<QAccessibleInterface*>{};
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    // Requires a live view with a model; callers check isValid() first.
    QModelIndex index() const { return m_view->model()->index(m_row, m_column); }

    // Becomes null when the view is destroyed, which isValid() then reports.
    QPointer<FindingsView> m_view;
    int m_row;
    int m_column;
};

QAccessibleInterface* makeInterface(const QString& className, QObject* object) {
    auto* view = qobject_cast<FindingsView*>(object);
    // Qt asks with the names of base classes too; only the exact class is answered, and null
    // leaves the others to other factories.
    return view && className == QLatin1String(FindingsView::staticMetaObject.className())
               ? new FindingsAccessible(view)
               : nullptr;
}

} // namespace

FindingsAccessible::FindingsAccessible(FindingsView* view)
    : QAccessibleWidget(view, QAccessible::Table) {}

FindingsAccessible::~FindingsAccessible() {
    // The connected lambda holds this object's address, and its context is the view, which may
    // live on.
    QObject::disconnect(m_reset);
    forgetCells();
}

// The interface may be made before the view has its model (a name given first asks for it):
// the model is followed from the first cell on.
void FindingsAccessible::followModel() const {
    QAbstractItemModel* model = view() ? view()->model() : nullptr;
    if (model == m_model) {
        return;
    }
    // The old model's reset must no longer reach this object, and cells numbered by the old
    // model's columns would be found under wrong numbers.
    QObject::disconnect(m_reset);
    forgetCells();
    m_model = model;
    if (model) {
        // Rows are found again by their number: after a reset another map's rows have them.
        m_reset = QObject::connect(model, &QAbstractItemModel::modelReset, view(),
                                   [this] { forgetCells(); });
    }
}

void FindingsAccessible::install() {
    // A static's initialiser runs once, so repeated calls add the factory only once.
    static const bool installed = [] {
        QAccessible::installFactory(makeInterface);
        return true;
    }();
    (void)installed;
}

int FindingsAccessible::childIndex(const QModelIndex& index) {
    const int columns = index.model() ? index.model()->columnCount() : 0;
    // An index without a model gives 0 columns and stops before the division. The row bound keeps
    // the sum within int: with 4 columns the last row allowed is 536,870,909, whose last child is
    // 2,147,483,643.
    if (!index.isValid() || columns == 0 || index.row() >= INT_MAX / columns - 1) {
        return -1;
    }
    // With 4 columns, row 2 and column 1 give 13; child() turns 13 back into row 13 / 4 - 1 = 2
    // and column 13 % 4 = 1.
    return (index.row() + 1) * columns + index.column();
}

FindingsView* FindingsAccessible::view() const {
    return qobject_cast<FindingsView*>(object());
}

void FindingsAccessible::forgetCells() const {
    for (const auto& [child, id] : m_cells) {
        // This deletes the cell as well as its registration, so pointers handed out earlier by
        // child() end here.
        QAccessible::deleteAccessibleInterface(id);
    }
    m_cells.clear();
    m_made.clear();
}

int FindingsAccessible::columnCount() const {
    const FindingsView* v = view();
    return v && v->model() ? v->model()->columnCount() : 0;
}

// As many as the children can number.
int FindingsAccessible::rowCount() const {
    const FindingsView* v = view();
    const int columns = columnCount();
    // Zero columns also covers a missing view or model, so both can be used after the test. The
    // limit leaves room for the header row in childCount().
    return columns == 0 ? 0 : std::min(v->model()->rowCount(), INT_MAX / columns - 1);
}

int FindingsAccessible::childCount() const {
    return (rowCount() + 1) * columnCount();
}

QAccessibleInterface* FindingsAccessible::child(int index) const {
    const int columns = columnCount();
    if (index < 0 || index >= childCount()) {
        return nullptr;
    }
    // Before the lookup, so that a cell kept for a former model is not returned.
    followModel();
    if (const auto known = m_cells.find(index); known != m_cells.end()) {
        return QAccessible::accessibleInterface(known->second);
    }
    // The cell made first goes first, however recently it was asked for. The two containers must
    // change together: each number in the queue has its entry in the map.
    while (m_made.size() >= keptCells) {
        const auto oldest = m_cells.find(m_made.front());
        QAccessible::deleteAccessibleInterface(oldest->second);
        m_cells.erase(oldest);
        m_made.pop_front();
    }
    // With 4 columns, child 2 becomes row -1, column 2: a header.
    auto* cell = new FindingsCell(view(), index / columns - 1, index % columns);
    m_cells.emplace(index, QAccessible::registerAccessibleInterface(cell));
    m_made.push_back(index);
    return cell;
}

int FindingsAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const auto* cell =
        child ? const_cast<QAccessibleInterface*>(child)->tableCellInterface() : nullptr;
    if (cell) {
        // Worked out from the cell's own place, so it needs no search and does not depend on which
        // cells are kept.
        return (cell->rowIndex() + 1) * columnCount() + cell->columnIndex();
    }
    // A header cell has no cell interface: found by its place among those kept.
    for (const auto& [index, id] : m_cells) {
        if (QAccessible::accessibleInterface(id) == child) {
            return index;
        }
    }
    return -1;
}

QAccessibleInterface* FindingsAccessible::childAt(int x, int y) const {
    const FindingsView* v = view();
    if (!v) {
        return nullptr;
    }
    const QPoint global(x, y);
    const QHeaderView* header = v->horizontalHeader();
    // The header is tried first, since it lies outside the viewport that indexAt() works in. A
    // point past its last section gives -1.
    if (header->isVisible() && header->rect().contains(header->mapFromGlobal(global))) {
        const int column = header->logicalIndexAt(header->mapFromGlobal(global));
        return column >= 0 ? child(column) : nullptr;
    }
    // A point on no cell gives an invalid index, then -1, then null.
    return child(childIndex(v->indexAt(v->viewport()->mapFromGlobal(global))));
}

QAccessibleInterface* FindingsAccessible::focusChild() const {
    const FindingsView* v = view();
    return v && v->hasFocus() ? child(childIndex(v->currentIndex())) : nullptr;
}

void* FindingsAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TableInterface) {
        return static_cast<QAccessibleTableInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface* FindingsAccessible::cellAt(int row, int column) const {
    // The column needs its own check: with 4 columns, row 0 and column 5 would give 9, which is
    // row 1, column 1.
    if (row < 0 || column < 0 || column >= columnCount() || row >= rowCount()) {
        return nullptr;
    }
    return child((row + 1) * columnCount() + column);
}

QList<int> FindingsAccessible::selectedRows() const {
    const FindingsView* v = view();
    QList<int> rows;
    if (v && v->selectionModel()) {
        for (const QModelIndex& index : v->selectionModel()->selectedRows()) {
            // Rows past the numbering limit have no child and are left out.
            if (index.row() < rowCount()) {
                rows << index.row();
            }
        }
    }
    return rows;
}

int FindingsAccessible::selectedRowCount() const {
    return static_cast<int>(selectedRows().size());
}

int FindingsAccessible::selectedCellCount() const {
    // Selection is counted in whole rows, matching what selectedCells() lists.
    return selectedRowCount() * columnCount();
}

QList<QAccessibleInterface*> FindingsAccessible::selectedCells() const {
    QList<QAccessibleInterface*> cells;
    for (const int row : selectedRows()) {
        for (int column = 0; column < columnCount(); ++column) {
            cells << cellAt(row, column);
        }
    }
    return cells;
}

QString FindingsAccessible::columnDescription(int column) const {
    const FindingsView* v = view();
    return v && v->model() ? v->model()->headerData(column, Qt::Horizontal).toString() : QString();
}

QString FindingsAccessible::rowDescription(int) const {
    return {};
}

bool FindingsAccessible::isRowSelected(int row) const {
    const FindingsView* v = view();
    return v && v->selectionModel() && v->selectionModel()->isRowSelected(row);
}

// As a click on the row does: the finding is chosen, its sphere selected.
bool FindingsAccessible::selectRow(int row) {
    FindingsView* v = view();
    if (!v || row < 0 || row >= rowCount()) {
        return false;
    }
    v->selectRow(row);
    return true;
}

bool FindingsAccessible::unselectRow(int row) {
    FindingsView* v = view();
    if (!v || !v->selectionModel() || row < 0 || row >= rowCount()) {
        return false;
    }
    // The Rows flag widens the one index to its whole row; other selected rows stay as they are.
    v->selectionModel()->select(v->model()->index(row, 0),
                                QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    return true;
}

void FindingsAccessible::modelChange(QAccessibleTableModelChangeEvent*) {
    // Inserted, removed or moved rows shift the numbers of others, so all cells are dropped
    // whatever the change, and child() makes them again when asked.
    forgetCells();
}

} // namespace talvane
