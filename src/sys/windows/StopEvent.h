#pragma once

#include <windows.h>

#include <string>

// The second way a request to stop reaches a process on Windows, beside the console's events: an
// event named for the process, which each TStopRequests also waits on. Unlike a Ctrl+Break it
// reaches a process with no console or another console, and a service; any program of the same
// user (or an administrator's, for a service) in the same session may set it.
namespace tarvik::sys::windows {

// "Local\tarvik-stop-<pid>".
std::wstring StopEventName(DWORD pid);

// Asks the process `pid` to stop through its event; false when it has none (it is gone, or it
// watches no requests at the moment).
bool RequestStop(DWORD pid);

} // namespace tarvik::sys::windows
