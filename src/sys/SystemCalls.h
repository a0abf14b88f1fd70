#pragma once

#include <filesystem>

#include "sys/File.h"
#include "sys/FileLock.h"

// The calls that each system implements in a folder of its own (posix/, windows/), on which the
// parts of this library that every system shares stand. Each gives 0 or an error number, the C
// library's (errno) on every system, and tells the test observer its steps (FileEventsInternal.h).
namespace tarvik::sys::os {

// Renames `from` to `to`, replacing any file of that name.
int Rename(const std::filesystem::path& from, const std::filesystem::path& to);
// Renames `from` to `to` unless a file has that name: EEXIST then.
int RenameIfNew(const std::filesystem::path& from, const std::filesystem::path& to);
int Remove(const std::filesystem::path& path);
// Sends the folder's names to the disk; EINVAL when its file system cannot flush folders at all.
int FlushFolder(const std::filesystem::path& folder);

// Locks the whole file: EWOULDBLOCK while another holder keeps it and `wait` is false.
// Opens the file as File::OpenIfPresent does, giving its handle.
int Open(const std::filesystem::path& path, OpenMode mode, Permissions permissions, intptr_t& handle);
// Closes a handle of an open File.
void Close(intptr_t handle);

int Lock(const File& file, FileLock::Kind kind, bool wait);
void Unlock(const File& file);

} // namespace tarvik::sys::os
