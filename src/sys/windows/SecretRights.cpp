/*
 * When the permissions hold kHoldsSecrets, builds security attributes whose list grants full
 * access to the Administrators group and to LocalSystem only; without that flag nothing is built.
 */
#include "sys/windows/SecretRights.h"

#include "sys/windows/ErrorNumbers.h"

namespace tarvik::sys::windows {

CreationRights::CreationRights(Permissions permissions) : FSecret((permissions & kHoldsSecrets) != 0)
{
    if (!FSecret)
        return;
    const auto wellKnown = [](WELL_KNOWN_SID_TYPE type, std::array<BYTE, SECURITY_MAX_SID_SIZE>& room) {
        DWORD size = static_cast<DWORD>(room.size());
        return ::CreateWellKnownSid(type, nullptr, room.data(), &size);
    };
    const auto list = reinterpret_cast<PACL>(FList.data());
    // The steps run in order and stop at the first failure, whose errno is kept in FError.
    const bool made =
        wellKnown(WinBuiltinAdministratorsSid, FAdministrators) && wellKnown(WinLocalSystemSid, FSystem) &&
        ::InitializeAcl(list, static_cast<DWORD>(FList.size()), ACL_REVISION) &&
        ::AddAccessAllowedAceEx(list, ACL_REVISION, 0, FILE_ALL_ACCESS, FAdministrators.data()) &&
        ::AddAccessAllowedAceEx(list, ACL_REVISION, 0, FILE_ALL_ACCESS, FSystem.data()) &&
        ::InitializeSecurityDescriptor(&FDescriptor, SECURITY_DESCRIPTOR_REVISION) &&
        ::SetSecurityDescriptorDacl(&FDescriptor, TRUE, list, FALSE) &&
        // Protected: none of the folder's inheritable entries join the list.
        ::SetSecurityDescriptorControl(&FDescriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    if (!made)
        FError = LastErrorNumber();
    // FAttributes points at FDescriptor, which points into FList and the two SID buffers of this
    // object, so they hold only while this object stays where it is.
    FAttributes.nLength = sizeof FAttributes;
    FAttributes.lpSecurityDescriptor = &FDescriptor;
    FAttributes.bInheritHandle = FALSE;
}

} // namespace tarvik::sys::windows
