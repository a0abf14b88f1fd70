#include "import/StopSignal.h"

namespace tarvik {

void TStopSignal::Request()
{
    std::function<void()> watcher;
    {
        const std::lock_guard lock(FLock);
        FRequested = true;
        watcher = FWatcher;
    }
    FWake.notify_all();
    if (watcher)
        watcher();
}

bool TStopSignal::Requested() const
{
    const std::lock_guard lock(FLock);
    return FRequested;
}

void TStopSignal::Watch(std::function<void()> wake)
{
    bool requested = false;
    {
        const std::lock_guard lock(FLock);
        FWatcher = wake;
        requested = FRequested;
    }
    if (requested)
        wake();
}

void TStopSignal::Unwatch()
{
    const std::lock_guard lock(FLock);
    FWatcher = nullptr;
}

} // namespace tarvik
