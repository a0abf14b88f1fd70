#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tarvik {

// Looks for the switch `Switch` among the arguments (those after the program path): the first
// argument that starts with "-" or "/" followed by the switch name (letters in any case). Its
// value is what follows the name in the same argument (one ":" right after the name skipped),
// else the next argument unless that starts with "-" or "/". True when the switch is there,
// even with an empty value; `Value` is emptied first.
bool FindSwitch(std::span<const std::string> Args, std::string_view Switch, std::string& Value);

} // namespace tarvik
