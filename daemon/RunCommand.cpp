#include "RunCommand.h"

#include "DevicesFile.h"
#include "ImportJob.h"
#include "ProgramFolderCommand.h"
#include "Schedule.h"
#include "SignalWatcher.h"
#include "SystemdNotify.h"
#include "env/LocaleTime.h"
#include "env/ProgramFolder.h"
#include "env/PushDevicesFile.h"
#include "env/Settings.h"
#include "sdk/SdkTimeouts.h"

namespace tarvik::daemon {

namespace {

// The receiver of pushed records hears the push devices from a copy of its own of the device list
// (it may not read the list itself); the copy is made afresh at each start, so that a list from
// before the copy existed, or changed by hand, is heard too.
void WriteReceiversCopy(const TJobOutput& output, const std::function<void(const std::string&)>& sayError)
{
    try {
        if (!OpenProgramFolder(sayError))
            return;
        TEnrollDevicesList devices;
        ReadDevicesList(devices);
        WritePushDevicesFile(devices);
    } catch (const std::exception& e) {
        output.message(TPriority::Warning,
                       std::string("The receiver's copy of the push devices could not be written: ") + e.what());
    }
}

} // namespace

RunCommand::RunCommand(std::ostream& out, std::ostream& err)
    : Command("run", "Runs the background service: the daily automatic import at the import\ntime (for systemd)", out,
              err),
      FJournal(err)
{
}

int RunCommand::execute()
{
    TStopSignal stop;
    const TSignalWatcher signals([&](int) {
        NotifySystemd("STOPPING=1");
        FJournal.Write(TPriority::Info, "Stopping");
        SetTransfersStopped(true);
        stop.Request();
    });
    TJobOutput output;
    output.message = [this](TPriority priority, const std::string& text) { FJournal.Write(priority, text); };
    output.devices.line = [this](std::size_t, const std::string& device, TEnrollLogType type, const std::string& text) {
        FJournal.Write(PriorityOf(type), device, text);
    };
    output.devices.ended = [this](std::size_t, const TDeviceReport& report) {
        FJournal.Write(SummaryPriority(report), report.name, SummaryText(report));
    };
    const auto sayError = [this](const std::string& message) { FJournal.Write(TPriority::Error, message); };
    const TScopedFolderReporter reporter(sayError);

    RecoverImportingFlag(output);
    WriteReceiversCopy(output, sayError);
    NotifySystemd("READY=1");
    FJournal.Write(TPriority::Info, "Started");
    std::string plan; // what the journal last said of the schedule
    while (!stop.Requested()) {
        const auto now = std::chrono::system_clock::now();
        // The settings as the file holds them now: what the settings window saved applies at once.
        const std::optional<TServiceSettings> settings = OpenProgramFolder(sayError);
        if (settings && IsImportDue(AutoImport, ImportTime, LastImportDate, LocalDayCount(now))) {
            NotifySystemd("STATUS=Importing");
            const TJobStatus status = RunImportJob(*settings, {}, output, stop);
            if (status == TJobStatus::Succeeded || status == TJobStatus::DevicesFailed)
                FJournal.Write(TPriority::Info, "The day's import has ended");
        }
        const std::string next = AutoImport ? "The automatic import runs daily at " + FormatLocaleTime(ImportTime)
                                            : "The automatic import is off";
        if (next != plan) {
            FJournal.Write(TPriority::Info, next);
            NotifySystemd("STATUS=" + next);
            plan = next;
        }
        stop.WaitUntil(NextCheck(std::chrono::system_clock::now()));
    }
    FJournal.Write(TPriority::Info, "Stopped");
    return kExitSuccess;
}

} // namespace tarvik::daemon
