/*
 * Reads a whole operation file into its records, and turns a record's type code, date and time
 * into the text that is shown or exported for it. Dates and times are day counts: the whole part
 * counts days and the fraction is the time of day, so each text helper first splits the value with
 * floor.
 */
#include "history/OperationRecords.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "core/DayTime.h"
#include "core/EnrollOperation.h"
#include "env/PackedFile.h"
#include "sys/PathText.h"

namespace tarvik {

std::string ReadOperationRecords(const std::string& path, TOperationRecords& records)
{
    // Any failure to read or parse returns before the first assignment below, so `records` is left
    // as the caller passed it.
    PackedContents contents;
    if (std::string error = ReadPackedFile(path, kPackedTag, 0, contents); !error.empty())
        return error;
    TEnrollOperation op(0);
    if (!op.FromJSonStr(UnpackText(std::move(contents))))
        return "not an operation document";
    records.FileName = sys::Utf8(sys::PathOf(path).filename());
    records.DeviceId = op.DeviceID;
    records.DeviceName = op.DeviceName;
    records.OperId = op.OperId;
    records.Moves = op.Movements();
    return {};
}

std::string MoveTypeText(int32_t moveType)
{
    // The codes terminals use for these, as their users know them.
    static const char* const kTexts[] = {"دخول", "خروج", "خروج استراحة", "عودة من استراحة", "دخول إضافي", "خروج إضافي"};
    // A code outside the table, negative ones included, gives empty text instead of a read past
    // its end.
    if (moveType < 0 || moveType >= static_cast<int32_t>(std::size(kTexts)))
        return {};
    return kTexts[moveType];
}

namespace {

// The date with Latin digits, day first ("dd/mm/yyyy") or year first ("yyyy-mm-dd").
std::string DateText(double date, bool dayFirst)
{
    if (date == 0)
        return {};
    // Only the whole day is decoded, so a time part such as .75 is dropped.
    const DateTimeParts parts = DecodeDateTime(std::floor(date));
    char text[16];
    if (dayFirst)
        std::snprintf(text, sizeof text, "%02d/%02d/%04d", parts.day, parts.month, parts.year);
    else
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", parts.year, parts.month, parts.day);
    return text;
}

} // namespace

std::string DayMonthYearText(double date)
{
    return DateText(date, true);
}

std::string IsoDateText(double date)
{
    return DateText(date, false);
}

// The modulo turns a fraction just under 1, which the nudge lifts to 1440 minutes, into 00:00
// instead of 24:00.
std::string HourMinuteText(double time)
{
    // The minute the time falls in; a hair's room lets 08:30, stored as 0.354166666666667, stay 08:30.
    const auto minutes = static_cast<int>(std::floor((time - std::floor(time)) * 24 * 60 + 1e-6)) % (24 * 60);
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", minutes / 60, minutes % 60);
    return text;
}

} // namespace tarvik
