/*
 * Describes a file's Windows access list as text, entry by entry, so tests can compare it with the
 * text SecretRights expects for secret files. Each entry reads as kind, SID and an eight-digit hex
 * access mask, with "inherited" added where the entry is inherited. Entries are joined by "; "
 * after an optional "protected" flag.
 */
#include "FileRights.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <cstdio>

#include "Platform.h"
#include "sys/SystemError.h"

namespace tarvik::test {

namespace {

std::string SidText(PSID sid)
{
    // The call allocates the text, which is freed with LocalFree. A SID that cannot be converted
    // shows as "?".
    LPSTR text = nullptr;
    if (!::ConvertSidToStringSidA(sid, &text))
        return "?";
    std::string result = text;
    ::LocalFree(text);
    return result;
}

std::string Entry(const char* kind, PSID sid, ACCESS_MASK mask, BYTE flags)
{
    char hex[16];
    // The mask is printed as eight hex digits, so FILE_ALL_ACCESS gives 001f01ff.
    std::snprintf(hex, sizeof hex, "%08lx", static_cast<unsigned long>(mask));
    return std::string(kind) + " " + SidText(sid) + " " + hex + ((flags & INHERITED_ACE) ? " inherited" : "");
}

} // namespace

std::string RightsOf(const std::filesystem::path& path)
{
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // Only the DACL is requested. `list` points into `descriptor`, which is freed after the loop.
    const DWORD error = ::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                                nullptr, &list, nullptr, &descriptor);
    // The Windows error number goes into the message, with EIO as the errno.
    if (error != ERROR_SUCCESS)
        throw sys::ESystemError(EIO, "Cannot read the rights of", path, "error " + std::to_string(error));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ::GetSecurityDescriptorControl(descriptor, &control, &revision);
    // A protected list does not inherit entries from its parent folder.
    std::string text = (control & SE_DACL_PROTECTED) ? "protected" : "";
    // A null list, unlike an empty one, grants everyone access, so it is named rather than left as
    // empty text.
    if (list == nullptr)
        text += text.empty() ? "no access list" : "; no access list";
    for (DWORD i = 0; list != nullptr && i < list->AceCount; ++i) {
        void* ace = nullptr;
        // An entry that cannot be read is skipped.
        if (!::GetAce(list, i, &ace))
            continue;
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        std::string entry;
        if (header->AceType == ACCESS_ALLOWED_ACE_TYPE) {
            auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
            entry = Entry("allow", &allowed->SidStart, allowed->Mask, header->AceFlags);
        } else if (header->AceType == ACCESS_DENIED_ACE_TYPE) {
            auto* denied = static_cast<ACCESS_DENIED_ACE*>(ace);
            entry = Entry("deny", &denied->SidStart, denied->Mask, header->AceFlags);
        } else {
            // Other entry types are shown by their number only.
            entry = "entry of type " + std::to_string(header->AceType);
        }
        text += (text.empty() ? "" : "; ") + entry;
    }
    ::LocalFree(descriptor);
    return text;
}

std::string SecretRights()
{
    if (RunsUnderWine()) {
        // Wine 8 keeps no access list: it turns the one a file is made with into Unix permission
        // bits (here the owner's alone) and shows a list made from those, LocalSystem and the
        // owner (the running user) with full control, and nobody else.
        HANDLE token = nullptr;
        ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token);
        alignas(TOKEN_USER) BYTE user[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
        DWORD size = 0;
        ::GetTokenInformation(token, TokenUser, user, sizeof user, &size);
        ::CloseHandle(token);
        // Under Wine the expected text is LocalSystem and the running user, both with full access
        // and without the protected flag.
        return "allow S-1-5-18 001f01ff; allow " + SidText(reinterpret_cast<TOKEN_USER*>(user)->User.Sid) +
               " 001f01ff";
    }
    // BUILTIN\Administrators and LocalSystem, each with FILE_ALL_ACCESS.
    return "protected; allow S-1-5-32-544 001f01ff; allow S-1-5-18 001f01ff";
}

} // namespace tarvik::test
