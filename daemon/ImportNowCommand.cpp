#include "ImportNowCommand.h"

#include <limits>

#include "GroupedLines.h"
#include "ImportJob.h"
#include "SignalWatcher.h"
#include "env/ProgramFolder.h"
#include "sdk/SdkTimeouts.h"

namespace tarvik::service {

namespace {

bool ParseDeviceId(const std::string& text, int32_t& id)
{
    if (text.empty() || text.size() > 10)
        return false;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value > std::numeric_limits<int32_t>::max())
        return false;
    id = static_cast<int32_t>(value);
    return true;
}

// The device numbers of "--device ID" and "--device=ID"; false for anything else.
bool ParseArguments(const std::vector<std::string>& args, std::vector<int32_t>& deviceIds, std::string& problem)
{
    const std::string option = "--device";
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string value;
        if (args[i] == option) {
            if (++i == args.size()) {
                problem = "--device needs a device number";
                return false;
            }
            value = args[i];
        } else if (args[i].rfind(option + "=", 0) == 0) {
            value = args[i].substr(option.size() + 1);
        } else {
            problem = "unknown argument '" + args[i] + "'";
            return false;
        }
        int32_t id = 0;
        if (!ParseDeviceId(value, id)) {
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

} // namespace tarvik::service
