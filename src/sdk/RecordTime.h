#pragma once

#include <cstdint>

namespace tarvik::protocol {

// A record's moment as the terminal codes it: seconds in a calendar of 31-day months and
// 12-month years from 2000. Decoding keeps what was coded, even a day that no month has.
struct RecordTime {
    int year = 2000;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;

    friend bool operator==(const RecordTime&, const RecordTime&) = default;
};

uint32_t EncodeRecordTime(const RecordTime& time);
RecordTime DecodeRecordTime(uint32_t coded);

} // namespace tarvik::protocol
