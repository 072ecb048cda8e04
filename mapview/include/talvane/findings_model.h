#pragma once

#include "talvane/map_data.h"

#include <QAbstractTableModel>
#include <QCache>
#include <QString>
#include <memory>
#include <optional>

namespace talvane {

// The findings of a map as a table: line, severity and check's words, made when a row is shown
// from the line read back (the rows seen last are remembered).
class FindingsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { LineColumn, LevelColumn, TextColumn, columnCount_ };
    // The line of a row, as a number, under this role.
    static constexpr int lineRole = Qt::UserRole;

    explicit FindingsModel(QObject* parent = nullptr);

    void setMap(std::shared_ptr<const MapData> map);
    std::optional<MapFinding> finding(int row) const;
    // A row's severity and words; none when the file changed since it was read.
    std::optional<std::pair<FindingLevel, QString>> words(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

signals:
    // A row's line could not be read back as it was read: the file changed.
    void fileChanged();

private:
    struct Words {
        FindingLevel level;
        QString text;
    };

    std::shared_ptr<const MapData> m_map;
    mutable QCache<int, Words> m_words{512};
    mutable bool m_changeReported = false;
};

} // namespace talvane
