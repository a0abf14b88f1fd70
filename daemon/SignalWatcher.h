#pragma once

#include <csignal>
#include <functional>
#include <thread>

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

} // namespace tarvik::daemon
