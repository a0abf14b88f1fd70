#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

namespace tarvik {

// A request to stop, made once from any thread (a signal's watcher), that waits can end on.
class TStopSignal {
public:
    void Request();
    bool Requested() const;

    // Waits until `deadline` or a request; true when the request came.
    template <class Clock, class Duration> bool WaitUntil(const std::chrono::time_point<Clock, Duration>& deadline)
    {
        std::unique_lock lock(FLock);
        return FWake.wait_until(lock, deadline, [this] { return FRequested; });
    }

    // `wake` is called at the request (at once when it came before), until Unwatch.
    void Watch(std::function<void()> wake);
    void Unwatch();

private:
    mutable std::mutex FLock;
    std::condition_variable FWake;
    bool FRequested = false;
    std::mutex FWatchLock; // held while the watcher is changed or called
    std::function<void()> FWatcher;
};

} // namespace tarvik
