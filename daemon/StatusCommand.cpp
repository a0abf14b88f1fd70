/*
 * Reads the devices file, asks the system backend about the import service and the receiver, and
 * prints the program status as lines of text. StatusText writes both service states, the next run,
 * the outcome of the last run for each device, a hint when there are no devices, and when each
 * push device was last heard. If the devices file cannot be read, the command returns the usage
 * exit code before it asks about any service.
 */
#include "StatusCommand.h"

#include <chrono>
#include <memory>

#include "core/EnrollDevicesList.h"
#include "env/DevicesFile.h"
#include "env/LocaleTime.h"
#include "env/ProgramFolder.h"
#include "import/ProgramStatus.h"
#include "service/ManualServiceTimer.h"
#include "service/ServiceManager.h"
#include "service/SystemServiceBackend.h"

namespace tarvik::daemon {

namespace {

// Gives each service state a word; stBinding and any value not handled by the switch get the
// in-between text.
std::string StateText(TService_Status state)
{
    switch (state) {
    case stNotInstalled:
        return "not installed";
    case stRunning:
        return "running";
    case stStopped:
        return "stopped";
    case stPaused:
        return "paused";
    case stBinding:
        break;
    }
    return "starting or stopping";
}

// Rounds down to the largest unit that fits: 59 gives "59 s ago", 3599 gives "59 min ago", 7200
// gives "2 h ago", and 90000 gives "1 days ago".
std::string AgoText(std::chrono::seconds ago)
{
    const auto count = ago.count();
    if (count < 60)
        return std::to_string(count) + " s ago";
    if (count < 3600)
        return std::to_string(count / 60) + " min ago";
    if (count < 86400)
        return std::to_string(count / 3600) + " h ago";
    return std::to_string(count / 86400) + " days ago";
}

// Builds one indented line per device. The record count appears only for Imported, TooFewRecords
// and NothingNew, and any error text goes at the end of the line.
std::string EntryText(const TRunHistoryEntry& entry)
{
    std::string text = "  " + entry.Device + ": " + std::string(RunResultWord(entry.Result));
    if (entry.Result == TRunResult::Imported)
        text += ", " + std::to_string(entry.Records) + " records into " + entry.File;
    else if (entry.Result == TRunResult::TooFewRecords)
        text += ", " + std::to_string(entry.Records) + " records left for the next import";
    else if (entry.Result == TRunResult::NothingNew)
        text += ", " + std::to_string(entry.Records) + " records on the terminal, none new";
    if (entry.Held > 0)
        text += ", " + std::to_string(entry.Held) + " held";
    if (!entry.Error.empty())
        text += ": " + entry.Error;
    return text + '\n';
}

} // namespace

StatusCommand::StatusCommand(std::ostream& out, std::ostream& err)
    : ProgramFolderCommand("status",
                           "Prints the state of the import service and the receiver, the last\n"
                           "automatic import of each device, the next one, and when each push\n"
                           "terminal was last heard",
                           out, err)
{
}

void StatusCommand::report(const std::string& message)
{
    err << "tarvik-service status: " << message << '\n';
}

int StatusCommand::executeInFolder(const TServiceSettings&)
{
    TEnrollDevicesList devices;
    if (const std::string problem = ReadDevicesFile(devices); !problem.empty()) {
        report(DevicesFileUnreadable(problem));
        return kExitUsage;
    }
    const ServiceControl control{SystemServiceBackend(), nullptr};
    const TServiceManager service(control, std::make_unique<ManualServiceTimer>(), kImportServiceName,
                                  kImportServiceDisplayName, GetServiceExePath());
    // The receiver's service name is also used as its display name.
    const TServiceManager receiver(control, std::make_unique<ManualServiceTimer>(), kPushServiceName, kPushServiceName,
                                   GetServiceExePath());
    out << StatusText(ReadProgramStatus(service, receiver, devices, std::chrono::system_clock::now()));
    return kExitSuccess;
}

std::string StatusText(const TProgramStatus& status)
{
    std::string text = "Import service " + std::string(kImportServiceName) + ": " + StateText(status.Service) + '\n';
    text += "Receiver " + std::string(kPushServiceName) + ": " + StateText(status.Receiver) + '\n';
    // A due import is shown before any scheduled time; when there is neither, automatic import is
    // shown as off.
    text += "Next automatic import: " +
            (status.ImportDue ? std::string("due now, at the service's next check")
             : status.NextRun ? FormatDateTimeAs("%Y-%m-%d %H:%M", *status.NextRun)
                              : std::string("off")) +
            '\n';
    if (!status.HistoryProblem.empty()) {
        text += "Last automatic import: unknown, the run history cannot be read: " + status.HistoryProblem + '\n';
    } else if (status.LastRun.empty()) {
        text += "Last automatic import: none yet\n";
    } else {
        // Counts the entries whose Succeeded() is false; with 2 of 5 failing, the line ends "2 of
        // 5 devices failed".
        std::size_t failed = 0;
        for (const TRunHistoryEntry& entry : status.LastRun)
            failed += entry.Succeeded() ? 0 : 1;
        // The time comes from the first entry, which exists because this branch runs only when the
        // list is not empty.
        text += "Last automatic import: " + status.LastRun.front().Time + ", " +
                (failed == 0
                     ? "every device succeeded"
                     : std::to_string(failed) + " of " + std::to_string(status.LastRun.size()) + " devices failed") +
                '\n';
        for (const TRunHistoryEntry& entry : status.LastRun)
            text += EntryText(entry);
    }
    // This hint is added whatever the run history says.
    if (status.Devices == 0)
        text += "No devices are defined yet: add them in the window program's devices window\n";
    for (const TPushDeviceHeard& device : status.PushDevices)
        text += "Push device " + std::to_string(device.Id) + " (" + device.Name +
                "): " + (device.Ago ? "last heard " + AgoText(*device.Ago) : std::string("never heard")) + '\n';
    return text;
}

} // namespace tarvik::daemon
