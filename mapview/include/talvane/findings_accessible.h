#pragma once

#include <QAbstractItemModel>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <deque>
#include <unordered_map>

class QModelIndex;

namespace talvane {

class FindingsView;

// What a screen reader is told of the findings list: a table of its columns' headers and its
// cells, each read from the model when asked, as the view paints them. Qt gives its own views
// such a table; FindingsView is not one of them. Its children are the header cells, then the
// cells row by row; a cell's interface is made when a reader asks for it, and only the latest
// few thousand are kept, so that a reader walking a list of millions of rows costs no memory
// by the row.
class FindingsAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit FindingsAccessible(FindingsView* view);
    ~FindingsAccessible() override;
    FindingsAccessible(const FindingsAccessible&) = delete;
    FindingsAccessible& operator=(const FindingsAccessible&) = delete;

    // Makes the findings list known to Qt's accessibility; once is enough, more are harmless.
    static void install();
    // The child a cell of the model is, as the table numbers its children.
    static int childIndex(const QModelIndex& index);
    // Cell interfaces kept at most.
    static constexpr std::size_t keptCells = 3000;

    // QAccessibleInterface
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableInterface
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override;
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

    // The cell interfaces made so far and kept: for a test of the memory they hold.
    std::size_t cellsKept() const { return m_cells.size(); }

private:
    FindingsView* view() const;
    void forgetCells() const;
    void followModel() const;

    mutable std::unordered_map<int, QAccessible::Id> m_cells; // by child index
    mutable std::deque<int> m_made;                           // child indices, oldest first
    mutable QPointer<QAbstractItemModel> m_model;
    mutable QMetaObject::Connection m_reset;
};

} // namespace talvane
