#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "sys/FileLock.h"

// Advisory locks on files of the program folder, by which the window program and the background
// service keep out of each other's way (sys::FileLock: a lock never outlives its process).
namespace tarvik {

// Held by whoever imports from terminals (the service's runs, the import window's imports): one
// import run at a time on the machine.
inline constexpr const char* kRunLockFileName = "Import.lock";
// Held while the window program runs: it owns the device list, and the service's runs wait.
inline constexpr const char* kMainWindowLockFileName = "MainWindow.lock";

std::filesystem::path GetRunLockPath();
std::filesystem::path GetMainWindowLockPath();

// The window program's hold on the program folder. One window program per folder: two would each
// write their own device list over the other's.
struct TWindowHold {
    bool otherWindowOpen = false;       // another window program holds the folder
    std::optional<sys::FileLock> lock; // none when the lock file cannot be made: the window works on without it
};
TWindowHold HoldFolderForWindow();

// Whether someone holds the lock at `path` now (false when the file cannot even be opened).
bool IsLockHeld(const std::filesystem::path& path);

} // namespace tarvik
