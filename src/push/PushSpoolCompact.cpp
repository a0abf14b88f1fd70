#include "push/PushSpoolCompact.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <string>

#include "push/DurableFile.h"
#include "push/FileLock.h"
#include "push/PushFiles.h"

namespace tarvik::push {

namespace {

// Where the last `count` lines before `end` begin.
uint64_t StartOfLastLines(const std::string& text, uint64_t end, std::size_t count)
{
    uint64_t start = end;
    for (std::size_t n = 0; n < count && start > 0; ++n) {
        const std::size_t newline = start >= 2 ? text.rfind('\n', start - 2) : std::string::npos;
        start = newline == std::string::npos ? 0 : newline + 1;
    }
    return start;
}

} // namespace

void CompactSpool(const std::filesystem::path& folder, int32_t deviceId, std::size_t keepTaken)
{
    const auto spool = SpoolFile(folder, deviceId);
    const Fd fd(::open(spool.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) {
        if (errno == ENOENT)
            return;
        ThrowFileError("cannot open", spool);
    }
    // The receiver writes whole records under this lock, and waits while the spool is replaced.
    const FileLock lock(fd.Get(), LOCK_EX);
    const uint64_t taken = ReadNumber(TakenFile(folder, deviceId));
    std::string text = ReadFrom(fd.Get(), 0, spool);
    text.resize(text.rfind('\n') + 1); // a torn last line was never acknowledged
    if (taken > text.size())
        throw std::runtime_error("the taken mark of " + spool.string() + " lies past its end");
    const uint64_t removed = StartOfLastLines(text, taken, keepTaken);
    if (removed == 0)
        return;

    const auto next = NextSpoolFile(folder, deviceId);
    const auto note = CompactingFile(folder, deviceId);
    const std::string mark = std::to_string(taken - removed) + "\n";
    WriteFlushed(next, std::string_view(text).substr(removed));
    SyncFolder(folder);
    WriteDurably(note, mark);
    if (::rename(next.c_str(), spool.c_str()) != 0)
        ThrowFileError("cannot replace", spool);
    SyncFolder(folder);
    WriteDurably(TakenFile(folder, deviceId), mark);
    RemoveDurably(note);
}

void SettleCompaction(const std::filesystem::path& folder, int32_t deviceId)
{
    const auto next = NextSpoolFile(folder, deviceId);
    const auto note = CompactingFile(folder, deviceId);
    if (!std::filesystem::exists(note)) {
        RemoveDurably(next); // a crash before the note: the spool stands as it was
        return;
    }
    if (std::filesystem::exists(next))
        RemoveDurably(next);
    else
        WriteDurably(TakenFile(folder, deviceId), std::to_string(ReadNumber(note)) + "\n");
    RemoveDurably(note);
}

} // namespace tarvik::push
