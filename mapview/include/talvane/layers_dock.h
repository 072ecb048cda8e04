#pragma once

#include "talvane/map_layers.h"

#include <QAbstractProxyModel>
#include <QAbstractTableModel>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QTableView;

namespace talvane {

class ViewState;

// The layers of the map shown as a table: the two kinds, then each distribution file by name,
// with how many spheres it holds and two boxes to tick, Shown and Locked. Ticking one changes
// the view state's layer settings; the counts follow every map the view state is given.
class LayersModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { NameColumn, CountColumn, ShownColumn, LockedColumn, columnCount_ };

    explicit LayersModel(ViewState& state, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    struct Row {
        bool kind = false;
        MapLayer layer = MapLayer::Asteroid;
        std::string name;
        std::size_t count = 0;
    };
    void refill();
    QString rowName(const Row& row) const;
    bool has(const Row& row, LayerSettings::Flag flag) const;

    ViewState& m_state;
    std::vector<Row> m_rows;
};

// The findings list without the findings of hidden layers, unless they are asked for. Rows are
// the source's own while every one is listed, so that a list of millions costs nothing more;
// while some are left out, a table of the rows listed, four bytes each.
class LayerFindingsFilter : public QAbstractProxyModel {
    Q_OBJECT

public:
    explicit LayerFindingsFilter(QObject* parent = nullptr) : QAbstractProxyModel(parent) {}

    void setSourceModel(QAbstractItemModel* source) override;
    // A bit a row of the source, set for those listed; empty for every row. Dropped when the
    // source changes, until given again for its new rows.
    void setListed(const std::vector<bool>& listed);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QModelIndex mapToSource(const QModelIndex& proxy) const override;
    QModelIndex mapFromSource(const QModelIndex& source) const override;

private:
    void sourceReset();

    bool m_filtering = false;
    std::vector<int> m_rows; // the source rows listed, ascending, while filtering
};

// The Layers dock's content: the table of layers and the box "Show findings of hidden layers".
class LayersPane : public QWidget {
    Q_OBJECT

public:
    LayersPane(ViewState& state, LayerFindingsFilter& findings, QWidget* parent = nullptr);

    QTableView* table() const { return m_table; }
    QCheckBox* hiddenFindingsBox() const { return m_hiddenFindings; }

private:
    void updateFindings();

    ViewState& m_state;
    LayerFindingsFilter& m_findings;
    LayersModel* m_model = nullptr;
    QTableView* m_table = nullptr;
    QCheckBox* m_hiddenFindings = nullptr;
};

} // namespace talvane
