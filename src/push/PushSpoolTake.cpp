/*
 * Reads a device's untaken spool records and moves its taken mark through a durable note.
 * ReadUntaken reads from the taken mark to the last complete line under a shared lock and parses
 * each line. BeginTake notes the end offset, CommitTake moves the mark there and removes the note,
 * and DropTake only removes the note. SettleTake settles a compaction first, then commits or drops
 * a note that a crash left.
 */
#include "push/PushSpoolTake.h"

#include <string>

#include "push/PushBody.h"
#include "push/PushFiles.h"
#include "push/PushSpoolCompact.h"
#include "sys/DurableFile.h"
#include "sys/File.h"
#include "sys/FileLock.h"

namespace tarvik::push {

UntakenRecords ReadUntaken(const std::filesystem::path& folder, int32_t deviceId)
{
    const auto spool = SpoolFile(folder, deviceId);
    UntakenRecords result;
    const std::optional<sys::File> file = sys::File::OpenIfPresent(spool, sys::OpenMode::Read);
    if (!file)
        return result;
    std::string text;
    const uint64_t from = ReadMark(TakenFile(folder, deviceId));
    {
        // A write of the receiver is whole or not there.
        const auto lock = sys::FileLock::Take(*file, sys::FileLock::Kind::Shared);
        text = file->ReadFrom(from);
    }
    // With no newline at all, rfind gives npos, npos + 1 wraps to 0 and the text becomes empty.
    text.resize(text.rfind('\n') + 1); // a torn last line was never acknowledged
    // An offset in the whole file: reading from 100 with 50 complete bytes gives 150.
    result.To = from + text.size();
    for (std::string_view rest = text; !rest.empty();) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        // The text ends in '\n', so find never gives npos here.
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
    WriteMark(TakingFile(folder, deviceId), to);
}

void CommitTake(const std::filesystem::path& folder, int32_t deviceId)
{
    const uint64_t to = ReadMark(TakingFile(folder, deviceId));
    // The mark only moves forward, so committing a note that is not past the mark leaves it as it
    // is.
    if (to > ReadMark(TakenFile(folder, deviceId)))
        WriteMark(TakenFile(folder, deviceId), to);
    sys::RemoveDurably(TakingFile(folder, deviceId));
}

void DropTake(const std::filesystem::path& folder, int32_t deviceId)
{
    sys::RemoveDurably(TakingFile(folder, deviceId));
}

void SettleTake(const std::filesystem::path& folder, int32_t deviceId,
                const std::function<bool(std::filesystem::file_time_type)>& savedSince)
{
    SettleCompaction(folder, deviceId);
    // Marks that a crash left half written: only imports write them, one at a time.
    for (const auto& mark :
         {TakenFile(folder, deviceId), TakingFile(folder, deviceId), CompactingFile(folder, deviceId)})
        sys::RemoveTemporaries(mark);
    std::error_code missing;
    const auto noted = sys::LastWriteTime(TakingFile(folder, deviceId), missing);
    // No note: no take was under way.
    if (missing)
        return;
    if (savedSince(noted))
        CommitTake(folder, deviceId);
    else
        DropTake(folder, deviceId);
}

} // namespace tarvik::push
