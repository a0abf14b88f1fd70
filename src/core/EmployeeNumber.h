#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

// The employee number that an operation keeps for a terminal's PIN (the text that names a person
// on the terminal): ASCII digits only, leading zeros dropped ("007" and "7" are one employee), at
// most 2147483647. Nothing for anything else: letters, signs, blanks, other scripts' digits, an
// empty text, a number that does not fit.
std::optional<int32_t> EmployeeNumberOf(std::string_view pin);

// The PIN as the one employee it names: the employee number's decimal text where the PIN is one,
// otherwise the PIN as it stands. Two records of one person at one moment compare equal by it.
std::string NormalisedPin(std::string_view pin);

} // namespace tarvik
