#pragma once

#include "core/EnrollDevice.h"

// The readers of a terminal's attendance log, one per device kind that connects. Each runs on a
// connected device, fills the device's operation with movements and its summary, and writes its
// own log lines. They do not empty the terminal's log: that waits until the records are saved
// (EmptyTerminalLog).
namespace tarvik {

// How a read ended. A read is whole when the records fetched number what the terminal counted
// at the start (it is disabled in between); else an error line gives both numbers.
enum class TLogRead {
    Failed,       // nothing to save, nothing to empty
    TooFew,       // fewer records than an import takes (a warning line says so): nothing read
    Whole,        // every record read: the terminal may be emptied once they are saved
    WholeKeepLog, // every record read, but some employee numbers do not fit an operation's
                  // integer (a warning line says how many): saved, the terminal keeps them
    NothingNew    // every record read is in an earlier operation file (WritesEachRecordOnce): nothing to save
};

// edtFingerPrint: integer enrolment numbers (the user's serial, or 0, where the terminal's
// number is not one). A record whose date or time does not exist ends the read with
// std::invalid_argument; the movements added before it stay.
TLogRead ReadFingerPrintLog(TEnrollDevice& device);
// edtFingerPrintColored: enrolment numbers as text, 0 when not a number; dates as above.
TLogRead ReadColoredLog(TEnrollDevice& device);
// edtZKVer3: each record's line is logged; a record that cannot be taken is logged as
// "Error / " + why and skipped. Failed when the fetch itself keeps failing.
TLogRead ReadZKVer3Log(TEnrollDevice& device);

// Whether the device's imports write each record once: DeviceEmptySetting kImportNewRecordsOnly,
// or kEmptyLogAfterImport, whose terminal may keep records that were saved (a failed or refused
// clear). Its readers count the records against the device's delivered-records store
// (TDeliveredRecords): only new ones become movements, a line says how many of how many (always
// for kImportNewRecordsOnly), and a whole read notes what the store is to hold before the
// operation is saved. Any other device writes the whole log, and a line says so.
bool WritesEachRecordOnce(const TEnrollDevice& device);

// After the records just read are saved: empties the terminal's log when the device's kind and
// DeviceEmptySetting (kEmptyLogAfterImport) ask for it, with the kind's line. A ZKVer3 terminal is
// never emptied.
// True when the terminal was asked to empty its log and said it did.
bool EmptyTerminalLog(TEnrollDevice& device);

// Calls FOnImportProgress, when set, with the two numbers.
void ReportProgress(TEnrollDevice& device, int32_t TotalParts, int32_t Partscomplete);

} // namespace tarvik
