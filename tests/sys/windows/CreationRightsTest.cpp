// The access list a file that holds secrets is made with, read from the security attributes given
// to CreateFileW (Wine turns it into Unix permission bits and keeps no list to read back).
#include <gtest/gtest.h>

#include <windows.h>

#include <sddl.h>

#include <string>

#include "sys/windows/SecretRights.h"

namespace tarvik::test {
namespace {

std::string Sddl(const SECURITY_ATTRIBUTES& attributes)
{
    LPSTR text = nullptr;
    if (!::ConvertSecurityDescriptorToStringSecurityDescriptorA(attributes.lpSecurityDescriptor, SDDL_REVISION_1,
                                                                DACL_SECURITY_INFORMATION, &text, nullptr))
        return "none";
    std::string result = text;
    ::LocalFree(text);
    return result;
}

TEST(CreationRightsTest, AFileThatHoldsSecretsIsMadeForAdministratorsAndSystemAloneAndOthersTakeTheirFolders)
{
    struct Case {
        const char* what;
        sys::Permissions permissions;
        const char* sddl; // nullptr: no attributes, the folder's rights
    };
    // P: protected, inheriting nothing; FA: full control; BA: BUILTIN\Administrators; SY: LocalSystem.
    for (const Case c : {Case{"secret", sys::kSecretFile, "D:P(A;;FA;;;BA)(A;;FA;;;SY)"},
                         Case{"private", sys::kPrivateFile, nullptr}, Case{"shared", sys::kSharedFile, nullptr}}) {
        SCOPED_TRACE(c.what);
        sys::windows::CreationRights rights(c.permissions);
        EXPECT_EQ(rights.Error(), 0);
        if (c.sddl == nullptr) {
            EXPECT_EQ(rights.Attributes(), nullptr);
        } else {
            ASSERT_NE(rights.Attributes(), nullptr);
            EXPECT_EQ(Sddl(*rights.Attributes()), c.sddl);
            EXPECT_FALSE(rights.Attributes()->bInheritHandle);
        }
    }
}

} // namespace
} // namespace tarvik::test
