#pragma once

#include <QAbstractItemView>

class QHeaderView;

namespace talvane {

// The findings dock's list: a table of rows of one height under a header of columns, that keeps
// nothing for a row. A QTableView keeps a header section for each row, which for a file whose
// every line is bad costs more than the file; here a row is placed by its number alone, and the
// scroll bar counts rows.
class FindingsView : public QAbstractItemView {
    Q_OBJECT

public:
    explicit FindingsView(QWidget* parent = nullptr);

    QHeaderView* horizontalHeader() const { return m_header; }
    void setRowHeight(int height);
    int rowHeight() const { return m_rowHeight; }
    // Makes a row current and selected, and brings it into view.
    void selectRow(int row);
    // Whether the row made current last was reached with Shift or Ctrl held: its sphere is
    // added to those chosen rather than chosen alone.
    bool adding() const { return m_adding; }

    void setModel(QAbstractItemModel* model) override;
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    int sizeHintForColumn(int column) const override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;

private:
    int rows() const;
    int topRow() const;
    // Rows that fit the viewport whole, one at least.
    int fullRows() const;
    int rowAt(int y) const;
    // Tells a screen reader which cell has the focus, as Qt's own views do.
    void announceCurrent();

    QHeaderView* m_header;
    int m_rowHeight = 24;
    bool m_adding = false;
};

} // namespace talvane
