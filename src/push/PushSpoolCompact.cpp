#include "push/PushSpoolCompact.h"

#include <stdexcept>
#include <string>

#include "push/PushFiles.h"
#include "sys/DurableFile.h"
#include "sys/FileLock.h"
#include "sys/PathText.h"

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
    const std::optional<sys::File> file = sys::File::OpenIfPresent(spool, sys::OpenMode::Read);
    if (!file)
        return;
    // The receiver writes whole records under this lock, and waits while the spool is replaced.
    const auto lock = sys::FileLock::Take(*file, sys::FileLock::Kind::Exclusive);
    const uint64_t taken = ReadMark(TakenFile(folder, deviceId));
    std::string text = file->ReadFrom(0);
    text.resize(text.rfind('\n') + 1); // a torn last line was never acknowledged
    if (taken > text.size())
        throw std::runtime_error("the taken mark of " + sys::Utf8(spool) + " lies past its end");
    const uint64_t removed = StartOfLastLines(text, taken, keepTaken);
    if (removed == 0)
        return;

    const auto next = NextSpoolFile(folder, deviceId);
    const auto note = CompactingFile(folder, deviceId);
    try {
        sys::WriteDurably(next, std::string_view(text).substr(removed));
        // The receiver writes on in the new spool, whoever compacts it.
        sys::GiveOwnerOf(spool, next);
        WriteMark(note, taken - removed);
        sys::RenameDurably(next, spool);
        WriteMark(TakenFile(folder, deviceId), taken - removed);
        sys::RemoveDurably(note);
    } catch (const std::exception&) {
        // A system may refuse to replace a spool that the receiver holds open (Windows without
        // POSIX renames): the spool stays as it was, and nothing of this attempt is left behind.
        try {
            SettleCompaction(folder, deviceId);
        } catch (const std::exception&) {
            // The next import settles it.
        }
        throw;
    }
}

void SettleCompaction(const std::filesystem::path& folder, int32_t deviceId)
{
    const auto next = NextSpoolFile(folder, deviceId);
    const auto note = CompactingFile(folder, deviceId);
    sys::RemoveTemporaries(next); // a crash while the new spool was written
    if (!std::filesystem::exists(note)) {
        sys::RemoveDurably(next); // a crash before the note: the spool stands as it was
        return;
    }
    if (std::filesystem::exists(next)) {
        // The note goes first: a new file without a note is undone again, but a note alone would
        // move the taken mark of a spool that was never replaced.
        sys::RemoveDurably(note);
        sys::RemoveDurably(next);
        return;
    }
    WriteMark(TakenFile(folder, deviceId), ReadMark(note));
    sys::RemoveDurably(note);
}

} // namespace tarvik::push
