/*
 * Builds the key that marks two punches as the same, writes a record's spool line and checks its
 * time text. DedupeKey and SpoolLineKey both end in KeyOf, so a record and the line written for it
 * give equal keys; the status is written with std::to_string in both places for the same reason.
 */
#include "push/PushRecord.h"

#include <chrono>

#include "core/EmployeeNumber.h"

namespace tarvik::push {

namespace {

std::string KeyOf(std::string_view pin, std::string_view time, std::string_view status)
{
    std::string key = NormalisedPin(pin);
    // The 2 is for the two TAB separators.
    key.reserve(key.size() + time.size() + status.size() + 2);
    key.append(1, '\t').append(time).append(1, '\t').append(status);
    return key;
}

} // namespace

std::string DedupeKey(const PushRecord& record)
{
    return KeyOf(record.Pin, record.Time, std::to_string(record.Status));
}

std::string SpoolLineKey(std::string_view line)
{
    std::string_view fields[3];
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        const std::size_t tab = line.find('\t', at);
        // A missing third TAB is allowed: the status field then runs to the end of the line.
        if (tab == std::string_view::npos && i < 2)
            return std::string(line);
        fields[i] = line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at);
        at = tab + 1;
    }
    return KeyOf(fields[0], fields[1], fields[2]);
}

void AppendSpoolLine(std::string& out, const PushRecord& record)
{
    out.append(record.Pin).append(1, '\t').append(record.Time).append(1, '\t');
    out.append(std::to_string(record.Status)).append(1, '\t');
    out.append(std::to_string(record.Verify)).append(1, '\t');
    out.append(std::to_string(record.WorkCode)).append(1, '\n');
}

namespace {

// Callers must keep from + count within the text; IsRecordTime does this by checking the length
// first.
bool Digits(std::string_view text, std::size_t from, std::size_t count, int& value)
{
    value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

} // namespace

bool IsRecordTime(std::string_view text)
{
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':')
        return false;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!Digits(text, 0, 4, y) || !Digits(text, 5, 2, mo) || !Digits(text, 8, 2, d) || !Digits(text, 11, 2, h) ||
        !Digits(text, 14, 2, mi) || !Digits(text, 17, 2, s))
        return false;
    const std::chrono::year_month_day date{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(mo)},
                                           std::chrono::day{static_cast<unsigned>(d)}};
    // date.ok() refuses days the month lacks, such as day 29 of month 2 in year 1900. A seconds
    // value of 60 is refused.
    return y >= 1900 && date.ok() && h < 24 && mi < 60 && s < 60;
}

} // namespace tarvik::push
