#include "Platform.h"

#include <windows.h>

namespace tarvik::test {

bool RunsUnderWine()
{
    // Wine's ntdll has a call of its own that tells its version.
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

} // namespace tarvik::test
