#include "sys/SystemError.h"

#include <utility>

namespace tarvik::sys {

namespace {

// The path as UTF-8, as the program's texts are (a narrow string() would go through Windows' ANSI
// code page).
std::string Utf8(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace

ESystemError::ESystemError(std::error_code error, std::string action, const std::filesystem::path& path,
                           std::string reason)
    : std::system_error(error), FPath(Utf8(path)), FReason(reason.empty() ? error.message() : std::move(reason)),
      FMessage(std::move(action) + " \"" + FPath + "\". " + FReason)
{
}

ESystemError::ESystemError(int error, std::string action, const std::filesystem::path& path, std::string reason)
    : ESystemError(std::error_code(error, std::generic_category()), std::move(action), path, std::move(reason))
{
}

} // namespace tarvik::sys
