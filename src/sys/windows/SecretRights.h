#pragma once

#include <windows.h>

#include <array>

#include "sys/File.h"

namespace tarvik::sys::windows {

// The security attributes a new file is made with: for a file that holds secrets (kHoldsSecrets)
// an access list that gives full control to BUILTIN\Administrators and LocalSystem alone and
// inherits nothing from the folder; for any other file none, so that it takes its folder's rights.
class CreationRights {
public:
    explicit CreationRights(Permissions permissions);
    CreationRights(const CreationRights&) = delete;
    CreationRights& operator=(const CreationRights&) = delete;

    // 0, or the error number of a step that failed: no file may be made then.
    int Error() const { return FError; }
    // For CreateFileW: nullptr when the file takes its folder's rights.
    SECURITY_ATTRIBUTES* Attributes() { return FSecret ? &FAttributes : nullptr; }

private:
    bool FSecret = false;
    int FError = 0;
    std::array<BYTE, SECURITY_MAX_SID_SIZE> FAdministrators{};
    std::array<BYTE, SECURITY_MAX_SID_SIZE> FSystem{};
    // Room for the list's header and its two entries.
    alignas(DWORD) std::array<BYTE, sizeof(ACL) + 2 * (sizeof(ACCESS_ALLOWED_ACE) + SECURITY_MAX_SID_SIZE)> FList{};
    SECURITY_DESCRIPTOR FDescriptor{};
    SECURITY_ATTRIBUTES FAttributes{};
};

} // namespace tarvik::sys::windows
