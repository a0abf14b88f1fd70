#pragma once

#include <iosfwd>

#include "core/EnrollMovement.h"
#include "history/OperationRecords.h"

namespace tarvik {

// Records as CSV for a spreadsheet or a script: UTF-8 behind a byte-order mark (so a spreadsheet
// keeps Arabic intact), a header row, one row per record, fields quoted where needed (RFC 4180,
// CR LF line ends). Columns: DeviceId, DeviceName, OperId, EmpId, MoveType, MoveTypeText
// (in Arabic), MoveDate (yyyy-mm-dd), MoveTime (hh:nn).
class TRecordsCsv {
public:
    // Writes the mark and the header row.
    explicit TRecordsCsv(std::ostream& out);
    void Add(const TOperationRecords& operation, const TEnrollMovement& move);

private:
    std::ostream& FOut;
};

} // namespace tarvik
