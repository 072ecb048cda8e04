#include "talvane/findings_model.h"

#include "talvane/map_data.h"
#include "talvane/map_renderer.h"

#include <QBrush>
#include <QLocale>

namespace talvane {

FindingsModel::FindingsModel(QObject* parent) : QAbstractTableModel(parent) {}

void FindingsModel::setMap(std::shared_ptr<const MapData> map) {
    beginResetModel();
    m_map = std::move(map);
    endResetModel();
}

const MapFinding* FindingsModel::finding(int row) const {
    if (!m_map || row < 0 || static_cast<std::size_t>(row) >= m_map->findings.size()) {
        return nullptr;
    }
    return &m_map->findings[static_cast<std::size_t>(row)];
}

int FindingsModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !m_map) {
        return 0;
    }
    return static_cast<int>(std::min<std::size_t>(m_map->findings.size(), INT_MAX));
}

int FindingsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnCount_;
}

QVariant FindingsModel::data(const QModelIndex& index, int role) const {
    const MapFinding* f = finding(index.row());
    if (!f) {
        return {};
    }
    if (role == lineRole) {
        return static_cast<qulonglong>(f->line);
    }
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case LineColumn:
            return f->line == 0 ? QString() : QLocale().toString(static_cast<qulonglong>(f->line));
        case LevelColumn:
            return f->level == FindingLevel::Error     ? tr("error")
                   : f->level == FindingLevel::Warning ? tr("warning")
                                                       : tr("note");
        default:
            return QString::fromStdString(f->text);
        }
    }
    if (role == Qt::TextAlignmentRole && index.column() == LineColumn) {
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (role == Qt::ForegroundRole && index.column() == LevelColumn) {
        return f->level == FindingLevel::Error     ? QBrush(QColor(0xc6, 0x28, 0x28))
               : f->level == FindingLevel::Warning ? QBrush(QColor(0xb3, 0x5c, 0x00))
                                                   : QVariant();
    }
    if (role == Qt::ToolTipRole && index.column() == TextColumn) {
        return QString::fromStdString(f->text);
    }
    return {};
}

QVariant FindingsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (section) {
    case LineColumn:
        return tr("Line");
    case LevelColumn:
        return tr("Severity");
    default:
        return tr("Finding");
    }
}

} // namespace talvane
