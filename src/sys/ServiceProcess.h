#pragma once

#include <functional>
#include <string>
#include <string_view>

// This process as a service of the system's service manager: systemd on Linux, which starts it
// directly, reads its standard error as the journal and hears its state through sd_notify; the
// service control manager on Windows, which it must register with and report its states to.
namespace tarvik::sys {

// Runs `body` and gives its exit status. Windows: when the service control manager started this
// process, as its service `name` (reported start pending, then running at TellServiceReady, stop
// pending and stopped as it ends), the manager's stop and shutdown controls arriving as a request
// to stop at every TStopRequests; started from a console, directly. POSIX: directly.
int RunAsService(const std::string& name, const std::function<int()>& body);

// Tell the service manager that started this process how the service is doing (nothing when none
// did): ready (with a line of status), a new line of status, stopping.
void TellServiceReady(const std::string& status = {});
void TellServiceStatus(const std::string& status);
void TellServiceStopping();

// Writes a line to the service's log of the system where the service's standard error goes
// nowhere: Windows' event log while running as a service (priorities as syslog's: 0-3 an error,
// 4 a warning, else information), from the event source named as the service, as the one event of
// the services' message table (windows/ServiceMessages.mc), which the source's registration names.
// False when the line is for standard error: POSIX (the journal reads it there), or a program run
// from a console.
bool WriteServiceLog(int priority, std::string_view line);

} // namespace tarvik::sys
