#pragma once

#include <string>
#include <string_view>

namespace tarvik {

// The version stamped into a program file, as four decimal numbers joined by "."
// (for example "1.0.0.0"); the empty text for a file without a readable stamp. The running
// program's own file is sys::RunningProgram().
std::string FileVersionText(const std::string& fileName);

// The stamp's text as a version: one to four decimal numbers of at most 65535, joined by ".",
// written as four numbers without leading zeros (missing ones are 0); empty when malformed.
std::string VersionTextFromStamp(std::string_view stamp);

} // namespace tarvik
