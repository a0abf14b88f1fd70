#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tarvik {

// A file written in full before it takes its name: the bytes go to a temporary file in the
// target's folder, are flushed to disk, the temporary file is renamed, and the folder is flushed
// so that the rename survives a power cut. Until the rename any file of that name stays as it
// was; a writer destroyed without committing removes its temporary file. Every failure, the
// folder's flush included, throws EFileError naming the target.
// Flushes a folder to disk; 0, or the errno value of the failure.
using TFolderSync = int (*)(const std::string& folder);
// Puts another way of flushing folders in place (for tests of a flush that fails); gives back the
// one before. The default opens the folder and fsyncs it.
TFolderSync SetFolderSync(TFolderSync sync);
// Flushes a folder to disk the way in place; 0, or the errno value of the failure.
int SyncFolder(const std::string& folder);

class AtomicFileWriter {
public:
    AtomicFileWriter(std::string targetPath, mode_t permissions);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void Write(std::string_view bytes);
    // Reads back up to `into.size()` bytes written so far, from `offset`, before the file is put
    // in place: a writer may copy what it wrote into another. The number of bytes read.
    std::size_t ReadBack(uint64_t offset, std::span<char> into) const;
    // Puts the file in place of the target, replacing any file of that name. When the folder
    // cannot be flushed afterwards the new file stays in place, and the write still fails.
    void Commit();
    // Puts the file under `path` (in the target's folder) only if no file has that name; false
    // when the name is taken, and the writer can try another. When the folder cannot be flushed
    // afterwards the file is taken away again before the error is thrown.
    bool CommitIfNew(const std::string& path);

private:
    void Finish();
    void SyncFolderOf(const std::string& path);
    [[noreturn]] void Fail(const std::string& fileName, int error);

    std::string FTarget;
    std::string FTempPath;
    int FFd = -1;
    static constexpr uint64_t kWritebackStep = uint64_t{8} << 20;
    uint64_t FWritten = 0;       // bytes written so far
    uint64_t FWritebackFrom = 0; // where the part not yet sent on to the disk begins
    bool FFinished = false;
};

} // namespace tarvik
