#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tarvik {

// The switches of the command-line export, in the order they are looked up.
inline constexpr std::string_view kExportSwitchNames[] = {"IP", "Port", "File", "CType", "PW", "ZKType"};

// Looks for the switch `Switch` among the arguments (those after the program path): the first
// argument that starts with "-" or "/" followed by the switch name (letters in any case). Its
// value is what follows the name in the same argument (one ":" right after the name skipped),
// else the next argument unless that is a switch. True when the switch is there, even with an
// empty value; `Value` is emptied first.
//
// Every absolute path begins with "/" here, so an argument beginning with "/" is a switch only
// when the rest is one of the export's switch names, alone or followed by ":" and a value
// ("/Port:4370", "/Port"); any other ("/srv/att/gate1.json", "/Port4370.json") is a value.
bool FindSwitch(std::span<const std::string> Args, std::string_view Switch, std::string& Value);

} // namespace tarvik
