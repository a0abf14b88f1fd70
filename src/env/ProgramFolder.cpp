#include "env/ProgramFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <utility>

#include "sys/DurableFile.h"
#include "sys/SystemError.h"

namespace tarvik {
namespace {

constexpr mode_t kFolderMode = 0755;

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
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder without its trailing "/" (the root keeps its "/").
std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Creates the folder and any missing parents, none of them writable by others.
bool CreateDirectories(const std::string& path)
{
    std::string partial;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        partial = path.substr(0, end);
        if (!partial.empty() && ::mkdir(partial.c_str(), kFolderMode) != 0 && errno != EEXIST)
            return false;
        start = end + 1;
    }
    return IsDirectory(path);
}

std::string RunningProgramFolder()
{
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return program.parent_path().string() + "/";
}

std::string CommonSubFolder(const std::string& common, const std::string& name)
{
    return (common == "/" ? "" : common) + "/" + name;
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
    const char* configured = std::getenv("TARVIK_COMMON_APPDATA");
    if (configured == nullptr || *configured == '\0')
        return "/var/lib";
    return WithoutTrailingSlash(configured);
}

std::string GetCommonAppDataFolder()
{
    return GetShellFolderPath(CSIDL_COMMON_APPDATA);
}

bool CreateDirectoryForEveryone(const std::string& path)
{
    if (::mkdir(path.c_str(), kFolderMode) != 0)
        return false;
    // The process's umask may have taken read access from the others (the service among them).
    return ::chmod(path.c_str(), kFolderMode) == 0;
}

std::string MakeProgramSubFolder(const std::string& name)
{
    const std::string folder = ProgramFolderPath() + name;
    if (!IsDirectory(folder)) {
        const std::string program = WithoutTrailingSlash(ProgramFolderPath());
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
        return fallback ? RunningProgramFolder() : std::string();
    const std::string folder = CommonSubFolder(common, name);
    if (!IsDirectory(folder))
        CreateDirectoryForEveryone(folder);
    return folder + "/";
}

std::string ProgramFolderPath()
{
    const std::string common = GetCommonAppDataFolder();
    if (common.empty())
        return RunningProgramFolder();
    return CommonSubFolder(common, kProgramFolderName) + "/";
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
    return RunningProgramFolder() + kServiceExeName;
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
