#include "Processes.h"

#include <windows.h>

#include <cstdlib>

namespace tarvik::test {

bool ProcessHasEnded(const std::string& pid)
{
    const HANDLE process =
        ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::strtoul(pid.c_str(), nullptr, 10)));
    if (!process)
        return true;
    const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
}

} // namespace tarvik::test
