#include "ServiceSettings.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "env/IniFile.h"
#include "env/ProgramFolder.h"
#include "env/Settings.h"

namespace tarvik::daemon {

namespace {

// More at once than this would only wait for each other.
constexpr int kMostParallelImports = 64;
// A day: a delay longer than that would outlast the day's run.
constexpr int kLongestRetryDelaySecs = 86400;

void CheckReadable(const std::string& fileName)
{
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return;
        throw EServiceFileError(fileName + ": " + std::strerror(errno));
    }
    char probe = 0;
    const bool unreadable = ::read(fd, &probe, 1) < 0;
    const int error = errno;
    ::close(fd);
    if (unreadable)
        throw EServiceFileError(fileName + ": " + std::strerror(error));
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
    settings.parallelImports =
        std::clamp(IniInteger(value(kKeyParallelImports), settings.parallelImports), 1, kMostParallelImports);
    settings.retryDelay = std::chrono::seconds(
        std::clamp(IniInteger(value(kKeyRetryDelaySecs), static_cast<int32_t>(settings.retryDelay.count())), 0,
                   kLongestRetryDelaySecs));
    settings.syncTerminalClock = IniBool(value(kKeySyncTerminalClock), settings.syncTerminalClock);
    return settings;
}

} // namespace tarvik::daemon
