#pragma once

#include <filesystem>
#include <optional>
#include <string>

// The calls behind TempFiles.h that each system makes its own way (posix/, windows/).
namespace tarvik::test {

// A new folder of a name no other has, under the system's temporary folder.
std::filesystem::path MakeTempFolder();

// Sets the environment variable `name`, or removes it given nothing.
void SetEnvironment(const std::string& name, const std::optional<std::string>& value);

// Makes the C runtime read the time zone anew from TZ, or from the system without it.
void ReadTimeZone();

} // namespace tarvik::test
