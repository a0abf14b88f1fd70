#pragma once

#include <filesystem>
#include <string>

// Who may open a file, as a text that tests compare: on Unix the file's permission bits in octal
// ("0600"); on Windows its access list: "protected" first when it takes nothing from its folder,
// then each entry as "allow|deny <SID> <access mask in hex>", with " inherited" after an entry that
// came from the folder, the entries separated by "; ".
namespace tarvik::test {

std::string RightsOf(const std::filesystem::path& path);

// The rights of a file that holds secrets (sys::kSecretFile): its owner's alone on Unix; full
// control for BUILTIN\Administrators and LocalSystem alone on Windows; under Wine what Wine shows
// of that (see the Windows implementation).
std::string SecretRights();

} // namespace tarvik::test
