#pragma once

#include <string>
#include <string_view>
#include <vector>

// Text as a list of lines: a line ends at CR, LF or CR LF; a last line without a break is a line
// too, and an empty text has none.
namespace tarvik {

std::vector<std::string> SplitLines(std::string_view text);
// The same lines as views into `text`. Every reader of a text file splits it here, so that a file
// edited on Windows (CR LF) reads as the same values as one written here (LF).
std::vector<std::string_view> LineViews(std::string_view text);
// Each line followed by CR LF.
std::string JoinLines(const std::vector<std::string>& lines);
// JoinLines(SplitLines(text)), without the list.
std::string WithCrLfLines(std::string text);

} // namespace tarvik
