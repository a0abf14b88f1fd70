/*
 * Converts between RecordTime and the terminal's coded count of seconds, in which every month has
 * 31 days and every year has 12 such months, counted from 2000.
 */
#include "sdk/RecordTime.h"

namespace tarvik::protocol {

// Keeps only year % 100. Example: 3 February 2001 at midnight gives ((1*12+1)*31+2) = 405 days,
// and 405 * 86400 = 34992000.
uint32_t EncodeRecordTime(const RecordTime& t)
{
    const uint32_t days = ((static_cast<uint32_t>(t.year % 100) * 12 + static_cast<uint32_t>(t.month - 1)) * 31 +
                           static_cast<uint32_t>(t.day - 1));
    return days * 86400u + static_cast<uint32_t>(t.hour) * 3600u + static_cast<uint32_t>(t.minute) * 60u +
           static_cast<uint32_t>(t.second);
}

// Successive division peels off each field, so every uint32 decodes, even to a 31 February.
RecordTime DecodeRecordTime(uint32_t t)
{
    RecordTime r;
    r.second = static_cast<int>(t % 60);
    t /= 60;
    r.minute = static_cast<int>(t % 60);
    t /= 60;
    r.hour = static_cast<int>(t % 24);
    t /= 24;
    r.day = static_cast<int>(t % 31) + 1;
    t /= 31;
    r.month = static_cast<int>(t % 12) + 1;
    t /= 12;
    r.year = static_cast<int>(t) + 2000;
    return r;
}

} // namespace tarvik::protocol
