#include "sdk/AttendanceLog.h"

#include "sdk/ByteOrder.h"

namespace tarvik::protocol {

std::size_t GuessRecordSize(uint64_t byteCount, int64_t recordCount)
{
    if (recordCount > 0 && byteCount % static_cast<uint64_t>(recordCount) == 0 &&
        IsRecordSize(byteCount / static_cast<uint64_t>(recordCount))) {
        return static_cast<std::size_t>(byteCount / static_cast<uint64_t>(recordCount));
    }
    for (std::size_t size : {40u, 16u, 8u}) {
        if (byteCount % size == 0)
            return size;
    }
    return 0;
}

std::optional<AttendanceLog> AttendanceLog::FromDataset(std::vector<uint8_t> dataset, int64_t recordCount)
{
    if (dataset.size() < kCountSize)
        return std::nullopt;
    const uint32_t byteCount = ReadU32(dataset.data());
    if (byteCount > dataset.size() - kCountSize)
        return std::nullopt;
    const std::size_t recordSize = GuessRecordSize(byteCount, recordCount);
    if (recordSize == 0)
        return std::nullopt;
    AttendanceLog log;
    log.recordSize_ = recordSize;
    log.count_ = byteCount / recordSize;
    log.dataset_ = std::move(dataset);
    return log;
}

AttendanceRecord AttendanceLog::At(std::size_t index) const
{
    return DecodeRecord(std::span<const uint8_t>(dataset_.data() + kCountSize + index * recordSize_, recordSize_));
}

} // namespace tarvik::protocol
