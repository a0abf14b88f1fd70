#include "ReceiveCommand.h"

#include <CLI/CLI.hpp>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "Journal.h"
#include "OptionChecks.h"
#include "SignalWatcher.h"
#include "SystemdNotify.h"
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
    app.add_option_function<int>("--port", [this](int port) { FPort = port; })
        ->type_name("PORT")
        ->transform(PortNumber());
}

void ReceiveCommand::report(const std::string& message)
{
    FJournal.Write(TPriority::Error, message);
}

int ReceiveCommand::executeInFolder(const TServiceSettings&)
{
    TReceiverStop stop;
    const TSignalWatcher signals([&](int) {
        NotifySystemd("STOPPING=1");
        FJournal.Write(TPriority::Info, "Stopping");
        stop.Request();
    });

    push::PushServiceOptions options;
    options.Journal = [this](push::JournalLevel level, const std::string& text) {
        FJournal.Write(PriorityOf(level), text);
    };
    options.Port = FPort;
    std::optional<push::PushService> service;
    try {
        service.emplace(options);
    } catch (const std::exception& e) {
        FJournal.Write(TPriority::Error, std::string("No pushed records can be received: ") + e.what());
        return (kExitFailure);
    }
    const std::string where = push::LoadPushListen().Address + " port " + std::to_string(service->Port());
    NotifySystemd("READY=1\nSTATUS=Receiving on " + where);
    FJournal.Write(TPriority::Info, "Receiving pushed records on " + where);
    stop.Serve([&] { service->Run(); }, [&] { service->Stop(); });
    if (!stop.Requested()) {
        FJournal.Write(TPriority::Error, "The receiver stopped listening on " + where);
        return (kExitFailure);
    }
    FJournal.Write(TPriority::Info, "Stopped");
    return (kExitSuccess);
}

} // namespace tarvik::daemon
