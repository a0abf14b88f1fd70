#pragma once

#include <stdexcept>
#include <string>

namespace tarvik {

// A file that could not be created, written or put in place: names the file and the system's reason.
class EFileError : public std::runtime_error {
public:
    EFileError(const std::string& fileName, const std::string& reason)
        : std::runtime_error("Cannot create file \"" + fileName + "\". " + reason), FFileName(fileName), FReason(reason)
    {
    }

    const std::string& FileName() const { return FFileName; }
    const std::string& Reason() const { return FReason; }

private:
    std::string FFileName;
    std::string FReason;
};

} // namespace tarvik
