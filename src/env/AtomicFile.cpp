#include "env/AtomicFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include "env/FileError.h"

namespace tarvik {
namespace {

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

int SyncFolderToDisk(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = ::fsync(fd) == 0 ? 0 : errno;
    // A file system that cannot flush folders at all keeps its renames by other means.
    if (error == EINVAL)
        error = 0;
    ::close(fd);
    return error;
}

std::atomic<TFolderSync> folderSync{SyncFolderToDisk};

} // namespace

TFolderSync SetFolderSync(TFolderSync sync)
{
    return folderSync.exchange(sync ? sync : SyncFolderToDisk);
}

int SyncFolder(const std::string& folder)
{
    return folderSync.load()(folder);
}

AtomicFileWriter::AtomicFileWriter(std::string targetPath, mode_t permissions) : FTarget(std::move(targetPath))
{
    const auto slash = FTarget.rfind('/');
    const std::string name = slash == std::string::npos ? FTarget : FTarget.substr(slash + 1);
    std::string pattern = FTarget.substr(0, slash == std::string::npos ? 0 : slash + 1) + "." + name + ".XXXXXX";
    FFd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (FFd < 0)
        Fail(FTarget, errno);
    FTempPath = std::move(pattern);
    if (::fchmod(FFd, permissions) != 0)
        Fail(FTarget, errno);
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (FFd >= 0)
        ::close(FFd);
    if (!FFinished && !FTempPath.empty())
        ::unlink(FTempPath.c_str());
}

void AtomicFileWriter::Write(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(FFd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            Fail(FTarget, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
        FWritten += static_cast<uint64_t>(written);
    }
    // A large file starts on its way to the disk while it is written, so that the flush at the
    // end waits for its last part only. Only a start: the flush reports what fails.
    if (FWritten - FWritebackFrom >= kWritebackStep) {
        ::sync_file_range(FFd, static_cast<off_t>(FWritebackFrom), static_cast<off_t>(FWritten - FWritebackFrom),
                          SYNC_FILE_RANGE_WRITE);
        FWritebackFrom = FWritten;
    }
}

std::size_t AtomicFileWriter::ReadBack(uint64_t offset, std::span<char> into) const
{
    for (;;) {
        const ssize_t read = ::pread(FFd, into.data(), into.size(), static_cast<off_t>(offset));
        if (read >= 0)
            return static_cast<std::size_t>(read);
        if (errno != EINTR)
            throw EFileError(FTarget, std::strerror(errno));
    }
}

void AtomicFileWriter::Finish()
{
    if (FFd < 0)
        return;
    const int fd = std::exchange(FFd, -1);
    const bool synced = ::fsync(fd) == 0;
    const int syncError = errno;
    if (::close(fd) != 0 || !synced)
        Fail(FTarget, synced ? errno : syncError);
}

void AtomicFileWriter::Commit()
{
    Finish();
    if (::rename(FTempPath.c_str(), FTarget.c_str()) != 0)
        Fail(FTarget, errno);
    FFinished = true;
    SyncFolderOf(FTarget);
}

bool AtomicFileWriter::CommitIfNew(const std::string& path)
{
    Finish();
    if (::renameat2(AT_FDCWD, FTempPath.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST)
            return false;
        // File systems without the no-replace rename: a hard link fails the same way on a taken name.
        if (errno != EINVAL && errno != ENOSYS)
            Fail(path, errno);
        if (::link(FTempPath.c_str(), path.c_str()) != 0) {
            if (errno == EEXIST)
                return false;
            Fail(path, errno);
        }
        ::unlink(FTempPath.c_str());
    }
    FFinished = true;
    try {
        SyncFolderOf(path);
    } catch (...) {
        // Nothing had this name before: a file that might not survive is better gone.
        ::unlink(path.c_str());
        throw;
    }
    return true;
}

void AtomicFileWriter::SyncFolderOf(const std::string& path)
{
    if (const int error = folderSync.load()(FolderOf(path)); error != 0)
        throw EFileError(path, std::string("Its folder could not be flushed to disk: ") + std::strerror(error));
}

void AtomicFileWriter::Fail(const std::string& fileName, int error)
{
    throw EFileError(fileName, std::strerror(error));
}

} // namespace tarvik
