/*
 * Shows rows that each point into an operation's moves, formatting cells on demand in data and
 * reordering the row vector in sort. SetRows replaces everything under a model reset, while sort
 * only permutes the rows and so announces a layout change. Each row keeps its operation alive
 * through a shared pointer.
 */
#include "ui/RecordsModel.h"

#include <algorithm>

namespace tarvik {

namespace {

// The enum order is the column order on screen and the order of headerData's captions; kColumns
// counts the columns.
enum TColumn { colEmpId, colMoveType, colDate, colTime, colDevice, colOperation, kColumns };

const TEnrollMovement& Move(const TRecordsModel::TRow& row)
{
    return row.operation->Moves[row.move];
}

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

void TRecordsModel::SetRows(std::vector<TRow> rows)
{
    beginResetModel();
    FRows = std::move(rows);
    endResetModel();
}

int TRecordsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TRecordsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant TRecordsModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    const TRow& row = FRows[static_cast<std::size_t>(index.row())];
    const TEnrollMovement& move = Move(row);
    switch (index.column()) {
    case colEmpId:
        return move.EmpId;
    case colMoveType: {
        const std::string text = MoveTypeText(move.MoveType);
        // A move type that has no text is shown as its number.
        return text.empty() ? QString::number(move.MoveType) : Text(text);
    }
    case colDate:
        return Text(DayMonthYearText(move.MoveDate));
    case colTime:
        return Text(HourMinuteText(move.MoveTime));
    case colDevice:
        return QStringLiteral("%1 - %2").arg(row.operation->DeviceId).arg(Text(row.operation->DeviceName));
    case colOperation:
        return row.operation->OperId;
    default:
        return {};
    }
}

QVariant TRecordsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const kCaptions[kColumns] = {"رقم الموظف", "الحركة", "التاريخ",
                                                    "الوقت",      "الجهاز", "رقم العملية"};
    return QString::fromUtf8(kCaptions[section]);
}

void TRecordsModel::sort(int column, Qt::SortOrder order)
{
    // Each column sorts by its own value, then by the move's date plus time, so rows with equal
    // values stay in chronological order. The time column sorts by time, then by date. The date
    // column falls to the default case and sorts by moment, then by employee number.
    const auto key = [column](const TRow& row) -> std::tuple<double, double> {
        const TEnrollMovement& move = Move(row);
        switch (column) {
        case colEmpId:
            return {move.EmpId, move.MoveDate + move.MoveTime};
        case colMoveType:
            return {move.MoveType, move.MoveDate + move.MoveTime};
        case colDevice:
            return {row.operation->DeviceId, move.MoveDate + move.MoveTime};
        case colOperation:
            return {row.operation->OperId, move.MoveDate + move.MoveTime};
        case colTime:
            return {move.MoveTime, move.MoveDate};
        default:
            return {move.MoveDate + move.MoveTime, move.EmpId};
        }
    };
    layoutAboutToBeChanged();
    // stable_sort keeps rows with equal keys in their previous order. Descending order swaps the
    // operands rather than negating the comparison, so equal keys still compare false.
    std::stable_sort(FRows.begin(), FRows.end(), [&](const TRow& a, const TRow& b) {
        return order == Qt::AscendingOrder ? key(a) < key(b) : key(b) < key(a);
    });
    layoutChanged();
}

} // namespace tarvik
