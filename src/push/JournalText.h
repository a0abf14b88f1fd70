#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvik::push {

// A value from outside (a serial number, an address, a path, a query, a header, a line of a
// body) as it may stand in a journal line: it cannot end the line, start a forged one, or hide
// what it holds. Control characters, line and paragraph separators, the backslash and bytes
// that are not UTF-8 become visible escapes ("\n", "\x1b", "\u2028", "\\"); a value longer than
// `most` characters is cut there and ends with "…".
std::string JournalText(std::string_view value, std::size_t most = 120);

} // namespace tarvik::push
