/*
 * Builds the whole message once, at construction, so that what() only hands back stored text.
 */
#include "sys/SystemError.h"

#include <utility>

#include "sys/PathText.h"

namespace tarvik::sys {

// Example: action "Cannot read file" with path /a/b and no reason gives Cannot read file "/a/b".
// followed by the system's text for the code.
ESystemError::ESystemError(std::error_code error, std::string action, const std::filesystem::path& path,
                           std::string reason)
    : std::system_error(error), FPath(Utf8(path)), FReason(reason.empty() ? error.message() : std::move(reason)),
      FMessage(std::move(action) + " \"" + FPath + "\". " + FReason)
{
}

// An errno value, read in the generic category.
ESystemError::ESystemError(int error, std::string action, const std::filesystem::path& path, std::string reason)
    : ESystemError(std::error_code(error, std::generic_category()), std::move(action), path, std::move(reason))
{
}

} // namespace tarvik::sys
