#include "push/PushSpoolTake.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <string>
#include <system_error>
#include <unistd.h>

#include "push/DurableFile.h"
#include "push/FileLock.h"
#include "push/PushBody.h"
#include "push/PushFiles.h"
#include "push/PushSpoolCompact.h"

namespace tarvik::push {

UntakenRecords ReadUntaken(const std::filesystem::path& folder, int32_t deviceId)
{
    const auto spool = SpoolFile(folder, deviceId);
    UntakenRecords result;
    Fd fd(::open(spool.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) {
        if (errno == ENOENT)
            return result;
        ThrowFileError("cannot open", spool);
    }
    std::string text;
    const uint64_t from = ReadNumber(TakenFile(folder, deviceId));
    {
        // A write of the receiver is whole or not there.
        const FileLock lock(fd.Get(), LOCK_SH);
        text = ReadFrom(fd.Get(), from, spool);
    }
    text.resize(text.rfind('\n') + 1); // a torn last line was never acknowledged
    result.To = from + text.size();
    for (std::string_view rest = text; !rest.empty();) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        if (line.empty())
            continue;
        PushRecord record;
        std::string error = ParseAttendanceLine(line, record);
        if (error.empty())
            result.Records.push_back(std::move(record));
        else
            result.Unreadable.push_back({std::string(line), std::move(error)});
    }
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
    SettleCompaction(folder, deviceId);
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
