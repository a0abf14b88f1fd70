/*
 * Holds the process-wide settings values and moves them to and from the "Public" section of the
 * settings file. LoadSettings reads each key and keeps the value in memory when it is missing or
 * malformed. SaveSettings and TakeNextOperationId change the file through UpdateIniFile callbacks,
 * and both merge the operation number with the file's so that it never goes down. ReadSettingBool
 * and IsImportRunning read the file afresh without touching memory.
 */
#include "env/Settings.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <string>

#include "env/IniFile.h"
#include "env/LocaleTime.h"
#include "env/ProgramFolder.h"
#include "sys/PathText.h"

namespace tarvik {
namespace {

// Half a day as a day fraction: 12:00.
constexpr double kNoon = 0.5;

std::optional<std::string> Read(const IniDocument& document, const char* key)
{
    return document.Value(kSettingsSection, key);
}

double ReadTime(const IniDocument& document, const char* key, double fallback)
{
    const auto text = Read(document, key);
    double time = fallback;
    // A present but unparsable text returns the fallback itself, not whatever the failed parse
    // left in `time`.
    if (text && !ParseLocaleTime(*text, time))
        return fallback;
    return time;
}

double ReadDateTime(const IniDocument& document, const char* key, double fallback)
{
    const auto text = Read(document, key);
    double dateTime = fallback;
    if (text && !ParseLocaleDateTime(*text, dateTime))
        return fallback;
    return dateTime;
}

const char* BoolText(bool value)
{
    return value ? "1" : "0";
}

} // namespace

bool AutoImport = true;
std::string ImportedDataDir = InitialImportedDataDir();
double ImportTime = kNoon;
double LastImportDate = 0.0;
int32_t LastOperationId = 0;
bool IsImporting = false;
std::string AppPath;
std::string PackKey = kDefaultPackKey;

std::string InitialImportedDataDir()
{
    // Appending an empty component makes the path end with the separator.
    return sys::Utf8(InProgramFolder({kImportedFolderName}) / "");
}

void ResetSettings()
{
    AutoImport = true;
    ImportedDataDir = InitialImportedDataDir();
    ImportTime = kNoon;
    LastImportDate = 0.0;
    LastOperationId = 0;
    IsImporting = false;
    AppPath.clear();
    PackKey = kDefaultPackKey;
}

void LoadSettings()
{
    const IniDocument document = ReadIniFile(GetSettingsFilePath());
    // Reset first, so that a missing or malformed time gives noon rather than a time loaded
    // earlier.
    ImportTime = kNoon;
    AutoImport = IniBool(Read(document, kKeyAutoImport), AutoImport);
    ImportedDataDir = IniString(Read(document, kKeyImportedDataDir), ImportedDataDir);
    ImportTime = ReadTime(document, kKeyImportTime, ImportTime);
    LastImportDate = ReadDateTime(document, kKeyLastImportDate, LastImportDate);
    LastOperationId = IniInteger(Read(document, kKeyLastOperationId), LastOperationId);
    IsImporting = IniBool(Read(document, kKeyIsImporting), IsImporting);
    // The fallback is the default key, not the key in memory.
    PackKey = IniString(Read(document, kKeyPackKey), kDefaultPackKey);
}

bool SaveSettings(const std::string& appPath)
{
    UpdateIniFile(GetSettingsFilePath(), [&](IniDocument& document) {
        // Another process may have raised the file's number since the load; taking the larger
        // keeps the save from writing a smaller number back.
        LastOperationId = std::max(LastOperationId, IniInteger(Read(document, kKeyLastOperationId), 0));
        document.SetValue(kSettingsSection, kKeyAutoImport, BoolText(AutoImport));
        document.SetValue(kSettingsSection, kKeyImportedDataDir, ImportedDataDir);
        document.SetValue(kSettingsSection, kKeyImportTime, FormatLocaleTime(ImportTime));
        document.SetValue(kSettingsSection, kKeyLastImportDate, FormatLocaleDateTime(LastImportDate));
        document.SetValue(kSettingsSection, kKeyLastOperationId, std::to_string(LastOperationId));
        // Written only when the key is absent, so a value the service has set stays as it is.
        if (!Read(document, kKeyIsImporting))
            document.SetValue(kSettingsSection, kKeyIsImporting, BoolText(IsImporting));
        if (!appPath.empty())
            document.SetValue(kSettingsSection, kKeyAppPath, appPath);
    });
    if (!appPath.empty())
        AppPath = appPath;
    // Any failure reaches the caller as an exception from UpdateIniFile, so false is never
    // returned.
    return true;
}

bool ReadSettingBool(const std::string& key, bool fallback)
{
    return IniBool(ReadIniFile(GetSettingsFilePath()).Value(kSettingsSection, key), fallback);
}

bool IsImportRunning()
{
    // The in-memory flag serves only as the fallback when the file gives no value.
    return ReadSettingBool(kKeyIsImporting, IsImporting);
}

int32_t TakeNextOperationId()
{
    // Imports on several threads stamp at once; LastOperationId is one value for all of them.
    static std::mutex lock;
    // The mutex orders the threads of this process; each one reads the file's number inside its
    // own update.
    const std::lock_guard guard(lock);
    int32_t next = 0;
    UpdateIniFile(GetSettingsFilePath(), [&](IniDocument& document) {
        const int32_t last = std::max(LastOperationId, IniInteger(Read(document, kKeyLastOperationId), 0));
        // Past the largest number (or after a number that was never valid) the count starts again at 1.
        next = last > 0 && last < std::numeric_limits<int32_t>::max() ? last + 1 : 1;
        document.SetValue(kSettingsSection, kKeyLastOperationId, std::to_string(next));
    });
    // Set only after the update returned; when UpdateIniFile throws, LastOperationId is left
    // unchanged.
    LastOperationId = next;
    return next;
}

} // namespace tarvik
