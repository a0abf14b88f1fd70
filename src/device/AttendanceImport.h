#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/EnrollDevice.h"

namespace tarvik {

// Saves the operation that an import has just read (stamping it as it goes), before the
// terminal's log may be emptied. It throws when the records could not be saved; the message
// says why. It runs on the importing thread.
using TSaveImportedOperation = std::function<void(TEnrollDevice& device)>;

// How ImportData ended.
enum class TImportResult {
    Imported,        // the records were read, and saved when a save step was given
    NothingToImport, // the terminal answered and holds fewer than kFewestRecordsToImport records
    NothingNew,      // every record the terminal holds is in an earlier operation file: none saved
    Failed,          // `failure` says at which step, `reason` why
};

enum class TImportFailure {
    None,
    NotImportable, // the device's kind has no import
    NotConnected,  // no connection to the terminal (or its spool)
    NotRead,       // the log was not read whole: nothing is saved, nothing emptied
    NotSaved,      // the records could not be saved: the terminal (or the spool) keeps them
};

struct TImportDataOutcome {
    TImportResult result = TImportResult::Failed;
    TImportFailure failure = TImportFailure::None;
    std::string reason;   // why it failed, as the device's error line says it when it writes one
    bool emptied = false; // the terminal (or the spool) gave up the records saved; else it keeps them
    // Records read that could not become movements: written to the device's held-records file
    // (HeldRecordsFilePath), not to the operation.
    int32_t held = 0;

    bool Imported() const { return result == TImportResult::Imported; }
};

// Collects the device's attendance log into its operation: connects, reads every record as a
// movement (the operation's movements are emptied first), notes the earliest and latest moments,
// saves the operation with `Save`, then empties the terminal's log when the device is so set,
// and disconnects; tells how it ended.
//
// LogStrs receives the log lines while the import runs and is detached before it returns.
// ImportProgressProc and RefreshLog, when given, replace the device's stored callbacks; they
// are called on the thread that runs the import, which need not be the window's.
//
// Without a save step (a caller that keeps the records itself) the terminal's log is never
// emptied. When saving fails, the terminal keeps its records and an error line says why. A record
// that cannot become a movement is held (LogReaders.h) and counted in the outcome; the terminal
// is emptied only when every record read is saved or held. A clear that the terminal refuses
// gets an error line, and the terminal keeps its records.
TImportDataOutcome ImportData(TEnrollDevice& device, TLogStrings* LogStrs, const TEnrollProgress& ImportProgressProc,
                              const TEnrollLogRefresh& RefreshLog, int32_t NewOperID,
                              const TSaveImportedOperation& Save);

} // namespace tarvik
