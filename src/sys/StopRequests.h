#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace tarvik::sys {

// The system's requests that the program stop, taken away from their default action (which would
// end the process in the middle of writing a file) and turned into a call of `onStop`, on a thread
// that is not the program's own, at each request. POSIX: SIGTERM, SIGINT and SIGHUP, blocked in
// the creating thread and in every thread made after it, so make it before any other thread.
// Windows: the console's Ctrl+C and Ctrl+Break, its closing, and the user's logoff and the
// system's shutdown; for the last three the system ends the process once `onStop` has returned,
// so the request is held until this object ends (or a bound passes) to let the program finish.
// Also on Windows: the setting of the process's stop event, "Local\tarvik-stop-<pid>"
// (windows/StopEvent.h), which reaches a process that no console event can.
class TStopRequests {
public:
    explicit TStopRequests(std::function<void()> onStop = {});
    ~TStopRequests();
    TStopRequests(const TStopRequests&) = delete;
    TStopRequests& operator=(const TStopRequests&) = delete;

    // Returns once a stop has been requested (at once if one was already).
    void Wait();

    // Each system's watch, which calls Requested at each request.
    struct TWatch;

private:
    void Requested();

    std::function<void()> FOnStop;
    std::mutex FLock;
    std::condition_variable FRequestCame;
    bool FRequested = false;
    std::unique_ptr<TWatch> FWatch;
};

} // namespace tarvik::sys
