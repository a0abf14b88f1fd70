#pragma once

#include <functional>
#include <string>

#include "core/EnrollDevice.h"
#include "import/ImportSaving.h"

namespace tarvik {

// How a device's import ended.
enum class TImportOutcome {
    Imported,      // the records were read and saved
    TooFewRecords, // the terminal answered and holds fewer records than an import takes
    NothingNew,    // the terminal holds only records that earlier operation files hold
    NotConnected,  // the terminal did not answer over the network: worth another try later
    Failed,        // anything else; the terminal answered or can never be reached from here
};

struct TDeviceImportResult {
    TImportOutcome outcome = TImportOutcome::Failed;
    std::string fileName; // the operation file written, when there is one
    bool emptied = false; // the terminal (or the spool) gave up the records saved
    std::string reason;   // why it failed, as its error line says
    int32_t held = 0;     // records held instead of imported (TImportDataOutcome::held)
};

// Receives each log line of an import as it is written, with its record.
using TImportLineSink = std::function<void(const std::string& text, const TEnrollLog& log)>;

// The import of one device: ImportData with the saving steps (the operation saved before the
// terminal's log may be emptied; the device list after a success). An error during the import or
// the saving becomes an error line of the device; nothing is thrown. Runs on the calling thread.
TDeviceImportResult ImportDevice(TEnrollDevice& device, const TImportSaving& saving, const TImportLineSink& addLine,
                                 const TEnrollProgress& progress);

} // namespace tarvik
