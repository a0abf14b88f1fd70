#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "sys/File.h"

// Files that survive a crash or a power cut whole. Every write the program keeps goes through
// here: a file's bytes are on the disk only once they are flushed, and a name made, changed or
// removed only once its folder is flushed, so each function below flushes in the order that
// leaves either the old or the new state after a power cut at any moment.
//
// Folders that cannot be flushed: some file systems refuse a folder flush as unsupported (EINVAL
// on Linux, from file systems that keep their names durable by other means or not at all). That
// refusal is final, not a fault of this write: failing would make the program unusable on such a
// disk and make no write safer, so it counts as flushed. Any other failure of a folder flush (an
// input/output error, a full disk) means the name may not survive, and the write fails.
namespace tarvik::sys {

// A file written in full before it takes its name: its bytes go to a new temporary file in the
// target's folder (File::CreateBeside), are flushed, the temporary file is renamed and the folder
// flushed. Until then any file of the target's name stays as it was; a writer destroyed without
// committing removes its temporary file. Every failure throws ESystemError naming the target.
class DurableWriter {
public:
    DurableWriter(std::filesystem::path target, Permissions permissions);
    ~DurableWriter();
    DurableWriter(const DurableWriter&) = delete;
    DurableWriter& operator=(const DurableWriter&) = delete;

    void Write(std::string_view bytes);
    // Reads back up to `into.size()` bytes written so far, from `offset`: a writer may copy what
    // it wrote into another. The number of bytes read.
    std::size_t ReadBack(uint64_t offset, std::span<char> into) const;
    // Puts the file in place of the target, replacing any file of that name. When the folder
    // cannot be flushed afterwards the new file stays in place, and the write still fails.
    void Commit();
    // Puts the file under `path` (in the target's folder) only if no file has that name; false
    // when the name is taken, and the writer can try another. When the folder cannot be flushed
    // afterwards the file is taken away again before the error is thrown.
    bool CommitIfNew(const std::filesystem::path& path);

private:
    void FlushFile();
    [[noreturn]] void Fail(const std::filesystem::path& path, int error) const;
    [[noreturn]] void FailFolderFlush(const std::filesystem::path& path, int error) const;

    std::filesystem::path FTarget;
    std::filesystem::path FTemporary;
    File FFile;
    static constexpr uint64_t kFlushStep = uint64_t{8} << 20;
    uint64_t FWritten = 0;   // bytes written so far
    uint64_t FFlushFrom = 0; // where the part not yet sent on to the disk begins
    bool FCommitted = false;
};

// Replaces the file whole (DurableWriter).
void WriteDurably(const std::filesystem::path& path, std::string_view bytes, Permissions permissions = kPrivateFile);

// Opens the file for reading and writing, making it when missing; a file it made has its name
// flushed before it returns, so that what is written and flushed later is found after a power cut.
File OpenDurably(const std::filesystem::path& path, Permissions permissions = kPrivateFile);

// Appends to the file and flushes it.
void AppendDurably(File& file, std::string_view bytes);

// Renames `from` to `to` (in the same folder), replacing any file of that name, and flushes the folder.
void RenameDurably(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes the file, if it is there, and flushes its folder.
void RemoveDurably(const std::filesystem::path& path);

// Removes the temporary files that writers of `target` left when a crash stopped them (the names
// of File::CreateBeside). Only while no writer of `target` runs.
void RemoveTemporaries(const std::filesystem::path& target);

// Flushes a folder, so that a file made, renamed or removed in it stays so after a power cut.
void FlushFolder(const std::filesystem::path& folder);

} // namespace tarvik::sys
