#pragma once
// The message of a file that could not be written, for the windows: an Arabic sentence, then the
// file and the system's reason each on a line of its own, read left to right and in order inside
// the right-to-left message (the file may wrap after each "/"), then what it means for the user.

#include <QString>
#include <string>

namespace tarvik {

QString FileErrorText(const QString& sentence, const std::string& fileName, const std::string& reason,
                      const QString& consequence);

} // namespace tarvik
