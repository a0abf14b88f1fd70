#include "sys/StopRequests.h"
#include "StopRequestsInternal.h"
#include "sys/windows/ChildStart.h"
#include "sys/windows/StopEvent.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <thread>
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

// This process's stop event, made with the first watch and ended with the last, and the thread
// that turns each setting of it into a request.
class TStopEvent {
public:
    TStopEvent()
        : FEvent(::CreateEventW(nullptr, FALSE, FALSE, windows::StopEventName(::GetCurrentProcessId()).c_str())),
          FEnd(::CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
        if (FEvent && FEnd)
            FListener = std::thread([this] { Listen(); });
    }
    ~TStopEvent()
    {
        if (FListener.joinable()) {
            ::SetEvent(FEnd.get());
            FListener.join();
        }
    }
    TStopEvent(const TStopEvent&) = delete;
    TStopEvent& operator=(const TStopEvent&) = delete;

private:
    void Listen()
    {
        const HANDLE handles[] = {FEvent.get(), FEnd.get()};
        while (::WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0)
            RequestStopOfEveryWatch();
    }

    windows::THandle FEvent;
    windows::THandle FEnd;
    std::thread FListener;
};

// Guarded by gLock; it is ended outside the lock, since its thread may be waiting for the lock.
std::unique_ptr<TStopEvent> gStopEvent;

} // namespace

struct TStopRequests::TWatch {
    explicit TWatch(TStopRequests& owner) : owner(owner)
    {
        const std::lock_guard held(gLock);
        if (gWatches.empty()) {
            ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
            gStopEvent = std::make_unique<TStopEvent>();
        }
        gWatches.push_back(this);
    }

    ~TWatch()
    {
        std::unique_ptr<TStopEvent> ended;
        {
            const std::lock_guard held(gLock);
            std::erase(gWatches, this);
            if (gWatches.empty()) {
                ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
                ended = std::move(gStopEvent);
            }
            gWatchEnded.notify_all();
        }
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

namespace windows {

std::wstring StopEventName(DWORD pid)
{
    return L"Local\\tarvik-stop-" + std::to_wstring(pid);
}

bool RequestStop(DWORD pid)
{
    const THandle event(::OpenEventW(EVENT_MODIFY_STATE, FALSE, StopEventName(pid).c_str()));
    return event && ::SetEvent(event.get());
}

} // namespace windows

TStopRequests::TStopRequests(std::function<void()> onStop)
    : FOnStop(std::move(onStop)), FWatch(std::make_unique<TWatch>(*this))
{
}

TStopRequests::~TStopRequests() = default;

} // namespace tarvik::sys
