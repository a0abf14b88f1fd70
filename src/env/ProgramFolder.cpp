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

bool IsDirectory(const std::string& path)
{
    std::error_code error;
    return fs::is_directory(sys::PathOf(path), error);
}

// The folder without its trailing separators (a root such as "/" or "C:\\" keeps its own).
std::string WithoutTrailingSlash(std::string path)
{
    const std::size_t root = sys::PathOf(path).root_path().u8string().size();
    while (path.size() > std::max<std::size_t>(root, 1) && sys::IsSeparator(path.back()))
        path.pop_back();
    return path;
}

// Creates the folder and any missing parents, none of them writable by others.
bool CreateDirectories(const std::string& path)
{
    const fs::path folder = sys::PathOf(path);
    fs::path partial = folder.root_path();
    for (const fs::path& name : folder.relative_path()) {
        partial /= name;
        if (!name.empty()) {
            const int error = sys::MakeFolder(partial, kFolderMode);
            if (error != 0 && error != EEXIST)
                return false;
        }
    }
    return IsDirectory(path);
}

std::string RunningProgramFolder()
{
    const fs::path program = sys::RunningProgram();
    if (program.empty())
        return {};
    return sys::Utf8(program.parent_path()) + sys::kSeparator;
}

std::string CommonSubFolder(const std::string& common, const std::string& name)
{
    return (sys::IsSeparator(common.back()) ? common : common + sys::kSeparator) + name;
}

std::string InProgramFolder(const char* fileName)
{
    return GetProgramFolder(true) + fileName;
}

} // namespace

std::string GetShellFolderPath(int csidl)
{
    if (csidl != CSIDL_COMMON_APPDATA)
        return {};
    const std::filesystem::path configured = sys::PathFromEnvironment("TARVIK_COMMON_APPDATA");
    return WithoutTrailingSlash(sys::Utf8(configured.empty() ? sys::CommonAppDataFolder() : configured));
}

std::string GetCommonAppDataFolder()
{
    return GetShellFolderPath(CSIDL_COMMON_APPDATA);
}

bool CreateDirectoryForEveryone(const std::string& path)
{
    if (const int error = sys::MakeFolder(sys::PathOf(path), kFolderMode); error != 0) {
        errno = error;
        return false;
    }
    // The process's umask may have taken read access from the others (the service among them).
    std::error_code error;
    fs::permissions(sys::PathOf(path), static_cast<fs::perms>(kFolderMode), error);
    errno = error.value();
    return !error;
}

std::string MakeProgramSubFolder(const std::string& name)
{
    const std::string folder = ProgramFolderPath() + name;
    if (!IsDirectory(folder)) {
        const std::string program = WithoutTrailingSlash(ProgramFolderPath());
        if ((!IsDirectory(program) && !CreateDirectories(program)) ||
            (!CreateDirectoryForEveryone(folder) && errno != EEXIST))
            throw sys::ESystemError(errno, "Cannot create folder", sys::PathOf(folder));
        sys::FlushFolder(sys::PathOf(program));
    }
    return folder;
}

std::string GetAppDataSubFolder(const std::string& name, bool fallback)
{
    const std::string common = GetCommonAppDataFolder();
    if (common.empty())
        return fallback ? RunningProgramFolder() : std::string();
    const std::string folder = CommonSubFolder(common, name);
    if (!IsDirectory(folder))
        CreateDirectoryForEveryone(folder);
    return folder + sys::kSeparator;
}

std::string ProgramFolderPath()
{
    const std::string common = GetCommonAppDataFolder();
    if (common.empty())
        return RunningProgramFolder();
    return CommonSubFolder(common, kProgramFolderName) + sys::kSeparator;
}

std::string GetProgramFolder(bool report)
{
    const std::string path = GetAppDataSubFolder(kProgramFolderName, true);
    const std::string folder = WithoutTrailingSlash(path);
    bool exists = IsDirectory(folder);
    if (!exists && report)
        exists = CreateDirectories(folder);
    if (exists) {
        // The first import works out of the box: the initial output folder is made with the program folder.
        const std::string imported = path + kImportedFolderName;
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
    return RunningProgramFolder() + sys::Utf8(sys::ProgramFile(kServiceExeName));
}

std::string GetDevicesFilePath()
{
    return InProgramFolder(kDevicesFileName);
}

std::string GetSettingsFilePath()
{
    return InProgramFolder(kSettingsFileName);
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
