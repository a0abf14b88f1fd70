#include "env/ProgramFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <utility>

#include "sys/DurableFile.h"
#include "sys/Folders.h"
#include "sys/PathText.h"
#include "sys/SystemError.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

constexpr sys::Permissions kFolderMode = 0755;

std::mutex& ReporterMutex()
{
    static std::mutex mutex;
    return mutex;
}

ProgramFolderReporter& Reporter()
{
    static ProgramFolderReporter reporter;
    return reporter;
}

void Report(const std::string& message)
{
    ProgramFolderReporter reporter;
    {
        std::lock_guard lock(ReporterMutex());
        reporter = Reporter();
    }
    if (reporter)
        reporter(message);
    else
        std::cerr << message << std::endl;
}

bool IsDirectory(const fs::path& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

// The folder without its trailing separators (a root such as "/" or "C:\\" keeps its own).
std::string WithoutTrailingSlash(std::string path)
{
    const std::size_t root = sys::PathOf(path).root_path().u8string().size();
    while (path.size() > std::max<std::size_t>(root, 1) && sys::IsSeparator(path.back()))
        path.pop_back();
    return path;
}

// A folder's path as text, with the system's separator at its end (empty for an empty path).
std::string FolderText(const fs::path& folder)
{
    return sys::Utf8(folder / "");
}

// Creates the folder and any missing parents, none of them writable by others.
bool CreateDirectories(const fs::path& folder)
{
    fs::path partial = folder.root_path();
    for (const fs::path& name : folder.relative_path()) {
        partial /= name;
        if (!name.empty()) {
            const int error = sys::MakeFolder(partial, kFolderMode);
            if (error != 0 && error != EEXIST)
                return false;
        }
    }
    return IsDirectory(folder);
}

fs::path RunningProgramFolder()
{
    return sys::RunningProgram().parent_path();
}

// The program folder without a separator at its end: in the common application data folder, or
// without one, the running program's folder.
fs::path ProgramFolderItself()
{
    const std::string common = GetCommonAppDataFolder();
    if (common.empty())
        return RunningProgramFolder();
    return sys::PathOf(common) / kProgramFolderName;
}

// The program folder followed by a file name, the folder made (or its failure reported) first.
std::string InMadeProgramFolder(const char* fileName)
{
    return sys::Utf8(sys::PathOf(GetProgramFolder(true)) / fileName);
}

} // namespace

std::string GetShellFolderPath(int csidl)
{
    if (csidl != CSIDL_COMMON_APPDATA)
        return {};
    std::filesystem::path configured = sys::PathFromEnvironment("TARVIK_COMMON_APPDATA");
    configured.make_preferred();
    return WithoutTrailingSlash(sys::Utf8(configured.empty() ? sys::CommonAppDataFolder() : configured));
}

std::string GetCommonAppDataFolder()
{
    return GetShellFolderPath(CSIDL_COMMON_APPDATA);
}

bool CreateDirectoryForEveryone(const std::filesystem::path& path)
{
    if (const int error = sys::MakeFolder(path, kFolderMode); error != 0) {
        errno = error;
        return false;
    }
    // The process's umask may have taken read access from the others (the service among them).
    std::error_code error;
    fs::permissions(path, static_cast<fs::perms>(kFolderMode), error);
    errno = error.value();
    return !error;
}

std::filesystem::path InProgramFolder(std::initializer_list<std::string_view> names)
{
    fs::path path = ProgramFolderItself();
    for (const std::string_view name : names)
        path /= sys::PathOf(name);
    return path;
}

std::filesystem::path MakeProgramSubFolder(std::string_view name)
{
    const fs::path program = ProgramFolderItself();
    const fs::path folder = InProgramFolder({name});
    if (!IsDirectory(folder)) {
        if ((!IsDirectory(program) && !CreateDirectories(program)) ||
            (!CreateDirectoryForEveryone(folder) && errno != EEXIST))
            throw sys::ESystemError(errno, "Cannot create folder", folder);
        sys::FlushFolder(program);
    }
    return folder;
}

std::string GetAppDataSubFolder(const std::string& name, bool fallback)
{
    const std::string common = GetCommonAppDataFolder();
    if (common.empty())
        return fallback ? FolderText(RunningProgramFolder()) : std::string();
    const fs::path folder = sys::PathOf(common) / sys::PathOf(name);
    if (!IsDirectory(folder))
        CreateDirectoryForEveryone(folder);
    return FolderText(folder);
}

std::string ProgramFolderPath()
{
    return FolderText(ProgramFolderItself());
}

std::string GetProgramFolder(bool report)
{
    const std::string path = GetAppDataSubFolder(kProgramFolderName, true);
    const fs::path folder = sys::PathOf(WithoutTrailingSlash(path));
    bool exists = IsDirectory(folder);
    if (!exists && report)
        exists = CreateDirectories(folder);
    if (exists) {
        // The first import works out of the box: the initial output folder is made with the program folder.
        const fs::path imported = folder / kImportedFolderName;
        if (!IsDirectory(imported))
            CreateDirectoryForEveryone(imported);
        return path;
    }
    if (!report)
        return path;
    Report(std::string(kProgramFolderFailureLine1) + "\n" + kProgramFolderFailureLine2);
    return {};
}

std::string GetServiceExePath()
{
    return sys::Utf8(RunningProgramFolder() / sys::ProgramFile(kServiceExeName));
}

std::string GetDevicesFilePath()
{
    return InMadeProgramFolder(kDevicesFileName);
}

std::string GetSettingsFilePath()
{
    return InMadeProgramFolder(kSettingsFileName);
}

TScopedFolderReporter::TScopedFolderReporter(ProgramFolderReporter reporter)
{
    std::lock_guard lock(ReporterMutex());
    FPrevious = std::exchange(Reporter(), std::move(reporter));
}

TScopedFolderReporter::~TScopedFolderReporter()
{
    std::lock_guard lock(ReporterMutex());
    Reporter() = std::move(FPrevious);
}

} // namespace tarvik
