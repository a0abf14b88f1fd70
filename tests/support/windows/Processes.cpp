/*
 * Windows versions of the process checks, by process id.
 */
#include "Processes.h"

#include <windows.h>

#include <psapi.h>

#include <cstdlib>

namespace tarvik::test {

bool ProcessHasEnded(const std::string& pid)
{
    const HANDLE process =
        ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::strtoul(pid.c_str(), nullptr, 10)));
    // Any process that cannot be opened, including one that no longer exists, counts as ended.
    if (!process)
        return true;
    // A zero timeout only tests whether the process object is signalled, which it is once the
    // process has ended.
    const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
}

std::optional<long> PeakMemoryMiB(pid_t pid)
{
    const HANDLE process =
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ, FALSE, static_cast<DWORD>(pid));
    if (!process)
        return std::nullopt;
    PROCESS_MEMORY_COUNTERS counters{};
    const bool known = ::GetProcessMemoryInfo(process, &counters, sizeof counters);
    ::CloseHandle(process);
    if (!known)
        return std::nullopt;
    // The peak working set is given in bytes and is rounded down here to whole MiB.
    return static_cast<long>(counters.PeakWorkingSetSize / (1024 * 1024));
}

} // namespace tarvik::test
