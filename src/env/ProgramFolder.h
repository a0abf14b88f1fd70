#pragma once

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

// The program folder shared by every user and by the background service, and the names of the
// files in it. Folder paths given as text end with the system's separator ("/"; "\" on Windows).
namespace tarvik {

inline constexpr const char* kProgramFolderName = "{C57FE420-6939-4E16-A1BD-CAA50C9F1884}";
inline constexpr const char* kServiceExeName = "tarvik-service";
inline constexpr const char* kDevicesFileName = "Devices.dev";
inline constexpr const char* kSettingsFileName = "Tarvik.ini";
// The folder inside the program folder that receives operation files until the administrator
// chooses another.
inline constexpr const char* kImportedFolderName = "Imported";
// The folder of the receiver of pushed records in the program folder.
inline constexpr const char* kPushFolderName = "Push";

// The shell folder identifier of the common application data folder.
inline constexpr int CSIDL_COMMON_APPDATA = 0x23;

// The two lines shown when the program folder cannot be made.
inline constexpr const char* kProgramFolderFailureLine1 = "لا يمكن إنشاء مجلد البرنامج";
inline constexpr const char* kProgramFolderFailureLine2 = "الرجاء تشغيل البرنامج كمستخدم مسؤول";

// The path of a shell folder, without a trailing "/"; empty text for a folder this platform does
// not have. The common application data folder is $TARVIK_COMMON_APPDATA when that is set and not
// empty (either separator taken; the system's written), else the system's (/var/lib; %ProgramData%
// on Windows).
std::string GetShellFolderPath(int csidl);
std::string GetCommonAppDataFolder();

// Creates one directory (the parent must exist) readable by everyone and writable by its owner
// alone (0755); true when it was created, else errno says why (EEXIST when it is there).
bool CreateDirectoryForEveryone(const std::filesystem::path& path);

// The one way a path in the program folder is made: the folder joined with each of `names` in
// turn (a sub-folder's name, a file's name; no separator in any), so that every separator in it
// is the system's. Nothing is created.
std::filesystem::path InProgramFolder(std::initializer_list<std::string_view> names);

// The folder `name` inside the program folder, created when missing (with the program folder,
// when that is missing too; none of them writable by others), with its name made durable. Throws
// sys::ESystemError when it cannot be made.
std::filesystem::path MakeProgramSubFolder(std::string_view name);

// The folder `name` inside the common application data folder, created when missing, ending in
// "/". Without a common folder: the running program's folder when `fallback` is set, else empty.
std::string GetAppDataSubFolder(const std::string& name, bool fallback);

// The program folder, ending in "/", with its "Imported" folder. When it cannot be made and
// `report` is set, the failure message goes to the reporter and the result is empty text; without
// `report` the path is returned whether it exists or not.
std::string GetProgramFolder(bool report);

// The program folder's path as it would be, without creating anything.
std::string ProgramFolderPath();

// The background service program: kServiceExeName ("tarvik-service.exe" on Windows) in the folder
// of the running program, which is installed beside it.
std::string GetServiceExePath();

// The program folder followed by a file name; the bare file name when the folder cannot be made.
std::string GetDevicesFilePath();
std::string GetSettingsFilePath();

// Where GetProgramFolder's failure message goes while this lives: the window program shows it in its
// plain message box, the service's commands say it where their other failures go. Outside every one
// it goes to standard error; the one made last wins until it ends, when the one before it applies
// again.
using ProgramFolderReporter = std::function<void(const std::string& message)>;
class TScopedFolderReporter {
public:
    explicit TScopedFolderReporter(ProgramFolderReporter reporter);
    ~TScopedFolderReporter();
    TScopedFolderReporter(const TScopedFolderReporter&) = delete;
    TScopedFolderReporter& operator=(const TScopedFolderReporter&) = delete;

private:
    ProgramFolderReporter FPrevious;
};

} // namespace tarvik
