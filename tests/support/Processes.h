#pragma once

#include <string>

namespace tarvik::test {

// Whether the process with this id (decimal) no longer runs: it is gone, or only waits to be reaped.
bool ProcessHasEnded(const std::string& pid);

// Whether a child process hears ChildProcess::Signal's request to stop. POSIX: always. Windows:
// the request is a Ctrl+Break sent to the child's process group, which Wine does not pass on.
bool ChildrenHearStopRequests();
inline constexpr const char* kNoStopRequests =
    "Wine does not pass a console's Ctrl+Break on to another process group, so a child cannot be asked to stop";

} // namespace tarvik::test
