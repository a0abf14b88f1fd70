/*
 * Runs one import of the service: RunImportJob takes the run lock, then ImportChosen checks the
 * window program's lock, the device list and the output folder, picks the devices, marks the
 * import, imports them in parallel and records the run history and the last import date. Problems
 * come out through the output's message callback and as a job status. TLastErrors keeps each
 * device's latest error line, written by the importing threads, so the history can show it.
 */
#include "ImportJob.h"

#include <ctime>
#include <mutex>

#include "ServiceSettings.h"
#include "core/DayTime.h"
#include "core/EnrollDevicesList.h"
#include "env/DevicesFile.h"
#include "env/IniFile.h"
#include "env/LocaleTime.h"
#include "env/LogLine.h"
#include "env/ProgramFolder.h"
#include "env/ProgramLocks.h"
#include "env/RunHistory.h"
#include "env/Settings.h"
#include "import/ImportRunGuard.h"
#include "sys/PathText.h"
#include "sys/SystemError.h"

namespace tarvik::daemon {

namespace {

void RecordLastImport(double dateTime)
{
    // Rewrites only the last import date key of the settings file, in the locale's date and time
    // form.
    UpdateIniFile(GetSettingsFilePath(), [&](IniDocument& document) {
        document.SetValue(kSettingsSection, kKeyLastImportDate, FormatLocaleDateTime(dateTime));
    });
}

// The devices of the run, in list order; an unknown number is an error.
std::vector<int32_t> ChooseDevices(const TEnrollDevicesList& devices, const std::vector<int32_t>& deviceIds)
{
    std::vector<int32_t> chosen;
    // With no numbers given every active device runs; the result holds list indexes, e.g. devices
    // 0 and 2 active give {0, 2}.
    if (deviceIds.empty()) {
        for (int32_t i = 0; i < devices.Count(); ++i) {
            if (devices[i].DeviceActive)
                chosen.push_back(i);
        }
        return chosen;
    }
    for (int32_t id : deviceIds) {
        // Given numbers run in the order given, active or not, and a number given twice is chosen
        // twice.
        const int32_t found = devices.IndexOfId(id);
        if (found < 0)
            throw EServiceFileError("There is no device numbered " + std::to_string(id) + " in " +
                                    GetDevicesFilePath());
        chosen.push_back(found);
    }
    return chosen;
}

TRunResult RunResult(const TDeviceReport& report)
{
    // A device the run never reached is NotStarted whatever its result holds.
    if (!report.started)
        return TRunResult::NotStarted;
    switch (report.result.outcome) {
    case TImportOutcome::Imported:
        return TRunResult::Imported;
    case TImportOutcome::TooFewRecords:
        return TRunResult::TooFewRecords;
    case TImportOutcome::NothingNew:
        return TRunResult::NothingNew;
    case TImportOutcome::NotConnected:
        return TRunResult::NotConnected;
    case TImportOutcome::Failed:
        // Failed goes on to the return after the switch, which also covers any value not listed.
        break;
    }
    return TRunResult::Failed;
}

// The devices' last error lines, as their importing threads write them.
class TLastErrors {
public:
    explicit TLastErrors(std::size_t devices) : FErrors(devices) {}
    void Line(std::size_t slot, TEnrollLogType type, const std::string& text)
    {
        // Only error lines are kept, a later one replacing an earlier, and a slot out of range is
        // ignored.
        if (type != eltError || slot >= FErrors.size())
            return;
        // Lines come from several importing threads, so each write and read holds the lock.
        const std::lock_guard held(FLock);
        FErrors[slot] = text;
    }
    std::string Of(std::size_t slot) const
    {
        const std::lock_guard held(FLock);
        return FErrors[slot];
    }

private:
    mutable std::mutex FLock;
    std::vector<std::string> FErrors;
};

// The run's lines of the run history; a failed device's error is its last error line, or its summary.
void RecordRun(const std::string& began, const char* trigger, const std::vector<TDeviceReport>& reports,
               const TLastErrors& errors, const TJobOutput& output)
{
    // One entry per device report, all with the same start time and trigger.
    std::vector<TRunHistoryEntry> run;
    for (std::size_t slot = 0; slot < reports.size(); ++slot) {
        const TDeviceReport& report = reports[slot];
        TRunHistoryEntry entry;
        entry.Time = began;
        entry.Trigger = trigger;
        entry.Device = report.name;
        entry.Result = RunResult(report);
        entry.Records = report.records;
        entry.File = report.result.fileName;
        entry.Held = report.result.held;
        // Only a device that did not succeed gets an error text: its last error line, else its
        // summary, e.g. "FAILED: the terminal did not answer (3 tries)".
        if (!entry.Succeeded()) {
            entry.Error = errors.Of(slot);
            if (entry.Error.empty())
                entry.Error = SummaryText(report);
        }
        run.push_back(std::move(entry));
    }
    // A history that cannot be written is only a warning; the job's status is not changed by it.
    try {
        AppendRunHistory(run);
    } catch (const sys::ESystemError& e) {
        output.message(eltWarn, std::string("The run history could not be written: ") + e.what());
    }
}

TJobStatus ImportChosen(TImportRunGuard& guard, const TServiceSettings& settings, const std::vector<int32_t>& deviceIds,
                        const char* trigger, const TJobOutput& output, std::stop_token stop)
{
    // Checked before anything is read, since the window program owns the device list while it is
    // open.
    if (IsLockHeld(GetMainWindowLockPath())) {
        output.message(eltWarn,
                       "The Tarvik window program is open and owns the device list; no import until it is closed");
        return TJobStatus::WindowOpen;
    }
    TEnrollDevicesList devices;
    // These checks all come before MarkImporting, so a run they turn down leaves the importing
    // flag alone and contacts no terminal.
    if (const std::string problem = ReadDevicesFile(devices); !problem.empty()) {
        output.message(eltError, DevicesFileUnreadable(problem));
        return TJobStatus::Unusable;
    }
    std::vector<int32_t> chosen;
    try {
        chosen = ChooseDevices(devices, deviceIds);
    } catch (const EServiceFileError& e) {
        output.message(eltError, e.what());
        return TJobStatus::Unusable;
    }
    if (const std::string problem = OutputFolderProblem(); !problem.empty()) {
        output.message(eltError, problem + "; no terminal was contacted");
        return TJobStatus::NoOutputFolder;
    }
    // An empty choice is only reported; the run goes on, and with no device numbers given the last
    // import date is still recorded.
    if (chosen.empty()) {
        output.message(eltInfo, "No active device to import");
    }

    // The callback reports it when the importing flag cannot be cleared.
    guard.MarkImporting([&output](const std::string& reason) {
        output.message(eltError, "The importing flag could not be cleared: " + reason);
    });
    output.message(eltInfo, "Importing " + std::to_string(chosen.size()) + " devices, up to " +
                                std::to_string(settings.parallelImports) + " at once");
    TSharedDevicesList shared(devices);
    TParallelImportOptions options;
    options.parallel = settings.parallelImports;
    options.retryDelay = settings.retryDelay;
    options.syncClock = settings.syncTerminalClock;
    TLastErrors errors(chosen.size());
    // Copies the caller's events and replaces only the line handler, so each line feeds the error
    // record and still reaches the caller's handler.
    TParallelImportEvents events = output.devices;
    events.line = [&](std::size_t slot, const std::string& device, TEnrollLogType type, const std::string& text) {
        errors.Line(slot, type, text);
        output.devices.line(slot, device, type, text);
    };
    // Taken before importing, so every history entry of the run shows when it began.
    const std::string began = LocalTimeStamp(std::time(nullptr));
    const auto reports = ImportDevices(shared, chosen, options, events, stop);
    RecordRun(began, trigger, reports, errors, output);
    // Only a run of all active devices that was not stopped moves the last import date; a run of
    // chosen devices leaves it.
    if (deviceIds.empty() && !stop.stop_requested())
        RecordLastImport(Now());
    // One report that did not succeed makes the whole job DevicesFailed.
    for (const TDeviceReport& report : reports) {
        if (!report.Succeeded())
            return TJobStatus::DevicesFailed;
    }
    return TJobStatus::Succeeded;
}

} // namespace

TJobStatus RunImportJob(const TServiceSettings& settings, const std::vector<int32_t>& deviceIds, const char* trigger,
                        const TJobOutput& output, std::stop_token stop)
{
    try {
        // Without the run lock no terminal is contacted; the guard lives until this function
        // returns.
        const auto guard = TImportRunGuard::TryTake();
        if (!guard) {
            output.message(eltError,
                           "Another import is running (" + sys::Utf8(GetRunLockPath()) + " is held); no terminal was contacted");
            return TJobStatus::Busy;
        }
        return ImportChosen(*guard, settings, deviceIds, trigger, output, std::move(stop));
    } catch (const EServiceFileError& e) {
        output.message(eltError, e.what());
    } catch (const sys::ESystemError& e) {
        output.message(eltError, e.what());
    } catch (const EIniFileException& e) {
        output.message(eltError, e.what());
    }
    return TJobStatus::Unusable;
}

void RecoverImportingFlag(const TJobOutput& output)
{
    try {
        // Nothing happens when there is no program folder or the flag was not left set; any
        // exception becomes an error message.
        if (GetProgramFolder(true).empty() || !ClearStaleImportingFlag())
            return;
        output.message(eltWarn, std::string(kKeyIsImporting) +
                                    " was left at 1 by an import that did not end in order; set back to 0");
    } catch (const std::exception& e) {
        output.message(eltError, std::string("The importing flag could not be checked: ") + e.what());
    }
}

std::string SummaryText(const TDeviceReport& report)
{
    if (!report.started)
        return "not imported: the run was stopped before its turn";
    switch (report.result.outcome) {
    case TImportOutcome::Imported:
        return "imported " + std::to_string(report.records) + " records into " + report.result.fileName +
               (report.result.held > 0 ? "; " + std::to_string(report.result.held) + " of them held, see the lines above"
                                       : "");
    case TImportOutcome::TooFewRecords:
        // A push device's records wait in its spool rather than on the terminal, so the text says
        // where they were left.
        return std::to_string(report.records) +
               (report.isPushDevice ? " records in its spool" : " records on the terminal") +
               ", fewer than an import takes; left there";
    case TImportOutcome::NothingNew:
        return std::to_string(report.records) + " records on the terminal, none new; nothing written";
    case TImportOutcome::NotConnected:
        return "FAILED: the terminal did not answer (" + std::to_string(report.attempts) + " tries)";
    case TImportOutcome::Failed:
        break;
    }
    return "FAILED: see the lines above";
}

TEnrollLogType SummaryLogType(const TDeviceReport& report)
{
    // Devices that succeeded log their summary as information, the others as an error.
    return report.Succeeded() ? eltInfo : eltError;
}

} // namespace tarvik::daemon
