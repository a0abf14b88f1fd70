/*
 * Writes records as CSV. The constructor emits the mark and the header row once, and each Add then
 * appends one row ending in CR LF.
 */
#include "history/RecordsCsv.h"

#include <ostream>
#include <string>
#include <string_view>

#include "env/CodePage.h"

namespace tarvik {

namespace {

void Field(std::ostream& out, std::string_view text)
{
    // Plain text goes out as it is. Text with a comma, a quote or a line break is quoted, with its
    // inner quotes doubled, so a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out << text;
        return;
    }
    out << '"';
    for (const char c : text) {
        if (c == '"')
            out << '"';
        out << c;
    }
    out << '"';
}

} // namespace

TRecordsCsv::TRecordsCsv(std::ostream& out) : FOut(out)
{
    FOut << kUtf8Bom << "DeviceId,DeviceName,OperId,EmpId,MoveType,MoveTypeText,MoveDate,MoveTime\r\n";
}

void TRecordsCsv::Add(const TOperationRecords& operation, const TEnrollMovement& move)
{
    FOut << operation.DeviceId << ',';
    Field(FOut, operation.DeviceName);
    FOut << ',' << operation.OperId << ',' << move.EmpId << ',' << move.MoveType << ',';
    Field(FOut, MoveTypeText(move.MoveType));
    FOut << ',' << IsoDateText(move.MoveDate) << ',' << HourMinuteText(move.MoveTime) << "\r\n";
}

} // namespace tarvik
