#pragma once

#include "core/EnrollDevice.h"

// The readers of a terminal's attendance log, one per device kind that connects. Each runs on a
// connected device, fills the device's operation with movements and its summary, and writes its
// own log lines. They do not empty the terminal's log: that waits until the records are saved
// (EmptyTerminalLog).
namespace tarvik {

// How a read ended. A read is whole when the records fetched number what the terminal counted
// at the start (it is disabled in between); else an error line gives both numbers.
enum class TLogReadEnd {
    Failed,     // nothing to save, nothing to empty
    TooFew,     // fewer records than an import takes (a warning line says so): nothing read
    Whole,      // every record read, each a movement or held: the terminal may be emptied once saved
    NothingNew, // every record read is in an earlier operation file (WritesEachRecordOnce): nothing to save
};

struct TLogRead {
    TLogReadEnd end = TLogReadEnd::Failed;
    // Records that could not become movements, written to the device's held-records file.
    int32_t held = 0;
};

// Every reader holds a record that cannot become a movement (its enrolment number is not an
// employee number, its date or time does not exist): once the read is whole, such records go
// with the terminal's fields to the device's held-records file, with one error line naming how
// many and where, and the others become movements. A read that dies after the count has an
// error line saying how far it came.
//
// edtFingerPrint: integer enrolment numbers.
TLogRead ReadFingerPrintLog(TEnrollDevice& device);
// edtFingerPrintColored: enrolment numbers as text.
TLogRead ReadColoredLog(TEnrollDevice& device);
// edtZKVer3: each record's line is logged, and a held record's reason as "Error / " + why.
// Failed when the fetch itself keeps failing.
TLogRead ReadZKVer3Log(TEnrollDevice& device);

// Whether the device's imports write each record once: DeviceEmptySetting kImportNewRecordsOnly,
// or kEmptyLogAfterImport, whose terminal may keep records that were saved (a clear refused). Its
// readers count the records against the device's delivered-records store (TDeliveredRecords):
// only new ones become movements or are held, a line says how many of how many (always for
// kImportNewRecordsOnly), and a whole read notes what the store is to hold before the operation
// is saved. Any other device writes the whole log, and a line says so.
bool WritesEachRecordOnce(const TEnrollDevice& device);

// After the records just read are saved: empties the terminal's log when the device's kind and
// DeviceEmptySetting (kEmptyLogAfterImport) ask for it, with the kind's line, or an error line when the terminal
// does not empty it. A ZKVer3 terminal is never emptied. True when the terminal emptied its log.
bool EmptyTerminalLog(TEnrollDevice& device);

// Calls FOnImportProgress, when set, with the two numbers.
void ReportProgress(TEnrollDevice& device, int32_t TotalParts, int32_t Partscomplete);

} // namespace tarvik
