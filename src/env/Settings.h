#pragma once

#include <cstdint>
#include <string>

// The settings in memory, one value each for the whole process, read and changed directly by
// their users; and the settings file "Tarvik.ini" (section "Public") that they are loaded from
// and saved to, shared with the background service.
namespace tarvik {

inline constexpr const char* kSettingsSection = "Public";
inline constexpr const char* kKeyAutoImport = "setAutoImport";
inline constexpr const char* kKeyImportedDataDir = "setImportedDataDir";
inline constexpr const char* kKeyImportTime = "_ImportTime";
inline constexpr const char* kKeyLastImportDate = "_LastImportDate";
inline constexpr const char* kKeyLastOperationId = "setLastEmportId";
inline constexpr const char* kKeyIsImporting = "set_IsImporting";
inline constexpr const char* kKeyAppPath = "set_appPath";
inline constexpr const char* kKeyPackKey = "PackKey";
// The cipher key of the packed data files when the settings name none.
inline constexpr const char* kDefaultPackKey = "Zepdul";

// The background service imports every day at ImportTime. Initially true.
extern bool AutoImport;
// The folder that receives operation files. Initially the "Imported" folder of the program folder.
extern std::string ImportedDataDir;
// The time of day of the automatic import (a day fraction). Initially noon, 0.5.
extern double ImportTime;
// The date of the last import (a day count); carried unchanged. Initially 0.0.
extern double LastImportDate;
// The last operation number handed out. Initially 0.
extern int32_t LastOperationId;
// An import is under way, as of the last load. Initially false.
extern bool IsImporting;
// A program path, written only when SaveSettings is given one. Initially empty.
extern std::string AppPath;
// The cipher key of the packed data files. Initially "Zepdul"; loaded, never saved.
extern std::string PackKey;

// The initial folder for imported data: the program folder's "Imported" folder, ending in the system's
// separator.
std::string InitialImportedDataDir();
// Puts every value in memory back to its initial value.
void ResetSettings();

// Fills the values in memory from the settings file; each missing or malformed value keeps the
// value in memory, except ImportTime, which is then noon, and PackKey, which is then "Zepdul".
void LoadSettings();

// Writes the values in memory to the settings file in one atomic replacement, leaving other keys,
// sections and comments as they are. Never lowers the file's last operation number (the value in
// memory is raised to it), writes the importing flag only when the file has none (the service
// owns it), never writes PackKey, and writes appPath under "set_appPath" (and into AppPath) only
// when it is not empty. Returns true; throws EIniFileException ("Unable to write to <file>").
bool SaveSettings(const std::string& appPath);

// The Boolean `key` as the file holds it now; the values in memory are not touched.
bool ReadSettingBool(const std::string& key, bool fallback);
// Whether the settings file says an import is under way.
bool IsImportRunning();

// Hands out the next operation number: one more than the larger of LastOperationId and the
// file's number (1 after 2,147,483,647), written to the file at once (and kept in
// LastOperationId), so that no number is given twice, even by two processes or two threads.
// Throws EIniFileException when the file cannot be written.
int32_t TakeNextOperationId();

} // namespace tarvik
