#pragma once

#include <string>
#include <string_view>
#include <vector>

// Text as a list of lines: a line ends at CR, LF or CR LF; a last line without a break is a line
// too, and an empty text has none.
namespace tarvik {

std::vector<std::string> SplitLines(std::string_view text);
// Each line followed by CR LF.
std::string JoinLines(const std::vector<std::string>& lines);
// JoinLines(SplitLines(text)), without the list.
std::string WithCrLfLines(std::string text);

} // namespace tarvik
