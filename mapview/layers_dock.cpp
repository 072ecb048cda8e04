/*
 * Lists the map's kinds and distribution files in a table with boxes to hide or lock them, and
 * narrows the findings list to match. The settings live in the ViewState: ticking a box hands it a
 * changed copy, and its signals come back to repaint the boxes and work out again which findings
 * are listed. Those findings pass to a proxy model as one flag a source row, kept there as
 * ascending source row numbers. Any change of rows in the source drops that filter, so the flags
 * have to be given again afterwards.
 */
#include "talvane/layers_dock.h"

#include "talvane/counted_words.h"
#include "talvane/map_layout.h"
#include "talvane/view_state.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace talvane {

// Holds the state by reference, so the state must outlive the model. The first refill() here takes
// a map that was set before the signals were connected.
LayersModel::LayersModel(ViewState& state, QObject* parent)
    : QAbstractTableModel(parent), m_state(state) {
    connect(&m_state, &ViewState::mapChanged, this, &LayersModel::refill);
    connect(&m_state, &ViewState::layersChanged, this, [this] {
        // With no rows, rowCount() - 1 would be -1 and the range's last index invalid.
        if (!m_rows.empty()) {
            emit dataChanged(index(0, ShownColumn), index(rowCount() - 1, LockedColumn));
        }
    });
    refill();
}

// Builds the new rows beside the old ones and compares them before touching m_rows, so that views
// hear either of changed cells or of a reset, whichever fits.
void LayersModel::refill() {
    std::vector<Row> rows;
    const auto& map = m_state.map();
    LayerCounts counts;
    if (map) {
        counts = countLayers(*map);
    }
    // Both kinds are listed even without a map or with a count of zero, so the table has at least
    // two rows and the pane can rely on row 0.
    for (const MapLayer kind : {MapLayer::Asteroid, MapLayer::DustCloud}) {
        rows.push_back({true, kind, {}, counts.kinds[static_cast<std::size_t>(kind)]});
    }
    if (map) {
        const std::vector<std::string>& names = map->distributions->names();
        const std::size_t first = rows.size();
        for (std::size_t n = 0; n < names.size(); ++n) {
            // counts.names runs parallel to names(), so both are read at n. A file no sphere uses
            // gets no row.
            if (counts.names[n] > 0) {
                // The kind given here is a filler: with the first field false, the row is looked
                // up by its name.
                rows.push_back({false, MapLayer::Asteroid, names[n], counts.names[n]});
            }
        }
        // Sorts from `first` on, which leaves the two kinds on top. The order by name does not
        // depend on the order of the distributions' table, so the comparison below matches rows by
        // place.
        std::sort(rows.begin() + static_cast<std::ptrdiff_t>(first), rows.end(),
                  [](const Row& l, const Row& r) { return l.name < r.name; });
    }
    // The same layers with other counts keep the table's place and the keyboard's cell.
    const bool same = std::equal(
        rows.begin(), rows.end(), m_rows.begin(), m_rows.end(), [](const Row& l, const Row& r) {
            // The count is left out on purpose. A file going from 5 spheres to 7 keeps its row and
            // the table's place; going from 5 to 0 it loses its row, the lengths differ and the
            // table is reset.
            return l.kind == r.kind && l.layer == r.layer && l.name == r.name;
        });
    if (same) {
        m_rows = std::move(rows);
        if (!m_rows.empty()) {
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount_ - 1));
        }
        return;
    }
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int LayersModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int LayersModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnCount_;
}

QString LayersModel::rowName(const Row& row) const {
    if (row.kind) {
        return row.layer == MapLayer::Asteroid ? tr("Asteroids") : tr("Dust clouds");
    }
    return QString::fromStdString(row.name);
}

// Flags are looked up by kind or by name, not by row number, so they stay with their layer when
// rows are added or sorted anew.
bool LayersModel::has(const Row& row, LayerSettings::Flag flag) const {
    const LayerSettings& settings = m_state.layerSettings();
    return row.kind ? settings.kindHas(row.layer, flag) : settings.nameHas(row.name, flag);
}

QVariant LayersModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    // The guard above makes this access valid: an index kept from a longer table could otherwise
    // point past the end.
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    const QString name = rowName(row);
    switch (index.column()) {
    case NameColumn:
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
            return name;
        }
        break;
    case CountColumn:
        if (role == Qt::DisplayRole) {
            return countText(row.count);
        }
        if (role == Qt::AccessibleTextRole || role == Qt::ToolTipRole) {
            return tr("%1: %2").arg(name, countedWords(row.count, tr("sphere"), tr("spheres")));
        }
        if (role == Qt::TextAlignmentRole) {
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        }
        break;
    default: {
        const bool shown = index.column() == ShownColumn;
        // The boxes are opposite in sense: Shown is ticked while Hidden is off, Locked while
        // Locked is on. setData() has to keep the same inversion.
        const bool on = has(row, shown ? LayerSettings::Hidden : LayerSettings::Locked);
        if (role == Qt::CheckStateRole) {
            return (shown ? !on : on) ? Qt::Checked : Qt::Unchecked;
        }
        // What a screen reader says of the box: what it does and to which layer.
        if (role == Qt::AccessibleTextRole) {
            return shown ? tr("Show %1").arg(name) : tr("Lock %1").arg(name);
        }
        if (role == Qt::ToolTipRole) {
            return shown ? tr("Draw %1 and let them be chosen; unticked, they are hidden").arg(name)
                         : tr("Keep %1 from being chosen, deleted or moved; they stay drawn")
                               .arg(name);
        }
    }
    }
    return {};
}

bool LayersModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Accepts nothing but a tick in one of the two box columns; false tells the caller that
    // nothing was changed.
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= rowCount() ||
        (index.column() != ShownColumn && index.column() != LockedColumn)) {
        return false;
    }
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    const bool checked = value.value<Qt::CheckState>() == Qt::Checked;
    const bool shown = index.column() == ShownColumn;
    const LayerSettings::Flag flag = shown ? LayerSettings::Hidden : LayerSettings::Locked;
    // Unticking Shown gives checked = false and so on = true, which sets Hidden; unticking Locked
    // gives on = false, which clears it.
    const bool on = shown ? !checked : checked;
    // Changes one flag in a copy of the settings, so the other layers' flags go back as they were.
    LayerSettings settings = m_state.layerSettings();
    if (row.kind) {
        settings.setKind(row.layer, flag, on);
    } else {
        settings.setName(row.name, flag, on);
    }
    // No dataChanged is emitted here: the boxes are repainted by the constructor's handler of
    // layersChanged, the same way as when the settings are changed from elsewhere.
    m_state.setLayerSettings(std::move(settings));
    return true;
}

Qt::ItemFlags LayersModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Without the checkable flag Qt's item delegate would not let the mouse or Space toggle the
    // box.
    if (index.column() == ShownColumn || index.column() == LockedColumn) {
        flags |= Qt::ItemIsUserCheckable;
    }
    return flags;
}

QVariant LayersModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (section) {
    case NameColumn:
        return tr("Layer");
    case CountColumn:
        return tr("Spheres");
    case ShownColumn:
        return tr("Shown");
    default:
        return tr("Locked");
    }
}

// The change of source is one reset from beginning to end, since indexes and row numbers taken
// from the former source mean nothing in the new one.
void LayerFindingsFilter::setSourceModel(QAbstractItemModel* source) {
    beginResetModel();
    if (QAbstractItemModel* before = sourceModel()) {
        // A former source that lives on would otherwise still start resets in this model.
        disconnect(before, nullptr, this, nullptr);
    }
    QAbstractProxyModel::setSourceModel(source);
    m_filtering = false;
    m_rows.clear();
    if (source) {
        // Whatever the source changes, its rows are taken again whole.
        connect(source, &QAbstractItemModel::modelAboutToBeReset, this,
                [this] { beginResetModel(); });
        // Each "about to" signal begins a reset while the source still has its old rows, and its
        // partner ends it in sourceReset(). The two must stay paired, or views are left in an
        // unfinished reset.
        connect(source, &QAbstractItemModel::modelReset, this, &LayerFindingsFilter::sourceReset);
        connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this,
                [this] { beginResetModel(); });
        connect(source, &QAbstractItemModel::layoutChanged, this,
                &LayerFindingsFilter::sourceReset);
        connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
                [this] { beginResetModel(); });
        connect(source, &QAbstractItemModel::rowsInserted, this, &LayerFindingsFilter::sourceReset);
        connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this] { beginResetModel(); });
        connect(source, &QAbstractItemModel::rowsRemoved, this, &LayerFindingsFilter::sourceReset);
        connect(source, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& first, const QModelIndex& last) {
                    // Unfiltered, rows match one to one and the range can be passed on. Filtered,
                    // the range's first or last row may not be listed and would map to an invalid
                    // index, so all listed rows are reported instead.
                    if (!m_filtering) {
                        emit dataChanged(mapFromSource(first), mapFromSource(last));
                    } else if (rowCount() > 0) {
                        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
                    }
                });
        connect(source, &QAbstractItemModel::headerDataChanged, this,
                &QAbstractItemModel::headerDataChanged);
    }
    endResetModel();
}

// Ends the reset begun by the source's "about to" signal. The row numbers kept are out of date by
// now, so every source row is listed until setListed() is called again.
void LayerFindingsFilter::sourceReset() {
    m_filtering = false;
    m_rows = {};
    endResetModel();
}

// Takes one flag a source row; an empty list, or one without a false, lists everything. With 4
// source rows and flags true, false, true, m_rows becomes 0, 2, 3: a row past the end of the flags
// stays listed.
void LayerFindingsFilter::setListed(const std::vector<bool>& listed) {
    const int rows = sourceModel() ? sourceModel()->rowCount() : 0;
    const bool all =
        listed.empty() || std::find(listed.begin(), listed.end(), false) == listed.end();
    // Nothing was filtered and nothing will be: returning spares the view a reset, which would
    // lose its current row and selection.
    if (all && !m_filtering) {
        return;
    }
    beginResetModel();
    m_filtering = !all;
    m_rows.clear();
    if (m_filtering) {
        // Going upwards keeps m_rows ascending, which the binary search in mapFromSource() needs.
        for (int row = 0; row < rows; ++row) {
            if (static_cast<std::size_t>(row) >= listed.size() ||
                listed[static_cast<std::size_t>(row)]) {
                m_rows.push_back(row);
            }
        }
    }
    m_rows.shrink_to_fit();
    endResetModel();
}

QModelIndex LayerFindingsFilter::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) {
        return {};
    }
    // The index carries just its row and column; mapToSource() finds the source row from the place
    // in m_rows.
    return createIndex(row, column);
}

QModelIndex LayerFindingsFilter::parent(const QModelIndex&) const {
    return {};
}

int LayerFindingsFilter::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !sourceModel()) {
        return 0;
    }
    return m_filtering ? static_cast<int>(m_rows.size()) : sourceModel()->rowCount();
}

int LayerFindingsFilter::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || !sourceModel() ? 0 : sourceModel()->columnCount();
}

QModelIndex LayerFindingsFilter::mapToSource(const QModelIndex& proxy) const {
    if (!proxy.isValid() || !sourceModel() || proxy.row() >= rowCount()) {
        return {};
    }
    // With m_rows 0, 2, 3, proxy row 1 is source row 2. The check of rowCount() above keeps an
    // outdated index from reading past the end.
    const int row = m_filtering ? m_rows[static_cast<std::size_t>(proxy.row())] : proxy.row();
    return sourceModel()->index(row, proxy.column());
}

QModelIndex LayerFindingsFilter::mapFromSource(const QModelIndex& source) const {
    if (!source.isValid()) {
        return {};
    }
    if (!m_filtering) {
        return index(source.row(), source.column());
    }
    // With m_rows 0, 2, 3, source row 2 is found at place 1. Source row 1 also lands there, but
    // the value differs, so it is not listed and maps to an invalid index.
    const auto at = std::lower_bound(m_rows.begin(), m_rows.end(), source.row());
    if (at == m_rows.end() || *at != source.row()) {
        return {};
    }
    return index(static_cast<int>(at - m_rows.begin()), source.column());
}

// The state and the filter are references to objects owned elsewhere; the model is a child of the
// pane, and the layout takes the table and the check box as children of it too.
LayersPane::LayersPane(ViewState& state, LayerFindingsFilter& findings, QWidget* parent)
    : QWidget(parent), m_state(state), m_findings(findings) {
    m_model = new LayersModel(state, this);
    m_table = new QTableView;
    m_table->setObjectName(QStringLiteral("layers"));
    m_table->setAccessibleName(tr("Layers"));
    m_table->setAccessibleDescription(
        tr("The map's kinds and distribution files: untick Shown to hide one, tick Locked to "
           "keep it from being chosen, deleted or moved; Space ticks the box at the cursor"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // This stops text editors from opening; the boxes still answer, since the delegate toggles
    // them itself.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The arrows move between the boxes; Tab goes on to the next control.
    m_table->setTabKeyNavigation(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 8);
    m_table->horizontalHeader()->setSectionResizeMode(LayersModel::NameColumn,
                                                      QHeaderView::Stretch);
    for (const int column :
         {LayersModel::CountColumn, LayersModel::ShownColumn, LayersModel::LockedColumn}) {
        m_table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    // Starts the keyboard on a box, so that Space works as soon as the table has the focus.
    m_table->setCurrentIndex(m_model->index(0, LayersModel::ShownColumn));
    m_hiddenFindings = new QCheckBox(tr("Show &findings of hidden layers"));
    m_hiddenFindings->setObjectName(QStringLiteral("hiddenFindings"));
    m_hiddenFindings->setAccessibleName(tr("Show findings of hidden layers"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_table);
    layout->addWidget(m_hiddenFindings);
    connect(m_hiddenFindings, &QCheckBox::toggled, this, &LayersPane::updateFindings);
    connect(&m_state, &ViewState::layersChanged, this, &LayersPane::updateFindings);
    connect(&m_state, &ViewState::mapChanged, this, &LayersPane::updateFindings);
    // A reset clears the table's current cell, and without one Space has no box to tick. Connected
    // after setModel(), this runs once the view has handled the reset itself.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (!m_table->currentIndex().isValid()) {
            m_table->setCurrentIndex(m_model->index(0, LayersModel::ShownColumn));
        }
    });
}

void LayersPane::updateFindings() {
    const auto& map = m_state.map();
    // The empty list stands for "list everything": it is given without a map and while the box is
    // ticked.
    m_findings.setListed(map && !m_hiddenFindings->isChecked()
                             ? listedFindings(*map, m_state.layers())
                             : std::vector<bool>{});
}

} // namespace talvane
