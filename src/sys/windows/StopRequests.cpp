#include "sys/StopRequests.h"
#include "StopRequestsInternal.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace tarvik::sys {

namespace {

// How long a closing console, a logoff or a shutdown is held for the program to finish: the
// system itself ends the process after a few seconds of a console's closing, and a service's
// shutdown is bounded by the service manager.
constexpr std::chrono::seconds kHoldBound{30};

std::mutex gLock;
std::condition_variable gWatchEnded;
std::vector<TStopRequests::TWatch*> gWatches;

BOOL WINAPI OnConsoleControl(DWORD control);

} // namespace

struct TStopRequests::TWatch {
    explicit TWatch(TStopRequests& owner) : owner(owner)
    {
        const std::lock_guard held(gLock);
        if (gWatches.empty())
            ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
        gWatches.push_back(this);
    }

    ~TWatch()
    {
        const std::lock_guard held(gLock);
        std::erase(gWatches, this);
        if (gWatches.empty())
            ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
        gWatchEnded.notify_all();
    }

    void Request() { owner.Requested(); }

    TStopRequests& owner;
};

namespace {

// Runs on a thread that the system makes for each event; TRUE: handled, no further handler (the
// default one ends the process at once).
BOOL WINAPI OnConsoleControl(DWORD control)
{
    const bool ending = control == CTRL_CLOSE_EVENT || control == CTRL_LOGOFF_EVENT || control == CTRL_SHUTDOWN_EVENT;
    if (!ending && control != CTRL_C_EVENT && control != CTRL_BREAK_EVENT)
        return FALSE;
    // A service (no console) hears every user's logoff, which is no request to stop it.
    if (control == CTRL_LOGOFF_EVENT && ::GetConsoleWindow() == nullptr)
        return TRUE;
    if (!RequestStopOfEveryWatch())
        return FALSE;
    if (ending) {
        std::unique_lock held(gLock);
        gWatchEnded.wait_for(held, kHoldBound, [] { return gWatches.empty(); });
    }
    return TRUE;
}

} // namespace

bool RequestStopOfEveryWatch()
{
    const std::lock_guard held(gLock);
    for (TStopRequests::TWatch* watch : gWatches)
        watch->Request();
    return !gWatches.empty();
}

TStopRequests::TStopRequests(std::function<void()> onStop)
    : FOnStop(std::move(onStop)), FWatch(std::make_unique<TWatch>(*this))
{
}

TStopRequests::~TStopRequests() = default;

} // namespace tarvik::sys
