/*
 * Blocks SIGTERM, SIGINT, SIGHUP and SIGUSR1, then starts a watcher thread that takes them with
 * sigwait and passes each one except SIGUSR1 to the callback; SIGUSR1 ends the loop.
 */
#include "SignalWatcher.h"

#include <pthread.h>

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
    // Blocked before the thread starts so that it inherits the mask; sigwait takes only signals
    // that are blocked.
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

} // namespace tarvik::daemon
