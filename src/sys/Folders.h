#pragma once

#include <filesystem>
#include <string_view>

#include "sys/File.h"

// Folders: making one, and the folders that each system keeps in a place of its own.
namespace tarvik::sys {

// Makes one folder, whose parent must exist, with `permissions` less the process's umask (on
// Windows the folder takes its parent's rights). 0 or an error number (errno): EEXIST when a
// folder or file of that name is there.
int MakeFolder(const std::filesystem::path& folder, Permissions permissions);

// 0 when this process may make files in the folder, else an error number (EACCES). On Windows,
// whose folder rights are access lists, by making a file there that goes when it is closed.
int MayWriteIn(const std::filesystem::path& folder);

// The folder for application data that every user and the services share: /var/lib here,
// %ProgramData% (the known folder FOLDERID_ProgramData) on Windows; empty when the system cannot
// say.
std::filesystem::path CommonAppDataFolder();

// The file of the program `name` as the system names programs: "name.exe" on Windows.
std::filesystem::path ProgramFile(std::string_view name);

// The running program's file; empty when the system cannot say.
std::filesystem::path RunningProgram();

// The path an environment variable holds, whatever its script (on Windows read wide, not through
// the ANSI code page); empty when the variable is unset or empty.
std::filesystem::path PathFromEnvironment(const char* name);

} // namespace tarvik::sys
