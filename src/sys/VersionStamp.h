#pragma once

#include <filesystem>
#include <string>

namespace tarvik::sys {

// The version text that the build stamped into a program file: the text of its "tarvik_version"
// section (ELF), or its version resource's file version as "a.b.c.d" (Windows); the empty text
// for a file without a readable stamp.
std::string ReadVersionStamp(const std::filesystem::path& program);

} // namespace tarvik::sys
