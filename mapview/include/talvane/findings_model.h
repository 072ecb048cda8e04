#pragma once

#include <QAbstractTableModel>
#include <memory>

namespace talvane {

struct MapData;
struct MapFinding;

// The findings of a map as a table: line, severity and check's words.
class FindingsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { LineColumn, LevelColumn, TextColumn, columnCount_ };
    // The line of a row, as a number, under this role.
    static constexpr int lineRole = Qt::UserRole;

    explicit FindingsModel(QObject* parent = nullptr);

    void setMap(std::shared_ptr<const MapData> map);
    const MapFinding* finding(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    std::shared_ptr<const MapData> m_map;
};

} // namespace talvane
