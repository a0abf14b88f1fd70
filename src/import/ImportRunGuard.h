#pragma once

#include <functional>
#include <memory>
#include <string>

#include "sys/FileLock.h"

// What an import run holds while it goes on, for the import window and the service alike: the
// machine's run lock (one import run at a time), checked before any terminal is contacted along
// with the output folder; for the service also the settings file's importing flag.
namespace tarvik {

// Why operation files cannot be written into the output folder (ImportedDataDir); empty when they can.
std::string OutputFolderProblem();

// Whether an import run holds the run lock now (false when the lock file cannot even be opened).
bool IsImportRunUnderWay();

// An import run's hold on the run lock, and on the importing flag once marked.
class TImportRunGuard {
public:
    // The guard, or none when another run holds the run lock. Throws sys::ESystemError when the
    // lock file cannot be made.
    static std::unique_ptr<TImportRunGuard> TryTake();

    // Sets the settings file's importing flag ("set_IsImporting") until the guard ends; throws when
    // the settings file cannot be written. `clearFailed` hears why the flag could not be cleared.
    void MarkImporting(std::function<void(const std::string& reason)> clearFailed);

    // Clears the flag when it was set, then lets the run lock go.
    ~TImportRunGuard();
    TImportRunGuard(const TImportRunGuard&) = delete;
    TImportRunGuard& operator=(const TImportRunGuard&) = delete;

private:
    explicit TImportRunGuard(sys::FileLock lock) : FLock(std::move(lock)) {}

    sys::FileLock FLock;
    std::function<void(const std::string&)> FClearFailed; // set while the flag is marked
};

// Clears an importing flag that a run left set when it ended without clearing it (no process
// holds the run lock); true when it did. Throws when the settings file cannot be read or written.
bool ClearStaleImportingFlag();

} // namespace tarvik
