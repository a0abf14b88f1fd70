#include "sys/DurableFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "sys/FileEventsInternal.h"
#include "sys/SystemError.h"

namespace tarvik::sys {

namespace {

constexpr const char* kCannotCreate = "Cannot create file";

int ErrorOf(bool succeeded)
{
    return succeeded ? 0 : errno;
}

std::filesystem::path FolderOf(const std::filesystem::path& path)
{
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// 0, or the error number of a flush that failed (see the policy in DurableFile.h).
int FlushFolderOf(const std::filesystem::path& folder)
{
    const int error = Observed(
        [&] {
            return FileEvent{FileEvent::Kind::FlushFolder, folder};
        },
        [&] {
            const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0)
                return errno;
            const int flushed = ErrorOf(::fsync(fd) == 0);
            ::close(fd);
            return flushed;
        });
    return error == EINVAL ? 0 : error; // this file system cannot flush folders at all
}

int Rename(const std::filesystem::path& from, const std::filesystem::path& to)
{
    return Observed(
        [&] {
            return FileEvent{FileEvent::Kind::Rename, from, &to};
        },
        [&] { return ErrorOf(::rename(from.c_str(), to.c_str()) == 0); });
}

int Remove(const std::filesystem::path& path)
{
    return Observed(
        [&] {
            return FileEvent{FileEvent::Kind::Remove, path};
        },
        [&] { return ErrorOf(::unlink(path.c_str()) == 0); });
}

// Renames `from` to `to` unless a file has that name: 0, EEXIST, or another error number.
int RenameIfNew(const std::filesystem::path& from, const std::filesystem::path& to)
{
    const int error = Observed(
        [&] {
            return FileEvent{FileEvent::Kind::Rename, from, &to};
        },
        [&] { return ErrorOf(::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0); });
    // File systems without the no-replace rename: a hard link fails the same way on a taken name.
    if (error != EINVAL && error != ENOSYS)
        return error;
    if (const int linked = Observed(
            [&] {
                return FileEvent{FileEvent::Kind::Link, from, &to};
            },
            [&] { return ErrorOf(::link(from.c_str(), to.c_str()) == 0); }))
        return linked;
    Remove(from);
    return 0;
}

} // namespace

DurableWriter::DurableWriter(std::filesystem::path target, Permissions permissions)
    : FTarget(std::move(target)), FFile(File::CreateBeside(FTarget, permissions))
{
    FTemporary = FFile.Path();
}

DurableWriter::~DurableWriter()
{
    if (!FCommitted) {
        FFile = File();
        ::unlink(FTemporary.c_str());
    }
}

void DurableWriter::Write(std::string_view bytes)
{
    try {
        FFile.WriteAt(FWritten, bytes);
    } catch (const ESystemError& error) {
        throw ESystemError(error.code(), kCannotCreate, FTarget);
    }
    FWritten += bytes.size();
    if (FWritten - FFlushFrom >= kFlushStep) {
        FFile.StartFlush(FFlushFrom, FWritten - FFlushFrom);
        FFlushFrom = FWritten;
    }
}

std::size_t DurableWriter::ReadBack(uint64_t offset, std::span<char> into) const
{
    try {
        return FFile.ReadAt(offset, into);
    } catch (const ESystemError& error) {
        throw ESystemError(error.code(), kCannotCreate, FTarget);
    }
}

void DurableWriter::FlushFile()
{
    try {
        FFile.Flush();
    } catch (const ESystemError& error) {
        throw ESystemError(error.code(), kCannotCreate, FTarget);
    }
    FFile = File(); // closed before the rename, as some file systems want
}

void DurableWriter::Commit()
{
    FlushFile();
    if (const int error = Rename(FTemporary, FTarget))
        Fail(FTarget, error);
    FCommitted = true;
    if (const int error = FlushFolderOf(FolderOf(FTarget)))
        FailFolderFlush(FTarget, error);
}

bool DurableWriter::CommitIfNew(const std::filesystem::path& path)
{
    if (FFile.IsOpen())
        FlushFile();
    const int error = RenameIfNew(FTemporary, path);
    if (error == EEXIST)
        return false;
    if (error != 0)
        Fail(path, error);
    FCommitted = true;
    if (const int flushError = FlushFolderOf(FolderOf(path))) {
        // Nothing had this name before: a file that might not survive is better gone.
        Remove(path);
        FailFolderFlush(path, flushError);
    }
    return true;
}

void DurableWriter::Fail(const std::filesystem::path& path, int error) const
{
    throw ESystemError(error, kCannotCreate, path);
}

void DurableWriter::FailFolderFlush(const std::filesystem::path& path, int error) const
{
    throw ESystemError(error, kCannotCreate, path,
                       "Its folder could not be flushed to disk: " + std::generic_category().message(error));
}

void RenameDurably(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (const int error = Rename(from, to))
        throw ESystemError(error, "Cannot replace file", to);
    FlushFolder(FolderOf(to));
}

void RemoveDurably(const std::filesystem::path& path)
{
    if (const int error = Remove(path)) {
        if (error == ENOENT)
            return;
        throw ESystemError(error, "Cannot remove file", path);
    }
    FlushFolder(FolderOf(path));
}

void RemoveTemporaries(const std::filesystem::path& target)
{
    const std::string prefix = "." + target.filename().string() + ".";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(FolderOf(target), error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() == prefix.size() + 6 && name.starts_with(prefix))
            Remove(entry.path());
    }
}

void FlushFolder(const std::filesystem::path& folder)
{
    if (const int error = FlushFolderOf(folder))
        throw ESystemError(error, "Cannot flush folder", folder);
}

} // namespace tarvik::sys
