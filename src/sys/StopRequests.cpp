/*
 * Lets threads block until a stop is requested: Requested runs the callback, then sets the flag
 * under the lock and wakes every waiter.
 */
#include "sys/StopRequests.h"

namespace tarvik::sys {

void TStopRequests::Wait()
{
    std::unique_lock held(FLock);
    FRequestCame.wait(held, [this] { return FRequested; });
}

void TStopRequests::Requested()
{
    if (FOnStop)
        FOnStop();
    const std::lock_guard held(FLock);
    FRequested = true;
    FRequestCame.notify_all();
}

} // namespace tarvik::sys
