#pragma once

#include <memory>
#include <string>

// Advisory locks on files of the program folder, by which the window program and the background
// service keep out of each other's way. The system releases a lock when its process ends, however
// it ends, so a lock never outlives a crash.
namespace tarvik {

// Held by whoever imports from terminals (the service's runs, the import window's imports): one
// import run at a time on the machine.
inline constexpr const char* kRunLockFileName = "Import.lock";
// Held, shared, while the window program's main window is open: it then owns the device list.
inline constexpr const char* kMainWindowLockFileName = "MainWindow.lock";

std::string GetRunLockPath();
std::string GetMainWindowLockPath();

class TFileLock {
public:
    enum class Kind { Exclusive, Shared };

    // The lock, or none when another holder keeps it. Throws EFileError when the lock file cannot
    // be opened or made.
    static std::unique_ptr<TFileLock> TryTake(const std::string& path, Kind kind);
    // Waits for the lock as long as another holder keeps it.
    static std::unique_ptr<TFileLock> Take(const std::string& path, Kind kind);

    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

private:
    explicit TFileLock(int fd) : FFd(fd) {}
    static std::unique_ptr<TFileLock> Lock(const std::string& path, Kind kind, bool wait);

    int FFd;
};

// The main window's hold on the device list (shared, so that several users' windows may be
// open); none when the lock file cannot be made, and the window works on without it.
std::unique_ptr<TFileLock> HoldDevicesListForWindow();

// Whether someone holds the lock at `path` now (false when the file cannot even be opened).
bool IsLockHeld(const std::string& path);

} // namespace tarvik
