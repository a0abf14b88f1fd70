/*
 * Folder and program paths on Windows: making folders, testing whether a folder takes new files,
 * and finding the shared program-data folder, the running program and paths from the environment.
 */
#include "sys/Folders.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <cstdlib>
#include <string>

#include "sys/windows/ErrorNumbers.h"

namespace tarvik::sys {

// The Permissions are not used here; the folder takes the rights Windows gives it by default.
int MakeFolder(const std::filesystem::path& folder, Permissions)
{
    return ::CreateDirectoryW(folder.c_str(), nullptr) ? 0 : windows::LastErrorNumber();
}

int MayWriteIn(const std::filesystem::path& folder)
{
    // A name of this thread's own, so that checks at the same moment do not meet.
    const std::filesystem::path probe = folder / (L".tarvik-write-check-" + std::to_wstring(::GetCurrentProcessId()) +
                                                  L"-" + std::to_wstring(::GetCurrentThreadId()));
    // The probe is deleted when its handle closes, so a success leaves nothing behind; a failure
    // returns the errno of the refusal.
    const HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return windows::LastErrorNumber();
    ::CloseHandle(file);
    return 0;
}

std::filesystem::path CommonAppDataFolder()
{
    PWSTR folder = nullptr;
    std::filesystem::path result;
    // On failure the result stays empty; CoTaskMemFree is called either way.
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &folder)))
        result = folder;
    ::CoTaskMemFree(folder);
    return result;
}

std::filesystem::path ProgramFile(std::string_view name)
{
    return std::string(name) + ".exe";
}

std::filesystem::path RunningProgram()
{
    // The buffer grows until the whole name fits (a long path may exceed MAX_PATH).
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0)
            return {};
        // A length equal to the buffer size means the name was cut short, so the buffer doubles:
        // 260, then 520, and so on.
        if (length < name.size()) {
            name.resize(length);
            return name;
        }
        name.resize(name.size() * 2);
    }
}

std::filesystem::path PathFromEnvironment(const char* name)
{
    const std::string narrow(name);
    // Each char is widened alone, which holds only for ASCII names; an unset variable gives an
    // empty path.
    const wchar_t* value = ::_wgetenv(std::wstring(narrow.begin(), narrow.end()).c_str()); // an ASCII name
    return value ? std::filesystem::path(value) : std::filesystem::path();
}

} // namespace tarvik::sys
