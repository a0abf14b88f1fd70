/*
 * Produces the simulator's attendance records in two ways: a generated log that is the same on
 * every run, and CSV files read and written for record and state files. Times pass through the
 * protocol's record-time coding in both directions, and the user serial is derived from the user
 * id when reading. Read errors throw, and writing replaces the whole file through WriteDurably.
 */
#include "SimRecords.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "sdk/RecordTime.h"
#include "sys/DurableFile.h"

namespace tarvik::sim {

using protocol::AttendanceRecord;
using protocol::RecordTime;

// Splits the moment into a UTC calendar day and the time of day, then encodes the six fields.
uint32_t EncodeMoment(std::chrono::sys_seconds moment)
{
    using namespace std::chrono;
    const sys_days day = floor<days>(moment);
    const year_month_day date{day};
    const hh_mm_ss clock{moment - day};
    return protocol::EncodeRecordTime({static_cast<int>(date.year()), static_cast<int>(unsigned(date.month())),
                                       static_cast<int>(unsigned(date.day())), static_cast<int>(clock.hours().count()),
                                       static_cast<int>(clock.minutes().count()),
                                       static_cast<int>(clock.seconds().count())});
}

AttendanceRecord GeneratedRecord(std::size_t index)
{
    using namespace std::chrono;
    // One punch every 53 seconds from 2024-01-01 07:00:00, by 997 people in turn.
    const sys_seconds start = sys_days{year{2024} / 1 / 1} + hours{7};
    AttendanceRecord r;
    // Because 7 and 997 share no factor, any 997 consecutive indices cover every person from 1 to
    // 997 once. Index 2 gives person 15 at 07:01:46 (106 s after the start), with in/out mode 2,
    // verify mode 1 and work code 2.
    const auto person = static_cast<uint16_t>(1 + (index * 7) % 997);
    r.userSerial = person;
    r.userId = std::to_string(person);
    // Every fifth record, starting with index 0, uses verify mode 15.
    r.verifyMode = index % 5 == 0 ? 15 : 1;
    r.inOutMode = static_cast<uint8_t>(index % 6);
    r.time = EncodeMoment(start + seconds{53 * static_cast<int64_t>(index)});
    r.workCode = static_cast<uint32_t>(index % 10);
    return r;
}

namespace {

// Splits on commas with no quoting. A trailing comma adds no empty field, so "a,b," gives two
// fields.
std::vector<std::string> SplitFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, ','))
        fields.push_back(field);
    return fields;
}

// Accepts 0 to 255 through ParseDecimal; on failure, `value` is left unchanged.
bool ParseByte(const std::string& text, uint8_t& value)
{
    uint64_t v = 0;
    if (!protocol::ParseDecimal(text, 255, v))
        return false;
    value = static_cast<uint8_t>(v);
    return true;
}

bool ParseMoment(const std::string& text, uint32_t& coded)
{
    RecordTime t;
    char tail = 0;
    // The trailing %c catches any character after the seconds, which makes sscanf return 7, so the
    // line is rejected. Each %2d also accepts a single digit, so "2024-1-1 7:0:0" passes.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second,
                    &tail) != 6) {
        return false;
    }
    // The day is checked only against 1 to 31, whatever the month.
    if (t.year < 2000 || t.year > 2099 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 ||
        t.minute > 59 || t.second > 59 || t.hour < 0 || t.minute < 0 || t.second < 0) {
        return false;
    }
    coded = protocol::EncodeRecordTime(t);
    return true;
}

std::string FormatMoment(uint32_t coded)
{
    const RecordTime t = protocol::DecodeRecordTime(coded);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

// The user serial that the 8- and 40-byte layouts carry: the number itself when it fits.
uint16_t SerialFor(const std::string& userId)
{
    uint64_t v = 0;
    return protocol::ParseDecimal(userId, std::numeric_limits<uint16_t>::max(), v) ? static_cast<uint16_t>(v) : 0;
}

} // namespace

std::vector<AttendanceRecord> ReadRecordsCsv(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::vector<AttendanceRecord> records;
    std::string line;
    // Line numbers count the skipped lines too, so error messages point at the real line in the
    // file.
    for (std::size_t number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.front() == '#')
            continue;
        const auto fields = SplitFields(line);
        AttendanceRecord r;
        const bool ok = fields.size() == 4 && !fields[0].empty() && fields[0].size() <= protocol::kUserIdTextSize &&
                        ParseByte(fields[1], r.inOutMode) && ParseByte(fields[2], r.verifyMode) &&
                        ParseMoment(fields[3], r.time);
        if (!ok) {
            // Only a bad first line is taken as a header; a bad line anywhere else throws.
            if (number == 1)
                continue; // a header
            throw std::runtime_error(path + ":" + std::to_string(number) +
                                     ": expected user id,in/out mode,verify mode,YYYY-MM-DD HH:MM:SS");
        }
        // The work code is not in the CSV form, so it keeps its default.
        r.userId = fields[0];
        r.userSerial = SerialFor(r.userId);
        records.push_back(std::move(r));
    }
    return records;
}

// Writes neither the work code nor the serial. ReadRecordsCsv derives the serial again from the
// user id, but the work codes are lost when the file is read back.
void WriteRecordsCsv(const std::string& path, const std::vector<AttendanceRecord>& records)
{
    std::ostringstream out;
    for (const auto& r : records)
        out << r.userId << ',' << int{r.inOutMode} << ',' << int{r.verifyMode} << ',' << FormatMoment(r.time) << '\n';
    sys::WriteDurably(path, out.str(), sys::kSharedFile);
}

} // namespace tarvik::sim
