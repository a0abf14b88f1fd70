#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tarvik::protocol {

// The record layouts that terminals deliver in their attendance log, by firmware. The two
// 8-byte layouts differ in where the time sits; the 49-byte layout is the 40-byte one followed
// by bytes that are not used.
enum class RecordLayout {
    k8,        // the time at byte 3
    k8TimeAt4, // the time at byte 4
    k16,
    k40,
    k49,
};
// Every layout, the most common first: the order in which equally plausible layouts are taken.
inline constexpr RecordLayout kRecordLayouts[] = {RecordLayout::k40, RecordLayout::k16, RecordLayout::k8,
                                                  RecordLayout::k49, RecordLayout::k8TimeAt4};
inline constexpr std::size_t kLargestRecordSize = 49;
inline constexpr std::size_t kUserIdTextSize = 24; // of the 40- and 49-byte records

std::size_t RecordSize(RecordLayout layout);

// One attendance record with every field any layout carries; a layout without a field
// leaves it 0 (work code, user serial of the 16-byte record).
struct AttendanceRecord {
    uint16_t userSerial = 0;
    std::string userId; // the enrolment number as text
    uint8_t verifyMode = 0;
    uint8_t inOutMode = 0;
    uint32_t time = 0; // coded as in RecordTime.h
    uint32_t workCode = 0;

    friend bool operator==(const AttendanceRecord&, const AttendanceRecord&) = default;
};

// Decodes one record of `layout` from `bytes` (RecordSize(layout) of them). The 8- and 16-byte
// layouts carry a number, whose decimal text becomes userId.
AttendanceRecord DecodeRecord(std::span<const uint8_t> bytes, RecordLayout layout);

// Writes `record` in `layout` to `out` (RecordSize(layout) bytes). The 16-byte layout takes
// userId as a decimal number (0 when it is not one); the 40- and 49-byte layouts keep at most
// 24 bytes of it.
void EncodeRecord(const AttendanceRecord& record, RecordLayout layout, std::span<uint8_t> out);

// The enrolment number as an integer: userId when it fits one, else the user serial.
int32_t EnrollNumberAsInteger(const AttendanceRecord& record);

// `text` as a decimal number of at most maxValue; false for anything else (sign, blank, empty).
bool ParseDecimal(std::string_view text, uint64_t maxValue, uint64_t& value);

} // namespace tarvik::protocol
