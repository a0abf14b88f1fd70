/*
 * Keeps every log line's text packed in large byte blocks and its record's facts in a small
 * fixed-size entry, and tells attached views only of the lines published so far. Add truncates and
 * copies a text into the space Reserve hands out, and stores a record's text apart only when it
 * differs from the stored line. Text and Record rebuild a line on request. data answers the view's
 * roles from these pieces.
 */
#include "ui/ImportLogModel.h"

#include <QColor>
#include <algorithm>
#include <cstring>

namespace tarvik {

namespace {

// Large enough that the blocks' own bookkeeping is nothing beside the texts.
constexpr std::size_t kBlockSize = 1 << 20;
// Longer lines are cut here: the log shows one screen line per line.
constexpr std::size_t kLongestLine = (1 << 24) - 1;

// Only errors, warnings and successes get a colour; any other kind gets an empty value, so the
// view uses its own colour.
QVariant LineColor(TEnrollLogType type)
{
    switch (type) {
    case eltError:
        return QColor(0xb7, 0x1c, 0x1c);
    case eltWarn:
        return QColor(0x9a, 0x5b, 0x00);
    case eltOk:
        return QColor(0x1b, 0x6e, 0x2a);
    default:
        return {};
    }
}

} // namespace

TImportLogModel::TImportLogModel(QObject* parent) : QAbstractListModel(parent) {}

TImportLogModel::~TImportLogModel() = default;

char* TImportLogModel::Reserve(std::size_t length, uint32_t& block, uint32_t& offset)
{
    // A line that does not fit in the rest of the last block starts a new block, and that rest
    // stays unused. For example, a 20-byte line with 10 bytes left starts a fresh 1 MiB block. A
    // line longer than kBlockSize gets a block of exactly its own length.
    if (FBlocks.empty() || FLastBlockSize - FLastBlockUsed < length) {
        FLastBlockSize = std::max(kBlockSize, length);
        FBlocks.push_back(std::make_unique_for_overwrite<char[]>(FLastBlockSize));
        FLastBlockUsed = 0;
    }
    block = uint32_t(FBlocks.size() - 1);
    offset = uint32_t(FLastBlockUsed);
    FLastBlockUsed += length;
    return FBlocks.back().get() + offset;
}

void TImportLogModel::Add(const std::string& text, const TEnrollLog& log)
{
    // Cut to kLongestLine (16777215 bytes) so the length fits the 24-bit Length field.
    const std::size_t length = std::min(text.size(), kLongestLine);
    TLine line{log.LogTimeStamp, log.DeviceId, 0, 0, uint32_t(length), log.LogType};
    std::memcpy(Reserve(length, line.Block, line.Offset), text.data(), length);
    // The key is Count() before the push_back, which is exactly the row this line is about to
    // take.
    if (std::string_view(log.LogText) != std::string_view(text).substr(0, length))
        FOwnRecordTexts.emplace(Count(), log.LogText);
    FLines.push_back(line);
}

std::string_view TImportLogModel::Text(int row) const
{
    const TLine& line = FLines[std::size_t(row)];
    return {FBlocks[line.Block].get() + line.Offset, line.Length};
}

TEnrollLog TImportLogModel::Record(int row) const
{
    const TLine& line = FLines[std::size_t(row)];
    const auto own = FOwnRecordTexts.find(row);
    TEnrollLog log(line.DeviceId, own != FOwnRecordTexts.end() ? own->second : std::string(Text(row)),
                   TEnrollLogType(line.LogType));
    log.LogTimeStamp = line.LogTimeStamp;
    return log;
}

bool TImportLogModel::Publish()
{
    // Nothing new: no insertion is signalled, so views keep their layout.
    if (FPublished == Count())
        return false;
    // For example, with 100 rows published and 150 taken, the views learn of rows 100 to 149.
    beginInsertRows({}, FPublished, Count() - 1);
    FPublished = Count();
    endInsertRows();
    return true;
}

int TImportLogModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FPublished;
}

QVariant TImportLogModel::data(const QModelIndex& index, int role) const
{
    // Lines that have been taken but not yet published stay invisible, even to an index made by
    // hand.
    if (!index.isValid() || index.row() >= FPublished)
        return {};
    const std::string_view text = Text(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: // the whole line, where the log is too narrow for it
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    case Qt::ForegroundRole:
        return LineColor(TEnrollLogType(FLines[std::size_t(index.row())].LogType));
    case Qt::TextAlignmentRole:
        // A line that reads right to left stands at the log's right end.
        if (text.starts_with(kRightToLeftLine))
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return {};
    default:
        return {};
    }
}

} // namespace tarvik
