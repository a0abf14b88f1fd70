#include "env/HeldRecords.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "env/AtomicFile.h"
#include "env/FileError.h"
#include "env/ProgramFolder.h"

namespace tarvik {

namespace {

// Readable by the site's other programs, like the operation files they sit beside.
constexpr mode_t kHeldFileMode = 0644;

std::string HeldFolderPath()
{
    return ProgramFolderPath() + "Held";
}

void AppendEscaped(std::string& out, const std::string& value)
{
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
}

std::string LocalNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

[[noreturn]] void Fail(const std::string& file, int error)
{
    throw EFileError(file, std::strerror(error));
}

void Sync(const std::string& folder)
{
    if (const int error = SyncFolder(folder); error != 0)
        Fail(folder, error);
}

} // namespace

std::string HeldRecordsFilePath(int32_t deviceId)
{
    return HeldFolderPath() + "/D" + std::to_string(deviceId) + ".held";
}

void AppendHeldRecords(int32_t deviceId, const std::vector<THeldRecord>& records)
{
    if (records.empty())
        return;
    const std::string when = LocalNow();
    std::string text;
    for (const THeldRecord& record : records) {
        text += when;
        text += "\tReason=";
        AppendEscaped(text, record.Reason);
        for (const auto& [name, value] : record.Fields) {
            text += '\t';
            text += name;
            text += '=';
            AppendEscaped(text, value);
        }
        text += '\n';
    }

    const std::string folder = HeldFolderPath();
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        if (!CreateDirectoryForEveryone(folder) && errno != EEXIST)
            Fail(folder, errno);
        Sync(ProgramFolderPath());
    }
    const std::string file = HeldRecordsFilePath(deviceId);
    const bool existed = ::stat(file.c_str(), &info) == 0;
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, kHeldFileMode);
    if (fd < 0)
        Fail(file, errno);
    std::size_t done = 0;
    const off_t before = ::lseek(fd, 0, SEEK_END);
    int error = before < 0 || (!existed && ::fchmod(fd, kHeldFileMode) != 0) ? errno : 0;
    while (error == 0 && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            error = n < 0 ? errno : ENOSPC;
        else
            done += static_cast<std::size_t>(n);
    }
    if (error == 0 && ::fdatasync(fd) != 0)
        error = errno;
    if (error != 0 && done > 0 && before >= 0) // no torn line for the next records to follow
        (void)::ftruncate(fd, before);
    ::close(fd);
    if (error != 0)
        Fail(file, error);
    if (!existed)
        Sync(folder);
}

} // namespace tarvik
