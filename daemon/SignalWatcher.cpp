#include "SignalWatcher.h"

#include <pthread.h>

#include "SystemdNotify.h"

namespace tarvik::daemon {

namespace {

// Sent by the watcher's owner to end the watch.
constexpr int kEndWatch = SIGUSR1;

} // namespace

TSignalWatcher::TSignalWatcher(std::function<void(int signal)> onStop) : FOnStop(std::move(onStop))
{
    sigemptyset(&FSignals);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, kEndWatch})
        sigaddset(&FSignals, signal);
    pthread_sigmask(SIG_BLOCK, &FSignals, nullptr);
    FThread = std::thread([this] { Watch(); });
}

TSignalWatcher::~TSignalWatcher()
{
    pthread_kill(FThread.native_handle(), kEndWatch);
    FThread.join();
}

void TSignalWatcher::Watch()
{
    for (;;) {
        int signal = 0;
        if (sigwait(&FSignals, &signal) != 0)
            continue;
        if (signal == kEndWatch)
            return;
        FOnStop(signal);
    }
}

std::function<void(int signal)> StopAsAService(TJournal& journal, std::stop_source& stop)
{
    return [&journal, &stop](int) {
        NotifySystemd("STOPPING=1");
        journal.Write(eltInfo, "Stopping");
        stop.request_stop();
    };
}

} // namespace tarvik::daemon
