#include "ImportNowCommand.h"

#include "CommandArguments.h"
#include "GroupedLines.h"
#include "ImportJob.h"
#include "SignalWatcher.h"
#include "env/ProgramFolder.h"
#include "sdk/SdkTimeouts.h"

namespace tarvik::daemon {

namespace {

// The device numbers of "--device ID" and "--device=ID"; false for anything else.
bool ParseArguments(const std::vector<std::string>& args, std::vector<int32_t>& deviceIds, std::string& problem)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string value;
        switch (MatchOption(args, i, "--device", value)) {
        case TOptionMatch::Other:
            problem = "unknown argument '" + args[i] + "'";
            return false;
        case TOptionMatch::MissingValue:
            problem = "--device needs a device number";
            return false;
        case TOptionMatch::Value:
            break;
        }
        int32_t id = 0;
        if (!ParseDecimal(value, id)) {
            problem = "'" + value + "' is not a device number";
            return false;
        }
        deviceIds.push_back(id);
    }
    return true;
}

int ExitStatus(TJobStatus status)
{
    switch (status) {
    case TJobStatus::Succeeded:
        return kExitSuccess;
    case TJobStatus::Unusable:
        return kExitUsage;
    default:
        return kExitFailure;
    }
}

} // namespace

ImportNowCommand::ImportNowCommand()
    : Command("import-now", "[--device ID ...]",
              "Imports every active device now (or the devices numbered ID), printing each device's lines")
{
}

int ImportNowCommand::execute(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    std::vector<int32_t> deviceIds;
    std::string problem;
    if (!ParseArguments(args, deviceIds, problem)) {
        err << "tarvik-service import-now: " << problem << '\n' << usage() << '\n';
        return kExitUsage;
    }

    TStopSignal stop;
    const TSignalWatcher signals([&](int) {
        err << "tarvik-service: Stopping: no further device starts, and a transfer under way gives up" << std::endl;
        SetTransfersStopped(true);
        stop.Request();
    });
    TGroupedLines lines(out);
    TJobOutput output;
    output.message = [&err](TPriority, const std::string& text) { err << "tarvik-service: " << text << std::endl; };
    output.devices.line = [&lines](std::size_t slot, const std::string& device, TEnrollLogType,
                                   const std::string& text) { lines.Line(slot, device + ": " + text); };
    output.devices.ended = [&lines](std::size_t slot, const TDeviceReport& report) {
        lines.Line(slot, report.name + ": " + SummaryText(report));
        lines.End(slot);
    };
    SetProgramFolderReporter([&](const std::string& message) { output.message(TPriority::Error, message); });
    const TJobStatus status = RunImportJob(deviceIds, output, stop);
    SetProgramFolderReporter({});
    return ExitStatus(status);
}

} // namespace tarvik::daemon
