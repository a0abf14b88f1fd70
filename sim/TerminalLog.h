#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "sdk/AttendanceRecord.h"

namespace tarvik::sim {

// The simulated terminal's attendance log, kept in its wire layout: a million 40-byte records
// take 40 MB, and a dataset transfer shares the bytes instead of copying them. A change while a
// transfer holds the bytes copies them first.
class TerminalLog {
public:
    explicit TerminalLog(protocol::RecordLayout layout);

    std::size_t Count() const { return bytes_->size() / recordSize_; }

    void Append(const protocol::AttendanceRecord& record);
    void Reserve(std::size_t records);
    void Clear();

    // The records back to back, as they stand now.
    std::shared_ptr<const std::vector<uint8_t>> Snapshot() const { return bytes_; }
    std::vector<protocol::AttendanceRecord> Decoded() const;

private:
    protocol::RecordLayout layout_;
    std::size_t recordSize_;
    std::shared_ptr<std::vector<uint8_t>> bytes_;
};

} // namespace tarvik::sim
