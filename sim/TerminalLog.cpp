/*
 * Keeps encoded records back to back in one byte vector behind a shared_ptr. Snapshot hands out
 * that pointer, Append copies the bytes first when a snapshot still holds them, and Clear swaps in
 * a new vector, so a snapshot never sees later changes. Count is the byte size divided by the
 * record size.
 */
#include "TerminalLog.h"

namespace tarvik::sim {

TerminalLog::TerminalLog(protocol::RecordLayout layout)
    : layout_(layout), recordSize_(protocol::RecordSize(layout)), bytes_(std::make_shared<std::vector<uint8_t>>())
{
}

void TerminalLog::Append(const protocol::AttendanceRecord& record)
{
    // A count above one means a snapshot still holds these bytes, so they are copied and the
    // holder keeps what it was given.
    if (bytes_.use_count() > 1)
        bytes_ = std::make_shared<std::vector<uint8_t>>(*bytes_);
    bytes_->resize(bytes_->size() + recordSize_);
    protocol::EncodeRecord(record, layout_,
                           std::span<uint8_t>(bytes_->data() + bytes_->size() - recordSize_, recordSize_));
}

void TerminalLog::Reserve(std::size_t records)
{
    bytes_->reserve(records * recordSize_);
}

void TerminalLog::Clear()
{
    // A fresh vector is swapped in rather than emptying the old one, so a snapshot still holds the
    // old records.
    bytes_ = std::make_shared<std::vector<uint8_t>>();
}

std::vector<protocol::AttendanceRecord> TerminalLog::Decoded() const
{
    std::vector<protocol::AttendanceRecord> records;
    records.reserve(Count());
    for (std::size_t offset = 0; offset < bytes_->size(); offset += recordSize_)
        records.push_back(
            protocol::DecodeRecord(std::span<const uint8_t>(bytes_->data() + offset, recordSize_), layout_));
    return records;
}

} // namespace tarvik::sim
