#pragma once
// The message of a file that could not be written or read, for the windows: an Arabic sentence,
// then the file and the system's reason each on a line of its own, read left to right and in order
// inside the right-to-left message (the file may wrap after each "/"), then what it means for the
// user. The system's reason is said in Arabic where its error code is known.

#include <QString>
#include <string>
#include <system_error>

namespace tarvik {

QString FileErrorText(const QString& sentence, const std::string& fileName, std::error_code error,
                      const std::string& reason, const QString& consequence);

// The system's reason for a failed file operation in Arabic; `reason` as it is for an error that
// has no Arabic wording (or no code).
QString SystemReasonText(std::error_code error, const std::string& reason);

// The message of a device list file that cannot be read: the window starts with an empty list,
// which its next change writes over the file.
QString DevicesListUnreadableText(const std::string& fileName, std::error_code error, const std::string& reason);

} // namespace tarvik
