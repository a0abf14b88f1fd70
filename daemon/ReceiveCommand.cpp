/*
 * Runs the push receiver for the receive command. The --port option takes the place of the port
 * setting, and progress and failures go to the journal on the error stream. A stop request reaches
 * the receiver through a stop source. After the receiver is built, the service manager is told it
 * is ready, and Run blocks until the receiver stops.
 */
#include "ReceiveCommand.h"

#include <CLI/CLI.hpp>

#include <optional>
#include <stop_token>

#include "Journal.h"
#include "OptionChecks.h"
#include "ServiceStop.h"
#include "push/PushService.h"
#include "service/SystemdUnit.h"
#include "sys/ServiceProcess.h"
#include "sys/StopRequests.h"

namespace tarvik::daemon {

ReceiveCommand::ReceiveCommand(std::ostream& out, std::ostream& err)
    : ProgramFolderCommand("receive",
                           "Receives the records that terminals send themselves, on _PushPort (or\n"
                           "PORT; 0: any free port), until stopped (for systemd)",
                           out, err),
      FJournal(err)
{
}

void ReceiveCommand::declare(CLI::App& app)
{
    // A port of 0 passes the check, and the port actually used is read back from service->Port().
    app.add_option_function<int>("--port", [this](int port) { FPort = port; })
        ->type_name("PORT")
        ->transform(PortNumber());
}

void ReceiveCommand::report(const std::string& message)
{
    FJournal.Write(eltError, message);
}

const char* ReceiveCommand::serviceName() const
{
    return kPushServiceName;
}

int ReceiveCommand::executeInFolder(const TServiceSettings&)
{
    // Asked for from the requests' thread, perhaps before the receiver exists: it is kept until it runs.
    std::stop_source stop;
    const sys::TStopRequests requests(StopAsAService(FJournal, stop));

    push::PushServiceOptions options;
    options.Journal = [this](TEnrollLogType type, const std::string& text) { FJournal.Write(type, text); };
    options.Port = FPort;
    // Held in an optional so that a throwing constructor can be caught and turned into exit status
    // 1.
    std::optional<push::PushService> service;
    try {
        service.emplace(options);
    } catch (const std::exception& e) {
        FJournal.Write(eltError, std::string("No pushed records can be received: ") + e.what());
        return (kExitFailure);
    }
    const std::string where = push::LoadPushListen().Address + " port " + std::to_string(service->Port());
    sys::TellServiceReady("Receiving on " + where);
    FJournal.Write(eltInfo, "Receiving pushed records on " + where);
    service->Run(stop.get_token());
    // Run returning without a requested stop means the receiver quit by itself, which counts as a
    // failure.
    if (!stop.stop_requested()) {
        FJournal.Write(eltError, "The receiver stopped listening on " + where);
        return (kExitFailure);
    }
    FJournal.Write(eltInfo, "Stopped");
    return (kExitSuccess);
}

} // namespace tarvik::daemon
