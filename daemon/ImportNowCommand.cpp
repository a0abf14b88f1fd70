/*
 * Runs one import in the foreground for import-now. The --device numbers are gathered into
 * FDeviceIds. The run's own messages go to the error stream, and each device's lines are grouped
 * by slot on the output stream. A stop request reaches the job through a shared stop source, and
 * the job's status becomes the exit status.
 */
#include "ImportNowCommand.h"

#include <CLI/CLI.hpp>


#include "GroupedLines.h"
#include "ImportJob.h"
#include "OptionChecks.h"
#include "env/RunHistory.h"
#include "sys/StopRequests.h"

namespace tarvik::daemon {

namespace {

// Only Succeeded gives 0 and Unusable the usage status; Busy, WindowOpen, NoOutputFolder and
// DevicesFailed all give the failure status.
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

ImportNowCommand::ImportNowCommand(std::ostream& out, std::ostream& err)
    : ProgramFolderCommand("import-now",
                           "Imports every active device now (or the devices numbered ID), printing\n"
                           "each device's lines",
                           out, err)
{
}

void ImportNowCommand::declare(CLI::App& app)
{
    app.add_option("--device", FDeviceIds)
        ->type_name("ID")
        ->transform(DeviceNumber())
        ->allow_extra_args(false) // one number after each --device
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

void ImportNowCommand::report(const std::string& message)
{
    err << "tarvik-service: " << message << std::endl;
}

int ImportNowCommand::executeInFolder(const TServiceSettings& settings)
{
    std::stop_source stop;
    // The requests object lives until the method returns, so a stop can arrive at any point of the
    // run; it only requests the stop, and the job checks the token.
    const sys::TStopRequests requests([&] {
        report("Stopping: no further device starts, and a transfer under way gives up");
        stop.request_stop();
    });
    TGroupedLines lines(out);
    TJobOutput output;
    output.message = [this](TEnrollLogType, const std::string& text) { report(text); };
    output.devices.line = [&lines](std::size_t slot, const std::string& device, TEnrollLogType,
                                   const std::string& text) { lines.Line(slot, device + ": " + text); };
    // The summary is written before End, so it is the last line of the device's slot.
    output.devices.ended = [&lines](std::size_t slot, const TDeviceReport& report) {
        lines.Line(slot, report.name + ": " + SummaryText(report));
        lines.End(slot);
    };
    return ExitStatus(RunImportJob(settings, FDeviceIds, kTriggerByHand, output, stop.get_token()));
}

} // namespace tarvik::daemon
