#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "device/DeviceClock.h"
#include "import/DeviceImport.h"
#include "import/ImportSaving.h"

namespace tarvik {

struct TParallelImportOptions {
    int parallel = 4; // devices imported at once, each over a connection of its own
    // A terminal that did not answer is tried again this much later, up to `attempts` times in all.
    std::chrono::milliseconds retryDelay{60000};
    int attempts = 3;
    // After a successful import, set the terminal's clock to the computer's.
    bool syncClock = false;
};

// How one device of a run ended.
struct TDeviceReport {
    int32_t index = 0; // in the device list
    std::string name;
    bool started = false; // false: a stop came before its turn
    int attempts = 0;
    TDeviceImportResult result;
    int32_t records = 0;       // the records the terminal announced
    bool isPushDevice = false; // its terminal sends its records to the receiver: they wait in its spool
    std::optional<TClockSync> clock;

    bool Succeeded() const
    {
        return result.outcome == TImportOutcome::Imported || result.outcome == TImportOutcome::TooFewRecords ||
               result.outcome == TImportOutcome::NothingNew;
    }
};

// What a run reports while it goes on, from its importing threads: a device's log lines (each
// with the device's position in the run), and the end of each device (also of one that a stop
// kept from starting or from another try).
struct TParallelImportEvents {
    std::function<void(std::size_t slot, const std::string& device, TEnrollLogType type, const std::string& text)> line;
    std::function<void(std::size_t slot, const TDeviceReport& report)> ended;
};

// Imports the devices at `indexes` of the list, up to options.parallel at once, in their order as
// far as threads are free. A stop request lets no further device start (nor a retry) and ends
// the waits between tries; imports under way end as their deadlines allow. Reports in the order
// of `indexes`.
std::vector<TDeviceReport> ImportDevices(TSharedDevicesList& list, const std::vector<int32_t>& indexes,
                                         const TParallelImportOptions& options, const TParallelImportEvents& events,
                                         std::stop_token stop);

} // namespace tarvik
