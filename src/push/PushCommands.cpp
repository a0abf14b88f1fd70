#include "push/PushCommands.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <system_error>
#include <unistd.h>

#include "push/FileLock.h"
#include "push/PushFiles.h"
#include "push/PushSpool.h"

namespace tarvik::push {

namespace {

[[noreturn]] void Throw(const std::string& what, const std::filesystem::path& file)
{
    throw std::system_error(errno, std::generic_category(), what + " " + file.string());
}

// An open file, locked against the other programs that queue or take commands.
class LockedFile {
public:
    LockedFile(const std::filesystem::path& file, int flags)
        : FFile(file), FFd(::open(file.c_str(), flags | O_CLOEXEC, 0600))
    {
        if (FFd < 0)
            return;
        try {
            FLock.emplace(FFd, LOCK_EX);
        } catch (...) {
            ::close(FFd);
            throw;
        }
    }
    ~LockedFile()
    {
        FLock.reset();
        if (FFd >= 0)
            ::close(FFd);
    }
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    int Fd() const { return FFd; }
    void Sync() const
    {
        if (::fsync(FFd) != 0)
            Throw("cannot flush", FFile);
    }

private:
    std::filesystem::path FFile;
    int FFd;
    std::optional<FileLock> FLock;
};

} // namespace

std::string BackfillCommand(const std::string& from, const std::string& to)
{
    return "DATA QUERY ATTLOG StartTime=" + from + "\tEndTime=" + to;
}

void QueueCommand(const std::filesystem::path& folder, int32_t deviceId, const std::string& command)
{
    const auto file = CommandsFile(folder, deviceId);
    const bool existed = std::filesystem::exists(file);
    LockedFile queue(file, O_WRONLY | O_APPEND | O_CREAT);
    if (queue.Fd() < 0)
        Throw("cannot open", file);
    const std::string line = command + "\n";
    if (::write(queue.Fd(), line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        Throw("cannot write", file);
    queue.Sync();
    if (!existed)
        SyncFolder(folder);
}

std::vector<std::string> TakeCommands(const std::filesystem::path& folder, int32_t deviceId)
{
    const auto file = CommandsFile(folder, deviceId);
    LockedFile queue(file, O_RDWR);
    if (queue.Fd() < 0) {
        if (errno == ENOENT)
            return {};
        Throw("cannot open", file);
    }
    std::string text;
    char chunk[4096];
    for (ssize_t n; (n = ::read(queue.Fd(), chunk, sizeof chunk)) != 0;) {
        if (n < 0)
            Throw("cannot read", file);
        text.append(chunk, static_cast<std::size_t>(n));
    }
    if (text.empty())
        return {};
    if (::ftruncate(queue.Fd(), 0) != 0)
        Throw("cannot empty", file);
    queue.Sync();
    std::vector<std::string> commands;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        if (!line.empty())
            commands.push_back(line);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return commands;
}

} // namespace tarvik::push
