#include "import/StopSignal.h"

namespace tarvik {

void TStopSignal::Request()
{
    {
        const std::lock_guard lock(FLock);
        FRequested = true;
    }
    FWake.notify_all();
    const std::lock_guard watching(FWatchLock);
    if (FWatcher)
        FWatcher();
}

bool TStopSignal::Requested() const
{
    const std::lock_guard lock(FLock);
    return FRequested;
}

void TStopSignal::Watch(std::function<void()> wake)
{
    const std::lock_guard watching(FWatchLock);
    FWatcher = std::move(wake);
    if (Requested())
        FWatcher();
}

void TStopSignal::Unwatch()
{
    // Waits for a call under way, so that the watcher's owner may go once this returns.
    const std::lock_guard watching(FWatchLock);
    FWatcher = nullptr;
}

} // namespace tarvik
