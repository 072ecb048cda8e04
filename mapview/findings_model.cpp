/*
 * Serves the findings of one shared map to Qt views as a flat table of line, severity and text.
 * setMap swaps the map inside a model reset. After that, data looks up the finding of a row and,
 * for roles that need its wording, goes through words, which makes the wording on request and
 * keeps it by row number. When the map cannot give the wording, fileChanged is queued once for
 * that map and the text column shows a placeholder.
 */
#include "talvane/findings_model.h"

#include "talvane/counted_words.h"
#include "talvane/map_data.h"
#include "talvane/map_renderer.h"

#include <QBrush>
#include <QLocale>

namespace talvane {

FindingsModel::FindingsModel(QObject* parent) : QAbstractTableModel(parent) {}

// The kept words are keyed by row number alone, so they must go with the old map or its rows would
// answer for the new one. Clearing the flag lets the new map report a change once more.
void FindingsModel::setMap(std::shared_ptr<const MapData> map) {
    beginResetModel();
    m_map = std::move(map);
    m_words.clear();
    m_changeReported = false;
    endResetModel();
}

std::optional<MapFinding> FindingsModel::finding(int row) const {
    if (!m_map || row < 0 || static_cast<std::size_t>(row) >= m_map->findings.size()) {
        return std::nullopt;
    }
    return m_map->findings[static_cast<std::size_t>(row)];
}

// A failure is not kept, so each later call for that row asks the map again, while
// m_changeReported holds the signal to one per map.
std::optional<std::pair<FindingLevel, QString>> FindingsModel::words(int row) const {
    if (const Words* known = m_words.object(row)) {
        return std::pair(known->level, known->text);
    }
    const std::optional<MapFinding> f = finding(row);
    if (!f) {
        return std::nullopt;
    }
    const auto made = m_map->findingWords(*f);
    if (!made) {
        if (!m_changeReported) {
            m_changeReported = true;
            // Not while a view asks for its rows: the window reads the file again.
            QMetaObject::invokeMethod(const_cast<FindingsModel*>(this), &FindingsModel::fileChanged,
                                      Qt::QueuedConnection);
        }
        return std::nullopt;
    }
    auto* w = new Words{made->first, QString::fromStdString(made->second)};
    m_words.insert(row, w);
    return std::pair(w->level, w->text);
}

int FindingsModel::rowCount(const QModelIndex& parent) const {
    // A valid parent means a cell, and cells have no children in a flat table.
    if (parent.isValid() || !m_map) {
        return 0;
    }
    return static_cast<int>(std::min<std::size_t>(m_map->findings.size(), INT_MAX));
}

int FindingsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnCount_;
}

QVariant FindingsModel::data(const QModelIndex& index, int role) const {
    const std::optional<MapFinding> f = finding(index.row());
    if (!f) {
        return {};
    }
    // Words are fetched just for the roles that may need them, so asking for a line number or an
    // alignment does not make any.
    const bool wordy = role == Qt::DisplayRole || role == Qt::ToolTipRole ||
                       (role == Qt::ForegroundRole && index.column() == LevelColumn);
    const auto said = wordy && index.column() != LineColumn ? words(index.row()) : std::nullopt;
    const QString text = said ? said->second : tr("(the file changed since it was read)");
    if (role == lineRole) {
        return static_cast<qulonglong>(f->line);
    }
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case LineColumn:
            return f->line == 0 ? QString() : countText(f->line);
        case LevelColumn:
            return !said                                  ? QString()
                   : said->first == FindingLevel::Error   ? tr("error")
                   : said->first == FindingLevel::Warning ? tr("warning")
                                                          : tr("note");
        default:
            return text;
        }
    }
    if (role == Qt::TextAlignmentRole && index.column() == LineColumn) {
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (role == Qt::ForegroundRole && index.column() == LevelColumn && said) {
        // A note gets an empty QVariant, which leaves the view's own text colour in place.
        return said->first == FindingLevel::Error     ? QBrush(QColor(0xc6, 0x28, 0x28))
               : said->first == FindingLevel::Warning ? QBrush(QColor(0xb3, 0x5c, 0x00))
                                                      : QVariant();
    }
    if (role == Qt::ToolTipRole && index.column() == TextColumn) {
        return text;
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
