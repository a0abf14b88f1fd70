#pragma once

#include <string>

namespace tarvik {

// A new random GUID in the braced upper-case form of 38 characters
// ("{8-4-4-4-12 hexadecimal digits}"); empty text when no randomness could be had.
std::string CreateGuidText();

} // namespace tarvik
