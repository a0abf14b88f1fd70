#pragma once

#include <csignal>
#include <functional>
#include <stop_token>
#include <thread>

#include "Journal.h"

namespace tarvik::daemon {

// Takes SIGTERM, SIGINT and SIGHUP away from their default action, which would end the process
// in the middle of writing a file: they are blocked in the creating thread and in every thread
// made after it, and a thread of its own waits for them and tells `onStop` at each. Make it
// before any other thread.
class TSignalWatcher {
public:
    explicit TSignalWatcher(std::function<void(int signal)> onStop);
    ~TSignalWatcher();
    TSignalWatcher(const TSignalWatcher&) = delete;
    TSignalWatcher& operator=(const TSignalWatcher&) = delete;

private:
    void Watch();

    std::function<void(int)> FOnStop;
    sigset_t FSignals;
    std::thread FThread;
};

// What a service under systemd does at a stop signal: tells systemd that it is stopping, says so
// in the journal, and requests the stop of `stop`.
std::function<void(int signal)> StopAsAService(TJournal& journal, std::stop_source& stop);

} // namespace tarvik::daemon
