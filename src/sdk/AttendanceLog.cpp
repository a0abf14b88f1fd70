/*
 * Checks a dataset's leading byte count against the bytes that follow it, has the layout detected
 * from those bytes and the record count, then keeps the whole dataset and decodes records one at a
 * time on request.
 */
#include "sdk/AttendanceLog.h"

#include <span>

#include "sdk/ByteOrder.h"
#include "sdk/RecordLayoutDetector.h"

namespace tarvik::protocol {

std::optional<AttendanceLog> AttendanceLog::FromDataset(std::vector<uint8_t> dataset, int64_t recordCount,
                                                        std::string& failure)
{
    if (dataset.size() < kCountSize) {
        failure = "The terminal's attendance log arrived without its byte count";
        return std::nullopt;
    }
    const uint32_t byteCount = ReadU32(dataset.data());
    // The subtraction cannot wrap, since the size was checked to be at least kCountSize above.
    if (byteCount > dataset.size() - kCountSize) {
        failure = "The terminal's attendance log says " + std::to_string(byteCount) + " bytes but holds " +
                  std::to_string(dataset.size() - kCountSize);
        return std::nullopt;
    }
    const auto layout =
        DetectRecordLayout(std::span<const uint8_t>(dataset.data() + kCountSize, byteCount), recordCount);
    if (!layout) {
        failure = "The terminal's attendance log of " + std::to_string(byteCount) + " bytes (" +
                  std::to_string(recordCount) +
                  " records counted) is in no record layout this program knows (8, 16, 40 or 49 bytes a record); "
                  "the terminal keeps its records";
        return std::nullopt;
    }
    AttendanceLog log;
    log.layout_ = *layout;
    // Bytes past the last whole record are ignored: 100 bytes of the 40-byte layout give 2
    // records.
    log.count_ = byteCount / RecordSize(*layout);
    log.dataset_ = std::move(dataset);
    return log;
}

AttendanceRecord AttendanceLog::At(std::size_t index) const
{
    const std::size_t size = RecordSize(layout_);
    // Record i starts after the 4-byte count at i times the record size, e.g. record 2 of the
    // 16-byte layout at byte 36.
    return DecodeRecord(std::span<const uint8_t>(dataset_.data() + kCountSize + index * size, size), layout_);
}

} // namespace tarvik::protocol
