#pragma once
// TRecordsModel: the records table of the operations window over the records of one or many
// operations, sortable by any column, without an item per cell (a search may find many).

#include <QAbstractTableModel>
#include <memory>
#include <vector>

#include "history/OperationRecords.h"

namespace tarvik {

class TRecordsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // A record: the operation it belongs to and its place there.
    struct TRow {
        std::shared_ptr<const TOperationRecords> operation;
        std::size_t move;
    };

    explicit TRecordsModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void SetRows(std::vector<TRow> rows);
    const std::vector<TRow>& Rows() const { return FRows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    std::vector<TRow> FRows;
};

} // namespace tarvik
