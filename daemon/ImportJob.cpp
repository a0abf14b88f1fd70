#include "ImportJob.h"

#include <unistd.h>

#include <filesystem>

#include "DevicesFile.h"
#include "ServiceSettings.h"
#include "core/DayTime.h"
#include "core/EnrollDevicesList.h"
#include "env/IniFile.h"
#include "env/LocaleTime.h"
#include "env/ProgramFolder.h"
#include "env/ProgramLocks.h"
#include "env/Settings.h"
#include "sys/SystemError.h"

namespace tarvik::daemon {

namespace {

void SetImportingFlag(bool importing)
{
    UpdateIniFile(GetSettingsFilePath(), [&](IniDocument& document) {
        document.SetValue(kSettingsSection, kKeyIsImporting, importing ? "1" : "0");
    });
}

void RecordLastImport(double dateTime)
{
    UpdateIniFile(GetSettingsFilePath(), [&](IniDocument& document) {
        document.SetValue(kSettingsSection, kKeyLastImportDate, FormatLocaleDateTime(dateTime));
    });
}

// The importing flag, set while this lives.
class TImportingFlag {
public:
    explicit TImportingFlag(const TJobOutput& output) : FOutput(output) { SetImportingFlag(true); }
    ~TImportingFlag()
    {
        try {
            SetImportingFlag(false);
        } catch (const std::exception& e) {
            FOutput.message(TPriority::Error, std::string("The importing flag could not be cleared: ") + e.what());
        }
    }
    TImportingFlag(const TImportingFlag&) = delete;
    TImportingFlag& operator=(const TImportingFlag&) = delete;

private:
    const TJobOutput& FOutput;
};

// The devices of the run, in list order; an unknown number is an error.
std::vector<int32_t> ChooseDevices(const TEnrollDevicesList& devices, const std::vector<int32_t>& deviceIds)
{
    std::vector<int32_t> chosen;
    if (deviceIds.empty()) {
        for (int32_t i = 0; i < devices.Count(); ++i) {
            if (devices[i].DeviceActive)
                chosen.push_back(i);
        }
        return chosen;
    }
    for (int32_t id : deviceIds) {
        int32_t found = -1;
        for (int32_t i = 0; i < devices.Count() && found < 0; ++i) {
            if (devices[i].DeviceId == id)
                found = i;
        }
        if (found < 0)
            throw EServiceFileError("There is no device numbered " + std::to_string(id) + " in " +
                                    GetDevicesFilePath());
        chosen.push_back(found);
    }
    return chosen;
}

// Why operation files cannot be written into the output folder; empty when they can.
std::string OutputFolderProblem()
{
    const std::string& folder = ImportedDataDir;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return "The output folder " + folder + " does not exist";
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return "The output folder " + folder + " is not writable";
    return {};
}

TJobStatus ImportChosen(const TServiceSettings& settings, const std::vector<int32_t>& deviceIds,
                        const TJobOutput& output, TStopSignal& stop)
{
    if (IsLockHeld(GetMainWindowLockPath())) {
        output.message(TPriority::Warning,
                       "The Tarvik window program is open and owns the device list; no import until it is closed");
        return TJobStatus::WindowOpen;
    }
    TEnrollDevicesList devices;
    std::vector<int32_t> chosen;
    try {
        ReadDevicesList(devices);
        chosen = ChooseDevices(devices, deviceIds);
    } catch (const EServiceFileError& e) {
        output.message(TPriority::Error, e.what());
        return TJobStatus::Unusable;
    }
    if (const std::string problem = OutputFolderProblem(); !problem.empty()) {
        output.message(TPriority::Error, problem + "; no terminal was contacted");
        return TJobStatus::NoOutputFolder;
    }
    if (chosen.empty()) {
        output.message(TPriority::Info, "No active device to import");
    }

    const TImportingFlag flag(output);
    output.message(TPriority::Info, "Importing " + std::to_string(chosen.size()) + " devices, up to " +
                                        std::to_string(settings.parallelImports) + " at once");
    TSharedDevicesList shared(devices);
    TParallelImportOptions options;
    options.parallel = settings.parallelImports;
    options.retryDelay = settings.retryDelay;
    options.syncClock = settings.syncTerminalClock;
    const auto reports = ImportDevices(shared, chosen, options, output.devices, stop);
    if (deviceIds.empty() && !stop.Requested())
        RecordLastImport(Now());
    for (const TDeviceReport& report : reports) {
        if (!report.Succeeded())
            return TJobStatus::DevicesFailed;
    }
    return TJobStatus::Succeeded;
}

} // namespace

TJobStatus RunImportJob(const TServiceSettings& settings, const std::vector<int32_t>& deviceIds,
                        const TJobOutput& output, TStopSignal& stop)
{
    try {
        const auto runLock = sys::FileLock::TryTake(GetRunLockPath(), sys::FileLock::Kind::Exclusive);
        if (!runLock) {
            output.message(TPriority::Error,
                           "Another import is running (" + GetRunLockPath() + " is held); no terminal was contacted");
            return TJobStatus::Busy;
        }
        return ImportChosen(settings, deviceIds, output, stop);
    } catch (const EServiceFileError& e) {
        output.message(TPriority::Error, e.what());
    } catch (const sys::ESystemError& e) {
        output.message(TPriority::Error, e.what());
    } catch (const EIniFileException& e) {
        output.message(TPriority::Error, e.what());
    }
    return TJobStatus::Unusable;
}

void RecoverImportingFlag(const TJobOutput& output)
{
    try {
        if (GetProgramFolder(true).empty() || !ReadSettingBool(kKeyIsImporting, false))
            return;
        const auto runLock = sys::FileLock::TryTake(GetRunLockPath(), sys::FileLock::Kind::Exclusive);
        if (!runLock)
            return;
        SetImportingFlag(false);
        output.message(TPriority::Warning, std::string(kKeyIsImporting) +
                                               " was left at 1 by an import that did not end in order; set back to 0");
    } catch (const std::exception& e) {
        output.message(TPriority::Error, std::string("The importing flag could not be checked: ") + e.what());
    }
}

std::string SummaryText(const TDeviceReport& report)
{
    if (!report.started)
        return "not imported: the run was stopped before its turn";
    switch (report.result.outcome) {
    case TImportOutcome::Imported:
        return "imported " + std::to_string(report.records) + " records into " + report.result.fileName;
    case TImportOutcome::TooFewRecords:
        return std::to_string(report.records) + (report.pushes ? " records in its spool" : " records on the terminal") +
               ", fewer than an import takes; left there";
    case TImportOutcome::NotConnected:
        return "FAILED: the terminal did not answer (" + std::to_string(report.attempts) + " tries)";
    case TImportOutcome::Failed:
        break;
    }
    return "FAILED: see the lines above";
}

TPriority SummaryPriority(const TDeviceReport& report)
{
    return report.Succeeded() ? TPriority::Info : TPriority::Error;
}

} // namespace tarvik::daemon
