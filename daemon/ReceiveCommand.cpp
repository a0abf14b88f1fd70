#include "ReceiveCommand.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "CommandArguments.h"
#include "Journal.h"
#include "ServiceSettings.h"
#include "SignalWatcher.h"
#include "SystemdNotify.h"
#include "env/ProgramFolder.h"
#include "push/PushService.h"

namespace tarvik::daemon {

namespace {

TPriority PriorityOf(push::JournalLevel level)
{
    switch (level) {
    case push::JournalLevel::Error:
        return TPriority::Error;
    case push::JournalLevel::Warning:
        return TPriority::Warning;
    default:
        return TPriority::Info;
    }
}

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

// The receiver's stop, asked for from the signals' thread, perhaps before the receiver exists: it is
// kept until the receiver runs.
class TReceiverStop {
public:
    void Request()
    {
        {
            const std::lock_guard lock(FLock);
            FRequested = true;
        }
        FChanged.notify_all();
    }
    bool Requested() const
    {
        const std::lock_guard lock(FLock);
        return FRequested;
    }
    // Runs `run` while stopping it with `stop` once a stop is requested.
    void Serve(const std::function<void()>& run, const std::function<void()>& stop)
    {
        std::thread stopper([&] {
            std::unique_lock lock(FLock);
            FChanged.wait(lock, [this] { return FRequested || FEnded; });
            if (!FEnded) {
                lock.unlock();
                stop();
            }
        });
        run();
        {
            const std::lock_guard lock(FLock);
            FEnded = true;
        }
        FChanged.notify_all();
        stopper.join();
    }

private:
    mutable std::mutex FLock;
    std::condition_variable FChanged;
    bool FRequested = false;
    bool FEnded = false;
};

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
    TReceiverStop stop;
    const TSignalWatcher signals([&](int) {
        NotifySystemd("STOPPING=1");
        journal.Write(TPriority::Info, "Stopping");
        stop.Request();
    });
    SetProgramFolderReporter([&](const std::string& message) { journal.Write(TPriority::Error, message); });
    const auto finish = [](int status) {
        SetProgramFolderReporter({});
        return status;
    };
    try {
        if (GetProgramFolder(true).empty())
            return finish(kExitUsage);
        LoadServiceSettings();
    } catch (const EServiceFileError& e) {
        journal.Write(TPriority::Error, e.what());
        return finish(kExitUsage);
    }

    push::PushServiceOptions options;
    options.Journal = [&journal](push::JournalLevel level, const std::string& text) {
        journal.Write(PriorityOf(level), text);
    };
    options.Port = port;
    std::optional<push::PushService> service;
    try {
        service.emplace(options);
    } catch (const std::exception& e) {
        journal.Write(TPriority::Error, std::string("No pushed records can be received: ") + e.what());
        return finish(kExitFailure);
    }
    const std::string where = push::LoadPushListen().Address + " port " + std::to_string(service->Port());
    NotifySystemd("READY=1\nSTATUS=Receiving on " + where);
    journal.Write(TPriority::Info, "Receiving pushed records on " + where);
    stop.Serve([&] { service->Run(); }, [&] { service->Stop(); });
    if (!stop.Requested()) {
        journal.Write(TPriority::Error, "The receiver stopped listening on " + where);
        return finish(kExitFailure);
    }
    journal.Write(TPriority::Info, "Stopped");
    return finish(kExitSuccess);
}

} // namespace tarvik::daemon
