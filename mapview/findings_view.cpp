/*
 * Shows a model as a table of equal-height rows under its own header, without keeping anything per
 * row. The vertical scroll bar's value is the number of the top row, so a row's place, the row
 * under a point and the rows to paint all come from arithmetic on topRow() and m_rowHeight.
 * updateGeometries() sets the bar ranges those sums rely on, and has to run again when the row
 * count, row height or header changes. Column places come from the header, whose offset follows
 * the horizontal bar. Changes of selection, current cell and focus are passed on to screen
 * readers.
 */
#include "talvane/findings_view.h"

#include "talvane/findings_accessible.h"

#include <QAccessible>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace talvane {

FindingsView::FindingsView(QWidget* parent)
    : QAbstractItemView(parent), m_header(new QHeaderView(Qt::Horizontal, this)) {
    FindingsAccessible::install();
    m_header->setSectionsClickable(false);
    m_header->setHighlightSections(false);
    // The scroll bar counts rows, so that even a list longer than pixels can count scrolls.
    setVerticalScrollMode(ScrollPerItem);
    setHorizontalScrollMode(ScrollPerPixel);
    // A new width changes the header's length, and with it the horizontal range.
    // updateGeometries() can itself resize sections and so come back here; that ends once the
    // widths stop changing.
    connect(m_header, &QHeaderView::sectionResized, this, [this] {
        updateGeometries();
        viewport()->update();
    });
    connect(m_header, &QHeaderView::sectionCountChanged, this, [this] { updateGeometries(); });
}

void FindingsView::setRowHeight(int height) {
    // At least 1, because fullRows(), rowAt() and paintEvent() divide by it.
    m_rowHeight = std::max(1, height);
    updateGeometries();
    viewport()->update();
}

void FindingsView::selectRow(int row) {
    if (!model() || row < 0 || row >= rows()) {
        return;
    }
    const QModelIndex index = model()->index(row, 0, rootIndex());
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    // Asked for outright, so that a row that is already current but scrolled away also comes back
    // into view.
    scrollTo(index);
}

void FindingsView::setModel(QAbstractItemModel* model) {
    QAbstractItemView::setModel(model);
    m_header->setModel(model);
    if (model) {
        // Columns sized to the rows in view at once, as a table does, which also makes their
        // words while the file is surely the one read.
        connect(model, &QAbstractItemModel::modelReset, this, &FindingsView::updateGeometries);
    }
}

int FindingsView::rows() const {
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int FindingsView::topRow() const {
    return verticalScrollBar()->value();
}

// Counts whole rows only: 105 pixels at 20 a row give 5, and the strip of a sixth is left out.
// Never below 1, so paging still moves in a very low viewport.
int FindingsView::fullRows() const {
    return std::max(1, viewport()->height() / m_rowHeight);
}

int FindingsView::rowAt(int y) const {
    // Tested before dividing, since integer division rounds towards zero: y = -5 would otherwise
    // name the top row.
    if (y < 0) {
        return -1;
    }
    // With top row 100 and rows of 20 pixels, y = 45 gives 100 + 2 = 102. Past the last row the
    // answer is -1.
    const qint64 row = static_cast<qint64>(topRow()) + y / m_rowHeight;
    return row < rows() ? static_cast<int>(row) : -1;
}

QRect FindingsView::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.parent() != rootIndex()) {
        return {};
    }
    // Worked out in 64 bits: 200 million rows of 20 pixels are 4,000 million pixels, more than an
    // int holds. The cast below is reached only for a y near the viewport.
    const qint64 y = (static_cast<qint64>(index.row()) - topRow()) * m_rowHeight;
    if (y < -m_rowHeight || y > viewport()->height()) {
        return {}; // out of view (and perhaps beyond what an int of pixels can say)
    }
    return {m_header->sectionViewportPosition(index.column()), static_cast<int>(y),
            m_header->sectionSize(index.column()), m_rowHeight};
}

// The sums may fall outside the bar's range, as setValue() brings them back into it. With 10 rows
// shown from row 0, EnsureVisible for row 25 sets 25 - 10 + 1 = 16, so rows 16 to 25 are shown.
// The hint steers rows only; the column is always scrolled just as far as needed.
void FindingsView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid()) {
        return;
    }
    const int row = index.row();
    const int shown = fullRows();
    QScrollBar* bar = verticalScrollBar();
    switch (hint) {
    case PositionAtTop:
        bar->setValue(row);
        break;
    case PositionAtBottom:
        bar->setValue(row - shown + 1);
        break;
    case PositionAtCenter:
        bar->setValue(row - shown / 2);
        break;
    case EnsureVisible:
        if (row < topRow()) {
            bar->setValue(row);
        } else if (row >= topRow() + shown) {
            bar->setValue(row - shown + 1);
        }
        break;
    }
    const int left = m_header->sectionPosition(index.column());
    const int width = m_header->sectionSize(index.column());
    QScrollBar* across = horizontalScrollBar();
    if (left < across->value()) {
        across->setValue(left);
    } else if (left + width > across->value() + viewport()->width()) {
        // The smaller value keeps the left edge in view when a column is wider than the viewport.
        // In 400 pixels, a column at 500 of width 100 scrolls to 200, but one at 300 of width 500
        // scrolls to 300, not 400.
        across->setValue(std::min(left, left + width - viewport()->width()));
    }
}

QModelIndex FindingsView::indexAt(const QPoint& point) const {
    const int row = rowAt(point.y());
    const int column = m_header->logicalIndexAt(point.x());
    if (!model() || row < 0 || column < 0) {
        return {};
    }
    return model()->index(row, column, rootIndex());
}

// As a table does: the widest of the rows in view, not of every row.
int FindingsView::sizeHintForColumn(int column) const {
    if (!model()) {
        return -1;
    }
    ensurePolished();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // One more than the full rows, to measure the row partly shown at the bottom too.
    const int last = std::min(rows(), topRow() + fullRows() + 1);
    int hint = 0;
    for (int row = topRow(); row < last; ++row) {
        const QModelIndex index = model()->index(row, column, rootIndex());
        hint = std::max(hint, itemDelegateForIndex(index)->sizeHint(option, index).width());
    }
    return hint + 1; // the grid line
}

// Works on row numbers and clamps at the end, so a step past either end stops there: page up from
// row 3 with 10 shown gives -7, then 0. With no current cell the row counts as -1, so moving down
// starts at row 0. The column is kept.
QModelIndex FindingsView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    const int count = rows();
    if (!model() || count == 0) {
        return {};
    }
    const QModelIndex current = currentIndex();
    const int row = current.isValid() ? current.row() : -1;
    const int column = current.isValid() ? current.column() : 0;
    int to = row;
    switch (action) {
    case MoveUp:
    case MovePrevious:
        to = row < 0 ? 0 : row - 1;
        break;
    case MoveDown:
    case MoveNext:
        to = row + 1;
        break;
    case MovePageUp:
        to = row - fullRows();
        break;
    case MovePageDown:
        to = row < 0 ? fullRows() - 1 : row + fullRows();
        break;
    case MoveHome:
        to = 0;
        break;
    case MoveEnd:
        to = count - 1;
        break;
    case MoveLeft:
    case MoveRight:
        return current.isValid() ? current : model()->index(0, 0, rootIndex());
    }
    return model()->index(std::clamp(to, 0, count - 1), column, rootIndex());
}

int FindingsView::horizontalOffset() const {
    return horizontalScrollBar()->value();
}

// Capped, so beyond the cap it is no longer the true pixel place: with rows of 20 pixels it stops
// growing after row 53,687,091. Code that needs exact places uses topRow() instead.
int FindingsView::verticalOffset() const {
    return static_cast<int>(
        std::min<qint64>(static_cast<qint64>(topRow()) * m_rowHeight, INT_MAX / 2));
}

bool FindingsView::isIndexHidden(const QModelIndex&) const {
    return false;
}

// Turns the rectangle into whole rows, whatever its left and right edges. With 5 rows of 20
// pixels, unscrolled, y from 30 to 500 selects rows 1 to 4.
void FindingsView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) {
    const int count = rows();
    if (!model() || count == 0) {
        return;
    }
    const QRect r = rect.normalized();
    const int first = std::clamp(rowAt(std::max(0, r.top())), 0, count - 1);
    int last = rowAt(r.bottom());
    last = last < 0 ? count - 1 : last;
    // Leaves the selection as it was. The clamp above has hidden this case in first, so the top is
    // looked up again.
    if (rowAt(r.top()) < 0 && r.top() >= 0) {
        return; // below the last row
    }
    const QItemSelection chosen(
        model()->index(first, 0, rootIndex()),
        model()->index(last, model()->columnCount(rootIndex()) - 1, rootIndex()));
    selectionModel()->select(chosen, flags);
}

// Cuts each range to the rows in view before multiplying, so a range of millions of rows costs one
// small rectangle and its pixels stay within an int.
QRegion FindingsView::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    const int top = topRow();
    const int bottom = top + fullRows() + 1;
    for (const QItemSelectionRange& range : selection) {
        const int first = std::max(range.top(), top);
        const int last = std::min(range.bottom(), bottom);
        if (first <= last) {
            region += QRect(0, (first - top) * m_rowHeight, viewport()->width(),
                            (last - first + 1) * m_rowHeight);
        }
    }
    return region;
}

void FindingsView::updateGeometries() {
    const int headerHeight = m_header->isHidden() ? 0 : m_header->sizeHint().height();
    // Has to come before the viewport's geometry is read, as the margin moves the viewport down to
    // make room for the header.
    setViewportMargins(0, headerHeight, 0, 0);
    const QRect area = viewport()->geometry();
    m_header->setGeometry(area.left(), area.top() - headerHeight, area.width(), headerHeight);
    // Called by name because it is a protected slot of QHeaderView, and before the horizontal
    // range is set, since that depends on the header's length.
    QMetaObject::invokeMethod(m_header, "resizeSections"); // those sized to their contents

    const int shown = fullRows();
    // The highest value puts the last row at the bottom: 100 rows with 10 shown stop at top row
    // 90.
    verticalScrollBar()->setRange(0, std::max(0, rows() - shown));
    verticalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setPageStep(shown);
    horizontalScrollBar()->setRange(0, std::max(0, m_header->length() - area.width()));
    horizontalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setPageStep(area.width());
    QAbstractItemView::updateGeometries();
}

// The vertical distance is ignored because it counts rows, not pixels; the repaint reads the new
// top row from the bar.
void FindingsView::scrollContentsBy(int dx, int) {
    if (dx != 0) {
        m_header->setOffset(horizontalScrollBar()->value());
    }
    // Other rows are in view now, so columns sized to their contents may need another width.
    QMetaObject::invokeMethod(m_header, "resizeSections");
    viewport()->update();
}

void FindingsView::paintEvent(QPaintEvent* event) {
    if (!model()) {
        return;
    }
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex current = currentIndex();
    const bool focused = hasFocus();
    const QColor grid =
        static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this));
    const int top = topRow();
    const int columns = m_header->count();
    const QRect dirty = event->rect();
    // Only rows touching the dirty area are painted: y from 45 to 85 at 20 pixels a row gives the
    // third to the fifth row shown. In an empty model last is -1 and the loop does not run.
    const int first = top + std::max(0, dirty.top() / m_rowHeight);
    const int last = std::min(rows() - 1, top + dirty.bottom() / m_rowHeight);
    for (int row = first; row <= last; ++row) {
        const int y = (row - top) * m_rowHeight;
        for (int visual = 0; visual < columns; ++visual) {
            const int column = m_header->logicalIndex(visual);
            if (m_header->isSectionHidden(column)) {
                continue;
            }
            const int x = m_header->sectionViewportPosition(column);
            const int width = m_header->sectionSize(column);
            if (x + width <= dirty.left() || x > dirty.right()) {
                continue;
            }
            const QModelIndex index = model()->index(row, column, rootIndex());
            // One pixel short each way, leaving room for the grid lines drawn below.
            option.rect = QRect(x, y, width - 1, m_rowHeight - 1);
            // The option is reused from cell to cell, so the last cell's flags have to go first.
            option.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
            if (selectionModel()->isSelected(index)) {
                option.state |= QStyle::State_Selected;
            }
            if (focused && index == current) {
                option.state |= QStyle::State_HasFocus;
            }
            itemDelegateForIndex(index)->paint(&painter, option, index);
            // Set again for each cell, as a delegate may leave another pen on the painter.
            painter.setPen(grid);
            painter.drawLine(x + width - 1, y, x + width - 1, y + m_rowHeight - 1);
            painter.drawLine(x, y + m_rowHeight - 1, x + width - 1, y + m_rowHeight - 1);
        }
    }
}

void FindingsView::mousePressEvent(QMouseEvent* event) {
    // Set before the base call, which changes the selection and current cell while it runs, and
    // cleared straight after, so that it covers this press alone.
    m_adding = (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) != 0;
    QAbstractItemView::mousePressEvent(event);
    m_adding = false;
}

void FindingsView::keyPressEvent(QKeyEvent* event) {
    m_adding = (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) != 0;
    QAbstractItemView::keyPressEvent(event);
    m_adding = false;
}

void FindingsView::focusInEvent(QFocusEvent* event) {
    QAbstractItemView::focusInEvent(event);
    // A current cell that changed while the view had no focus was not announced, so it is told
    // now.
    announceCurrent();
}

void FindingsView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QAbstractItemView::currentChanged(current, previous);
    announceCurrent();
}

void FindingsView::selectionChanged(const QItemSelection& selected,
                                    const QItemSelection& deselected) {
    QAbstractItemView::selectionChanged(selected, deselected);
    // Leaves before indexes(), which lists every cell of the ranges and is costly for a large
    // selection.
    if (!QAccessible::isActive()) {
        return;
    }
    for (const QModelIndex& index : selected.indexes()) {
        QAccessibleEvent event(this, QAccessible::SelectionAdd);
        event.setChild(FindingsAccessible::childIndex(index));
        QAccessible::updateAccessibility(&event);
    }
    for (const QModelIndex& index : deselected.indexes()) {
        QAccessibleEvent event(this, QAccessible::SelectionRemove);
        event.setChild(FindingsAccessible::childIndex(index));
        QAccessible::updateAccessibility(&event);
    }
}

void FindingsView::announceCurrent() {
    const QModelIndex current = currentIndex();
    const int child = FindingsAccessible::childIndex(current);
    if (QAccessible::isActive() && hasFocus() && child >= 0) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(child);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace talvane
