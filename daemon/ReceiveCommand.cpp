#include "ReceiveCommand.h"

#include <optional>
#include <stop_token>

#include "CommandArguments.h"
#include "Journal.h"
#include "ServiceSettings.h"
#include "SignalWatcher.h"
#include "SystemdNotify.h"
#include "env/ProgramFolder.h"
#include "push/PushService.h"

namespace tarvik::daemon {

namespace {

// "--port PORT" instead of the setting; false for anything else.
bool ParseArguments(const std::vector<std::string>& args, std::optional<int>& port, std::string& problem)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string value;
        switch (MatchOption(args, i, "--port", value)) {
        case TOptionMatch::Other:
            problem = "unknown argument '" + args[i] + "'";
            return false;
        case TOptionMatch::MissingValue:
            problem = "--port needs a port number";
            return false;
        case TOptionMatch::Value:
            break;
        }
        int32_t number = 0;
        if (!ParseDecimal(value, number) || number > 65535) {
            problem = "'" + value + "' is not a port number (0 to 65535)";
            return false;
        }
        port = number;
    }
    return true;
}

} // namespace

ReceiveCommand::ReceiveCommand()
    : Command("receive", "[--port PORT]",
              "Receives the records that terminals send themselves, on _PushPort (or PORT; 0: any free port), "
              "until stopped (for systemd)")
{
}

int ReceiveCommand::execute(const std::vector<std::string>& args, std::ostream&, std::ostream& err)
{
    std::optional<int> port;
    std::string problem;
    if (!ParseArguments(args, port, problem)) {
        err << "tarvik-service receive: " << problem << '\n' << usage() << '\n';
        return kExitUsage;
    }
    TJournal journal(err);
    // Asked for from the signals' thread, perhaps before the receiver exists: it is kept until it runs.
    std::stop_source stop;
    const TSignalWatcher signals(StopAsAService(journal, stop));
    SetProgramFolderReporter([&](const std::string& message) { journal.Write(eltError, message); });
    const auto finish = [](int status) {
        SetProgramFolderReporter({});
        return status;
    };
    try {
        if (GetProgramFolder(true).empty())
            return finish(kExitUsage);
        LoadServiceSettings();
    } catch (const EServiceFileError& e) {
        journal.Write(eltError, e.what());
        return finish(kExitUsage);
    }

    push::PushServiceOptions options;
    options.Journal = [&journal](TEnrollLogType type, const std::string& text) { journal.Write(type, text); };
    options.Port = port;
    std::optional<push::PushService> service;
    try {
        service.emplace(options);
    } catch (const std::exception& e) {
        journal.Write(eltError, std::string("No pushed records can be received: ") + e.what());
        return finish(kExitFailure);
    }
    const std::string where = push::LoadPushListen().Address + " port " + std::to_string(service->Port());
    NotifySystemd("READY=1\nSTATUS=Receiving on " + where);
    journal.Write(eltInfo, "Receiving pushed records on " + where);
    service->Run(stop.get_token());
    if (!stop.stop_requested()) {
        journal.Write(eltError, "The receiver stopped listening on " + where);
        return finish(kExitFailure);
    }
    journal.Write(eltInfo, "Stopped");
    return finish(kExitSuccess);
}

} // namespace tarvik::daemon
