/*
 * Runs a body function as a Windows service when the service control manager started the process,
 * and directly otherwise. RunAsService stores the name and body in shared globals and hands
 * ServiceMain to the dispatcher. ServiceMain registers the control handler and an event source,
 * reports start pending, runs the body, records its status and reports stopped. Stop and shutdown
 * controls become stop requests for every watch, and callers report progress through
 * TellServiceReady and TellServiceStopping. All shared state is guarded by gLock.
 */
#include "sys/ServiceProcess.h"

#include <windows.h>

#include <mutex>

#include "ErrorNumbers.h"
#include "ServiceMessages.h"
#include "StopRequestsInternal.h"
#include "sys/PathText.h"
#include "sys/SystemError.h"

namespace tarvik::sys {

namespace {

// How long the manager is to wait for the next report of a start or a stop under way.
constexpr DWORD kWaitHintMs = 30000;

// The service this process runs, once the manager has started it; guarded by gLock.
std::mutex gLock;
std::wstring gName;
const std::function<int()>* gBody = nullptr;
SERVICE_STATUS_HANDLE gHandle = nullptr;
SERVICE_STATUS gStatus{};
HANDLE gEventSource = nullptr;
int gExitStatus = 0;

// Does nothing before registration. Only RUNNING accepts stop and shutdown. Pending states carry a
// wait hint and a checkpoint that rises with each pending report, so two stop-pending reports give
// 1 then 2; other states reset it to 0.
void Report(DWORD state)
{
    const std::lock_guard held(gLock);
    if (gHandle == nullptr)
        return;
    const bool pending = state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING;
    gStatus.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    gStatus.dwCurrentState = state;
    gStatus.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
    gStatus.dwWaitHint = pending ? kWaitHintMs : 0;
    gStatus.dwCheckPoint = pending ? gStatus.dwCheckPoint + 1 : 0;
    ::SetServiceStatus(gHandle, &gStatus);
}

DWORD WINAPI OnControl(DWORD control, DWORD, LPVOID, LPVOID)
{
    switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
        // Stop pending is reported before the watches are asked, so the manager already sees it
        // while the body winds down.
        Report(SERVICE_STOP_PENDING);
        RequestStopOfEveryWatch();
        return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
        return NO_ERROR;
    default:
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

void WINAPI ServiceMain(DWORD, LPWSTR*)
{
    {
        const std::lock_guard held(gLock);
        // On failure the body never runs and gExitStatus stays 0.
        gHandle = ::RegisterServiceCtrlHandlerExW(gName.c_str(), OnControl, nullptr);
        if (gHandle == nullptr)
            return;
        gEventSource = ::RegisterEventSourceW(nullptr, gName.c_str());
    }
    Report(SERVICE_START_PENDING);
    // Runs outside the lock so that Report and WriteServiceLog can take it meanwhile.
    const int status = (*gBody)();
    {
        const std::lock_guard held(gLock);
        gExitStatus = status;
        // A nonzero status becomes a service-specific error carrying that status.
        gStatus.dwWin32ExitCode = status == 0 ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
        gStatus.dwServiceSpecificExitCode = static_cast<DWORD>(status);
        // Closed before the final report; WriteServiceLog returns false from here on.
        if (gEventSource != nullptr)
            ::DeregisterEventSource(gEventSource);
        gEventSource = nullptr;
    }
    Report(SERVICE_STOPPED);
}

// Priorities up to 3 are errors, 4 a warning, anything higher information.
WORD EventType(int priority)
{
    if (priority <= 3)
        return EVENTLOG_ERROR_TYPE;
    return priority == 4 ? EVENTLOG_WARNING_TYPE : EVENTLOG_INFORMATION_TYPE;
}

} // namespace

int RunAsService(const std::string& name, const std::function<int()>& body)
{
    {
        const std::lock_guard held(gLock);
        gName = PathOf(name).wstring();
        gBody = &body;
    }
    // The table points into gName, which must stay unchanged while the dispatcher runs.
    SERVICE_TABLE_ENTRYW services[] = {{gName.data(), ServiceMain}, {nullptr, nullptr}};
    // Returns once the service has stopped; refuses at once when no manager started this process.
    if (::StartServiceCtrlDispatcherW(services)) {
        const std::lock_guard held(gLock);
        return gExitStatus;
    }
    if (::GetLastError() == ERROR_FAILED_SERVICE_CONTROLLER_CONNECT)
        return body();
    throw ESystemError(windows::LastErrorNumber(), "Cannot register with the service control manager as service",
                       PathOf(name));
}

void TellServiceReady(const std::string&)
{
    Report(SERVICE_RUNNING);
}

// The manager keeps no line of status.
void TellServiceStatus(const std::string&) {}

void TellServiceStopping()
{
    Report(SERVICE_STOP_PENDING);
}

bool WriteServiceLog(int priority, std::string_view line)
{
    const std::lock_guard held(gLock);
    if (gEventSource == nullptr)
        return false;
    // Logged as the single insertion string of TARVIK_EVENT_LINE.
    const std::wstring text = PathOf(line).wstring();
    const wchar_t* strings[] = {text.c_str()};
    ::ReportEventW(gEventSource, EventType(priority), 0, TARVIK_EVENT_LINE, nullptr, 1, 0, strings, nullptr);
    return true;
}

} // namespace tarvik::sys
