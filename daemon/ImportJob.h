#pragma once

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "Journal.h"
#include "ServiceSettings.h"
#include "import/ParallelImport.h"

namespace tarvik::daemon {

// Where a job's lines go: its own (not of a device), and those of its devices.
struct TJobOutput {
    std::function<void(TEnrollLogType type, const std::string& text)> message;
    TParallelImportEvents devices;
};

enum class TJobStatus {
    Succeeded,      // every device imported, or held fewer records than an import takes
    DevicesFailed,  // some device failed, or the run was stopped before it
    Busy,           // another import run holds the run lock
    WindowOpen,     // the window program's main window owns the device list
    NoOutputFolder, // the output folder is missing or not writable; no terminal was contacted
    Unusable,       // the program folder, the settings file or the device list cannot be used
};

// One import run in the program folder with its `settings`: the active devices of the device list
// (or those numbered `deviceIds`), under the run lock and with the importing flag set in the
// settings file while it goes on. A run of every active device records its date and time as the
// last import. The devices' results go to the run history with `trigger` (RunHistory.h).
TJobStatus RunImportJob(const TServiceSettings& settings, const std::vector<int32_t>& deviceIds, const char* trigger,
                        const TJobOutput& output, std::stop_token stop);

// A importing flag left set by a run that ended without clearing it (no process holds the run
// lock) is cleared, with a warning.
void RecoverImportingFlag(const TJobOutput& output);

// The closing line of a device: how its import ended.
std::string SummaryText(const TDeviceReport& report);
TEnrollLogType SummaryLogType(const TDeviceReport& report);

} // namespace tarvik::daemon
