#include "RunCommand.h"

#include "DevicesFile.h"
#include "ImportJob.h"
#include "Schedule.h"
#include "ServiceSettings.h"
#include "SignalWatcher.h"
#include "SystemdNotify.h"
#include "env/LocaleTime.h"
#include "env/ProgramFolder.h"
#include "env/PushDevicesFile.h"
#include "env/Settings.h"
#include "sdk/SdkTimeouts.h"

namespace tarvik::daemon {

namespace {

// The settings as the file holds them now; false, with the reason logged, when it cannot be read.
bool ReadSchedule(const TJobOutput& output)
{
    try {
        if (GetProgramFolder(true).empty())
            return false;
        LoadServiceSettings();
        return true;
    } catch (const std::exception& e) {
        output.message(TPriority::Error, e.what());
        return false;
    }
}

// The receiver of pushed records hears the push devices from a copy of its own of the device list
// (it may not read the list itself); the copy is made afresh at each start, so that a list from
// before the copy existed, or changed by hand, is heard too.
void WriteReceiversCopy(const TJobOutput& output)
{
    try {
        if (GetProgramFolder(true).empty())
            return;
        LoadServiceSettings();
        TEnrollDevicesList devices;
        ReadDevicesList(devices);
        WritePushDevicesFile(devices);
    } catch (const std::exception& e) {
        output.message(TPriority::Warning,
                       std::string("The receiver's copy of the push devices could not be written: ") + e.what());
    }
}

} // namespace

RunCommand::RunCommand()
    : Command("run", "", "Runs the background service: the daily automatic import at the import time (for systemd)")
{
}

int RunCommand::execute(const std::vector<std::string>& args, std::ostream&, std::ostream& err)
{
    if (!args.empty()) {
        err << "tarvik-service run: unknown argument '" << args.front() << "'\n" << usage() << '\n';
        return kExitUsage;
    }
    TJournal journal(err);
    TStopSignal stop;
    const TSignalWatcher signals([&](int) {
        NotifySystemd("STOPPING=1");
        journal.Write(TPriority::Info, "Stopping");
        SetTransfersStopped(true);
        stop.Request();
    });
    TJobOutput output;
    output.message = [&journal](TPriority priority, const std::string& text) { journal.Write(priority, text); };
    output.devices.line = [&journal](std::size_t, const std::string& device, TEnrollLogType type,
                                     const std::string& text) { journal.Write(PriorityOf(type), device, text); };
    output.devices.ended = [&journal](std::size_t, const TDeviceReport& report) {
        journal.Write(SummaryPriority(report), report.name, SummaryText(report));
    };
    SetProgramFolderReporter([&](const std::string& message) { journal.Write(TPriority::Error, message); });

    RecoverImportingFlag(output);
    WriteReceiversCopy(output);
    NotifySystemd("READY=1");
    journal.Write(TPriority::Info, "Started");
    std::string plan; // what the journal last said of the schedule
    while (!stop.Requested()) {
        const auto now = std::chrono::system_clock::now();
        if (ReadSchedule(output) && IsImportDue(AutoImport, ImportTime, LastImportDate, LocalDayCount(now))) {
            NotifySystemd("STATUS=Importing");
            const TJobStatus status = RunImportJob({}, output, stop);
            if (status == TJobStatus::Succeeded || status == TJobStatus::DevicesFailed)
                journal.Write(TPriority::Info, "The day's import has ended");
        }
        const std::string next = AutoImport ? "The automatic import runs daily at " + FormatLocaleTime(ImportTime)
                                            : "The automatic import is off";
        if (next != plan) {
            journal.Write(TPriority::Info, next);
            NotifySystemd("STATUS=" + next);
            plan = next;
        }
        stop.WaitUntil(NextCheck(std::chrono::system_clock::now()));
    }
    SetProgramFolderReporter({});
    journal.Write(TPriority::Info, "Stopped");
    return kExitSuccess;
}

} // namespace tarvik::daemon
