#pragma once

#include <optional>
#include <string>

#include "sys/FileLock.h"

// Advisory locks on files of the program folder, by which the window program and the background
// service keep out of each other's way (sys::FileLock: a lock never outlives its process).
namespace tarvik {

// Held by whoever imports from terminals (the service's runs, the import window's imports): one
// import run at a time on the machine.
inline constexpr const char* kRunLockFileName = "Import.lock";
// Held, shared, while the window program's main window is open: it then owns the device list.
inline constexpr const char* kMainWindowLockFileName = "MainWindow.lock";

std::string GetRunLockPath();
std::string GetMainWindowLockPath();

// The main window's hold on the device list (shared, so that several users' windows may be
// open); none when the lock file cannot be made, and the window works on without it.
std::optional<sys::FileLock> HoldDevicesListForWindow();

// Whether someone holds the lock at `path` now (false when the file cannot even be opened).
bool IsLockHeld(const std::string& path);

} // namespace tarvik
