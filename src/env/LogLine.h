#pragma once

#include <ctime>
#include <string>
#include <string_view>

// The pieces of the program's own text logs in the program folder (held records, the run
// history): one entry a line, its fields TAB-separated.
namespace tarvik {

// `seconds` since 1970 as the computer's local "YYYY-MM-DD HH:MM:SS".
std::string LocalTimeStamp(std::time_t seconds);

// Appends `value` with control characters and backslashes written as "\xNN" and "\\", so that a
// field holds no TAB and a line stays one line.
void AppendLineEscaped(std::string& out, std::string_view value);
// The value that AppendLineEscaped wrote; an escape it does not know stays as it is.
std::string UnescapeLine(std::string_view text);

} // namespace tarvik
