/*
 * Guards an import run with an exclusive file lock and a flag in the settings file. TryTake gets
 * the lock, MarkImporting then sets the flag, and destruction clears the flag before the lock
 * member is released.
 */
#include "import/ImportRunGuard.h"

#include <filesystem>
#include <system_error>

#include "env/IniFile.h"
#include "env/ProgramLocks.h"
#include "env/ProgramFolder.h"
#include "env/Settings.h"
#include "sys/Folders.h"
#include "sys/PathText.h"

namespace tarvik {

namespace {

void SetImportingFlag(bool importing)
{
    UpdateIniFile(GetSettingsFilePath(), [&](IniDocument& document) {
        document.SetValue(kSettingsSection, kKeyIsImporting, importing ? "1" : "0");
    });
}

} // namespace

std::string OutputFolderProblem()
{
    const std::string& folder = ImportedDataDir;
    std::error_code error;
    if (!std::filesystem::is_directory(sys::PathOf(folder), error))
        return "The output folder " + folder + " does not exist";
    // A nonzero answer from MayWriteIn means the folder cannot be written.
    if (sys::MayWriteIn(sys::PathOf(folder)) != 0)
        return "The output folder " + folder + " is not writable";
    return {};
}

bool IsImportRunUnderWay()
{
    return IsLockHeld(GetRunLockPath());
}

std::unique_ptr<TImportRunGuard> TImportRunGuard::TryTake()
{
    auto lock = sys::FileLock::TryTake(GetRunLockPath(), sys::FileLock::Kind::Exclusive);
    if (!lock)
        return nullptr;
    // The constructor is private, so make_unique cannot reach it.
    return std::unique_ptr<TImportRunGuard>(new TImportRunGuard(std::move(*lock)));
}

void TImportRunGuard::MarkImporting(std::function<void(const std::string& reason)> clearFailed)
{
    SetImportingFlag(true);
    // A no-op stands in for an empty callback, because a non-empty FClearFailed is what tells the
    // destructor the flag was set. If SetImportingFlag throws, FClearFailed stays empty.
    FClearFailed = clearFailed ? std::move(clearFailed) : [](const std::string&) {};
}

TImportRunGuard::~TImportRunGuard()
{
    if (!FClearFailed)
        return;
    try {
        SetImportingFlag(false);
    } catch (const std::exception& e) {
        FClearFailed(e.what());
    }
}

bool ClearStaleImportingFlag()
{
    if (!ReadSettingBool(kKeyIsImporting, false))
        return false;
    // Getting the lock shows that no run is under way, and holding it until return keeps a run
    // from starting while the flag is cleared.
    const auto runLock = TImportRunGuard::TryTake();
    if (!runLock)
        return false;
    SetImportingFlag(false);
    return true;
}

} // namespace tarvik
