/*
 * Gathers in one pass what the administrator sees: both services' states, the automatic import's
 * next time and due flag from the settings, the last automatic run from the run history, and how
 * long ago the receiver heard each push device. Only a sys::ESystemError from reading the history
 * is caught and kept as text; any other exception passes to the caller.
 */
#include "import/ProgramStatus.h"

#include "core/EnrollDevicesList.h"
#include "env/Settings.h"
#include "import/ImportSchedule.h"
#include "push/PushFiles.h"
#include "sys/SystemError.h"

namespace tarvik {

TProgramStatus ReadProgramStatus(const TServiceManager& service, const TServiceManager& receiver,
                                 const TEnrollDevicesList& devices, std::chrono::system_clock::time_point now)
{
    TProgramStatus status;
    status.Service = service.getServiceStatus();
    status.Receiver = receiver.getServiceStatus();
    // Both schedule questions take the same day count, so the next time and the due flag agree for
    // one `now`.
    const double today = LocalDayCount(now);
    status.NextRun = NextImportTime(AutoImport, ImportTime, LastImportDate, today);
    status.ImportDue = IsImportDue(AutoImport, ImportTime, LastImportDate, today);
    try {
        status.LastRun = LastRun(ReadRunHistory(), kTriggerAutomatic);
    } catch (const sys::ESystemError& error) {
        status.HistoryProblem = error.what();
    }
    status.Devices = devices.Count();
    const auto folder = push::PushFolderPath();
    for (int32_t i = 0; i < devices.Count(); ++i) {
        const TEnrollDevice& device = devices[i];
        if (device.DeviceConnSettings.ConnectionType != edcPush)
            continue;
        TPushDeviceHeard heard{device.DeviceId, device.DeviceName, std::nullopt};
        if (const auto when = push::LastHeard(folder, device.DeviceId))
            heard.Ago = std::max(std::chrono::seconds(0), std::chrono::floor<std::chrono::seconds>(now - *when));
        status.PushDevices.push_back(std::move(heard));
    }
    return status;
}

} // namespace tarvik
