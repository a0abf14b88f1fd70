#include "RunCommand.h"

#include <condition_variable>
#include <mutex>
#include <stop_token>

#include "ImportJob.h"
#include "ProgramFolderCommand.h"
#include "ServiceStop.h"
#include "env/DevicesFile.h"
#include "env/LocaleTime.h"
#include "env/ProgramFolder.h"
#include "env/PushDevicesFile.h"
#include "env/RunHistory.h"
#include "env/Settings.h"
#include "import/ImportSchedule.h"
#include "service/ServiceManager.h"
#include "sys/ServiceProcess.h"
#include "sys/StopRequests.h"

namespace tarvik::daemon {

namespace {

// Waits until `deadline` or a stop.
void WaitUntil(std::chrono::system_clock::time_point deadline, std::stop_token stop)
{
    std::mutex lock;
    std::condition_variable_any wake;
    std::unique_lock held(lock);
    wake.wait_until(held, stop, deadline, [] { return false; });
}

// The receiver of pushed records hears the push devices from a copy of its own of the device list
// (it may not read the list itself); the copy is made afresh at each start, so that a list from
// before the copy existed, or changed by hand, is heard too.
void WriteReceiversCopy(const TJobOutput& output, const std::function<void(const std::string&)>& sayError)
{
    try {
        if (!OpenProgramFolder(sayError))
            return;
        TEnrollDevicesList devices;
        if (const std::string problem = ReadDevicesFile(devices); !problem.empty())
            throw EServiceFileError(DevicesFileUnreadable(problem));
        WritePushDevicesFile(devices);
    } catch (const std::exception& e) {
        output.message(eltWarn,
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

const char* RunCommand::serviceName() const
{
    return kImportServiceName;
}

int RunCommand::execute()
{
    std::stop_source stop;
    const sys::TStopRequests requests(StopAsAService(FJournal, stop));
    TJobOutput output;
    output.message = [this](TEnrollLogType type, const std::string& text) { FJournal.Write(type, text); };
    output.devices.line = [this](std::size_t, const std::string& device, TEnrollLogType type, const std::string& text) {
        FJournal.Write(type, device, text);
    };
    output.devices.ended = [this](std::size_t, const TDeviceReport& report) {
        FJournal.Write(SummaryLogType(report), report.name, SummaryText(report));
    };
    const auto sayError = [this](const std::string& message) { FJournal.Write(eltError, message); };
    const TScopedFolderReporter reporter(sayError);

    RecoverImportingFlag(output);
    WriteReceiversCopy(output, sayError);
    sys::TellServiceReady();
    FJournal.Write(eltInfo, "Started");
    std::string plan; // what the journal last said of the schedule
    while (!stop.stop_requested()) {
        const auto now = std::chrono::system_clock::now();
        // The settings as the file holds them now: what the settings window saved applies at once.
        const std::optional<TServiceSettings> settings = OpenProgramFolder(sayError);
        if (settings && IsImportDue(AutoImport, ImportTime, LastImportDate, LocalDayCount(now))) {
            sys::TellServiceStatus("Importing");
            const TJobStatus status = RunImportJob(*settings, {}, kTriggerAutomatic, output, stop.get_token());
            if (status == TJobStatus::Succeeded || status == TJobStatus::DevicesFailed)
                FJournal.Write(eltInfo, "The day's import has ended");
        }
        const std::string next = AutoImport ? "The automatic import runs daily at " + FormatLocaleTime(ImportTime)
                                            : "The automatic import is off";
        if (next != plan) {
            FJournal.Write(eltInfo, next);
            sys::TellServiceStatus(next);
            plan = next;
        }
        WaitUntil(NextCheck(std::chrono::system_clock::now()), stop.get_token());
    }
    FJournal.Write(eltInfo, "Stopped");
    return kExitSuccess;
}

} // namespace tarvik::daemon
