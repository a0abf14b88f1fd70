/*
 * Loads the service's own keys from the settings file. A one-byte probe read first turns an
 * unreadable file into EServiceFileError, and the shared settings are then loaded into memory.
 * Each value is clamped into its range.
 */
#include "ServiceSettings.h"

#include <algorithm>
#include <optional>
#include <span>

#include "env/IniFile.h"
#include "env/ProgramFolder.h"
#include "env/Settings.h"
#include "sys/File.h"
#include "sys/SystemError.h"

namespace tarvik::daemon {

namespace {

// More at once than this would only wait for each other.
constexpr int kMostParallelImports = 64;
// A day: a delay longer than that would outlast the day's run.
constexpr int kLongestRetryDelaySecs = 86400;

void CheckReadable(const std::string& fileName)
{
    try {
        if (const std::optional<sys::File> file = sys::File::OpenIfPresent(fileName, sys::OpenMode::Read)) {
            char probe = 0;
            // One byte read at offset 0 shows the file can be read; a missing file is skipped.
            file->ReadAt(0, std::span<char>(&probe, 1));
        }
    } catch (const sys::ESystemError& error) {
        throw EServiceFileError(fileName + ": " + error.Reason());
    }
}

} // namespace

TServiceSettings LoadServiceSettings()
{
    const std::string fileName = GetSettingsFilePath();
    CheckReadable(fileName);
    LoadSettings();
    const IniDocument document = ReadIniFile(fileName);
    const auto value = [&](const char* key) { return document.Value(kSettingsSection, key); };
    TServiceSettings settings;
    // Clamped to 1..64: a value of 0 gives 1 and 100 gives 64.
    settings.parallelImports =
        std::clamp(IniInteger(value(kKeyParallelImports), settings.parallelImports), 1, kMostParallelImports);
    // Clamped to 0..86400 seconds: -5 gives 0 and 100000 gives 86400.
    settings.retryDelay = std::chrono::seconds(
        std::clamp(IniInteger(value(kKeyRetryDelaySecs), static_cast<int32_t>(settings.retryDelay.count())), 0,
                   kLongestRetryDelaySecs));
    settings.syncTerminalClock = IniBool(value(kKeySyncTerminalClock), settings.syncTerminalClock);
    return settings;
}

} // namespace tarvik::daemon
