#pragma once

#include <cstdint>
#include <functional>

#include "core/EnrollDevice.h"

namespace tarvik {

// Saves the operation that an import has just read (stamping it as it goes), before the
// terminal's log may be emptied. It throws when the records could not be saved; the message
// says why. It runs on the importing thread.
using TSaveImportedOperation = std::function<void(TEnrollDevice& device)>;

// Collects the device's attendance log into its operation: connects, reads every record as a
// movement (the operation's movements are emptied first), notes the earliest and latest moments,
// saves the operation with `Save`, then empties the terminal's log when the device is so set,
// and disconnects. True when the records were read (and saved, when a save step is given).
//
// LogStrs receives the log lines while the import runs and is detached before it returns.
// ImportProgressProc and RefreshLog, when given, replace the device's stored callbacks; they
// are called on the thread that runs the import, which need not be the window's.
//
// Without a save step (a caller that keeps the records itself) the terminal's log is never
// emptied. When saving fails, the terminal
// keeps its records, an error line says why and the result is false. A record whose date or
// time does not exist (standard and colour readers) ends the import with std::invalid_argument
// after the connection is closed and the log list detached; the movements read before it stay.
bool ImportData(TEnrollDevice& device, TLogStrings* LogStrs, const TEnrollProgress& ImportProgressProc,
                const TEnrollLogRefresh& RefreshLog, int32_t NewOperID, const TSaveImportedOperation& Save);

} // namespace tarvik
