#include "push/PushSpoolTake.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>

#include "push/FileLock.h"
#include "push/PushBody.h"
#include "push/PushFiles.h"
#include "push/PushSpool.h"

namespace tarvik::push {

namespace {

[[noreturn]] void Throw(const std::string& what, const std::filesystem::path& file)
{
    throw std::system_error(errno, std::generic_category(), what + " " + file.string());
}

class Fd {
public:
    explicit Fd(int fd) : FFd(fd) {}
    ~Fd()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return FFd; }

private:
    int FFd;
};

std::string ReadAll(int fd, uint64_t from, const std::filesystem::path& file)
{
    std::string text;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::pread(fd, chunk, sizeof chunk, static_cast<off_t>(from + text.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            Throw("cannot read", file);
        if (n == 0)
            return text;
        text.append(chunk, static_cast<std::size_t>(n));
    }
}

// The file's number, 0 when it is missing.
uint64_t ReadNumber(const std::filesystem::path& file)
{
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) {
        if (errno == ENOENT)
            return 0;
        Throw("cannot open", file);
    }
    const std::string text = ReadAll(fd.Get(), 0, file);
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end == text.data() || *end != '\n')
        throw std::runtime_error("damaged file " + file.string());
    return value;
}

// Replaces the file whole and durably: a temporary file flushed and renamed over it, then the folder flushed.
void WriteDurably(const std::filesystem::path& file, const std::string& text)
{
    const std::filesystem::path temporary = file.string() + ".tmp";
    {
        Fd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (fd.Get() < 0)
            Throw("cannot create", temporary);
        if (::write(fd.Get(), text.data(), text.size()) != static_cast<ssize_t>(text.size()) || ::fsync(fd.Get()) != 0)
            Throw("cannot write", temporary);
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0)
        Throw("cannot replace", file);
    SyncFolder(file.parent_path());
}

void RemoveDurably(const std::filesystem::path& file)
{
    if (::unlink(file.c_str()) != 0) {
        if (errno == ENOENT)
            return;
        Throw("cannot remove", file);
    }
    SyncFolder(file.parent_path());
}

} // namespace

UntakenRecords ReadUntaken(const std::filesystem::path& folder, int32_t deviceId)
{
    const auto spool = SpoolFile(folder, deviceId);
    UntakenRecords result;
    Fd fd(::open(spool.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) {
        if (errno == ENOENT)
            return result;
        Throw("cannot open", spool);
    }
    std::string text;
    const uint64_t from = ReadNumber(TakenFile(folder, deviceId));
    {
        // A write of the receiver is whole or not there.
        const FileLock lock(fd.Get(), LOCK_SH);
        text = ReadAll(fd.Get(), from, spool);
    }
    text.resize(text.rfind('\n') + 1); // a torn last line was never acknowledged
    AttendanceBody lines = ParseAttendanceBody(text);
    if (lines.ErrorLine != 0)
        throw std::runtime_error("damaged line in " + spool.string() + " after byte " + std::to_string(from) + ": " +
                                 std::to_string(lines.ErrorLine) + ": " + lines.Error);
    result.Records = std::move(lines.Records);
    result.To = from + text.size();
    return result;
}

void BeginTake(const std::filesystem::path& folder, int32_t deviceId, uint64_t to)
{
    WriteDurably(TakingFile(folder, deviceId), std::to_string(to) + "\n");
}

void CommitTake(const std::filesystem::path& folder, int32_t deviceId)
{
    const uint64_t to = ReadNumber(TakingFile(folder, deviceId));
    if (to > ReadNumber(TakenFile(folder, deviceId)))
        WriteDurably(TakenFile(folder, deviceId), std::to_string(to) + "\n");
    RemoveDurably(TakingFile(folder, deviceId));
}

void DropTake(const std::filesystem::path& folder, int32_t deviceId)
{
    RemoveDurably(TakingFile(folder, deviceId));
}

void SettleTake(const std::filesystem::path& folder, int32_t deviceId,
                const std::function<bool(std::filesystem::file_time_type)>& savedSince)
{
    std::error_code missing;
    const auto noted = std::filesystem::last_write_time(TakingFile(folder, deviceId), missing);
    if (missing)
        return;
    if (savedSince(noted))
        CommitTake(folder, deviceId);
    else
        DropTake(folder, deviceId);
}

} // namespace tarvik::push
