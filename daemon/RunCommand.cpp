#include "RunCommand.h"

#include <condition_variable>
#include <mutex>
#include <stop_token>

#include "ImportJob.h"
#include "Schedule.h"
#include "ServiceSettings.h"
#include "SignalWatcher.h"
#include "SystemdNotify.h"
#include "env/LocaleTime.h"
#include "env/ProgramFolder.h"
#include "env/Settings.h"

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
        output.message(eltError, e.what());
        return false;
    }
}

// Waits until `deadline` or a stop.
void WaitUntil(std::chrono::system_clock::time_point deadline, std::stop_token stop)
{
    std::mutex lock;
    std::condition_variable_any wake;
    std::unique_lock held(lock);
    wake.wait_until(held, stop, deadline, [] { return false; });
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
    std::stop_source stop;
    const TSignalWatcher signals(StopAsAService(journal, stop));
    TJobOutput output;
    output.message = [&journal](TEnrollLogType type, const std::string& text) { journal.Write(type, text); };
    output.devices.line = [&journal](std::size_t, const std::string& device, TEnrollLogType type,
                                     const std::string& text) { journal.Write(type, device, text); };
    output.devices.ended = [&journal](std::size_t, const TDeviceReport& report) {
        journal.Write(SummaryLogType(report), report.name, SummaryText(report));
    };
    SetProgramFolderReporter([&](const std::string& message) { journal.Write(eltError, message); });

    RecoverImportingFlag(output);
    NotifySystemd("READY=1");
    journal.Write(eltInfo, "Started");
    std::string plan; // what the journal last said of the schedule
    while (!stop.stop_requested()) {
        const auto now = std::chrono::system_clock::now();
        if (ReadSchedule(output) && IsImportDue(AutoImport, ImportTime, LastImportDate, LocalDayCount(now))) {
            NotifySystemd("STATUS=Importing");
            const TJobStatus status = RunImportJob({}, output, stop.get_token());
            if (status == TJobStatus::Succeeded || status == TJobStatus::DevicesFailed)
                journal.Write(eltInfo, "The day's import has ended");
        }
        const std::string next = AutoImport ? "The automatic import runs daily at " + FormatLocaleTime(ImportTime)
                                            : "The automatic import is off";
        if (next != plan) {
            journal.Write(eltInfo, next);
            NotifySystemd("STATUS=" + next);
            plan = next;
        }
        WaitUntil(NextCheck(std::chrono::system_clock::now()), stop.get_token());
    }
    SetProgramFolderReporter({});
    journal.Write(eltInfo, "Stopped");
    return kExitSuccess;
}

} // namespace tarvik::daemon
