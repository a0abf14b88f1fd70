#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace tarvik::sys {

// A file that could not be opened, read, written, locked, flushed or put in place: the system's
// error code, the file, and a sentence that says what failed ("Cannot create file "<path>".
// <reason>"). Path() and Reason() let a window say the same in the user's language.
class ESystemError : public std::system_error {
public:
    // `reason` defaults to the system's own text for `error`.
    ESystemError(std::error_code error, std::string action, const std::filesystem::path& path, std::string reason = {});
    // An error number of the C library (errno).
    ESystemError(int error, std::string action, const std::filesystem::path& path, std::string reason = {});

    const char* what() const noexcept override { return FMessage.c_str(); }
    const std::string& Path() const { return FPath; }
    const std::string& Reason() const { return FReason; }

private:
    std::string FPath;
    std::string FReason;
    std::string FMessage;
};

} // namespace tarvik::sys
