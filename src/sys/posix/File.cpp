/*
 * POSIX implementation of File on file descriptors: opening, positioned reads and writes, size,
 * flushes, and identity through fstat, plus owner and time helpers. Writes, truncations, flushes
 * and the making of a hidden file go through Observed, so a test observer sees them or makes them
 * fail. Failures are thrown as ESystemError naming the file.
 */
#include "sys/File.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "sys/FileEventsInternal.h"
#include "sys/SystemCalls.h"
#include "sys/SystemError.h"

namespace tarvik::sys {

namespace {

// Maps an open mode to open flags; only the Create modes add O_CREAT.
int Flags(OpenMode mode)
{
    switch (mode) {
    case OpenMode::Read:
        return O_RDONLY;
    case OpenMode::ReadCreate:
        return O_RDONLY | O_CREAT;
    case OpenMode::ReadWrite:
        return O_RDWR;
    case OpenMode::ReadWriteCreate:
        return O_RDWR | O_CREAT;
    }
    // A value outside the enum opens read-only.
    return O_RDONLY;
}

int Fd(intptr_t handle)
{
    return static_cast<int>(handle);
}

// 0, or errno after a call that failed.
int ErrorOf(bool succeeded)
{
    return succeeded ? 0 : errno;
}

} // namespace

namespace os {

void Close(intptr_t handle)
{
    ::close(Fd(handle));
}

} // namespace os

namespace os {

int Open(const std::filesystem::path& path, OpenMode mode, Permissions permissions, intptr_t& handle)
{
    int fd = -1;
    // Retried while a signal interrupts the call.
    do {
        // Only the Unix bits go to open, so kHoldsSecrets never reaches the mode. The mode, less
        // the umask, applies only when the file is made.
        fd = ::open(path.c_str(), Flags(mode) | O_CLOEXEC, static_cast<mode_t>(permissions & kUnixBits));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno;
    handle = fd;
    return 0;
}

} // namespace os

File File::CreateBeside(const std::filesystem::path& beside, Permissions permissions)
{
    // Example: beside /data/pay.db gives /data/.pay.db.XXXXXX, and mkostemp replaces the six Xs in
    // place with a unique suffix.
    std::string pattern = (beside.parent_path() / ("." + beside.filename().string() + ".XXXXXX")).string();
    File file;
    const int error = Observed(
        [&] {
            // Before the step the file is not open yet, so the event has an empty path and
            // identity 0; after it, the event has the made file's path and inode.
            return FileEvent{FileEvent::Kind::Open, file.FPath, nullptr, file.IsOpen() ? file.Identity() : 0};
        },
        [&] {
            // mkostemp makes the file exclusively with mode 0600; fchmod then sets the asked
            // permissions, which the umask does not reduce.
            const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
            if (fd < 0)
                return errno;
            file = File(fd, pattern);
            return ErrorOf(::fchmod(fd, static_cast<mode_t>(permissions & kUnixBits)) == 0);
        });
    if (error != 0) {
        // A file that was made but could not be given its permissions loses its name; it closes as
        // file goes out of scope.
        if (file.IsOpen())
            ::unlink(pattern.c_str());
        throw ESystemError(error, "Cannot create file", beside);
    }
    return file;
}

std::size_t File::ReadAt(uint64_t offset, std::span<char> into) const
{
    std::size_t done = 0;
    // pread may return fewer bytes than asked, so reading goes on until the span is full or end of
    // file gives 0. For example, 100 bytes at offset 50 of a 120-byte file gives 70.
    while (done < into.size()) {
        const ssize_t n =
            ::pread(Fd(FHandle), into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw ESystemError(errno, "Cannot read file", FPath);
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void File::WriteAt(uint64_t offset, std::string_view bytes)
{
    const int error =
        Observed([&] { return FileEvent{FileEvent::Kind::Write, FPath, nullptr, Identity(), offset, 0, bytes}; },
                 [&] {
                     // pwrite may write only part of the bytes; the rest is written at the
                     // advanced offset.
                     for (std::size_t done = 0; done < bytes.size();) {
                         const ssize_t n = ::pwrite(Fd(FHandle), bytes.data() + done, bytes.size() - done,
                                                    static_cast<off_t>(offset + done));
                         if (n < 0 && errno == EINTR)
                             continue;
                         // A write of 0 bytes with bytes still left is taken as a full disk.
                         if (n <= 0)
                             return n < 0 ? errno : ENOSPC;
                         done += static_cast<std::size_t>(n);
                     }
                     return 0;
                 });
    if (error != 0)
        throw ESystemError(error, "Cannot write file", FPath);
}

void File::Truncate(uint64_t size)
{
    const int error =
        Observed([&] { return FileEvent{FileEvent::Kind::Truncate, FPath, nullptr, Identity(), 0, size}; },
                 [&] { return ErrorOf(::ftruncate(Fd(FHandle), static_cast<off_t>(size)) == 0); });
    if (error != 0)
        throw ESystemError(error, "Cannot cut file", FPath);
}

uint64_t File::Size() const
{
    struct stat info {};
    if (::fstat(Fd(FHandle), &info) != 0)
        throw ESystemError(errno, "Cannot read file", FPath);
    return static_cast<uint64_t>(info.st_size);
}

void File::Flush()
{
    // fdatasync sends the data, and the metadata needed to read it back, to the disk; it does not
    // send times such as the change time.
    const int error = Observed(
        [&] {
            return FileEvent{FileEvent::Kind::Flush, FPath, nullptr, Identity()};
        },
        [&] { return ErrorOf(::fdatasync(Fd(FHandle)) == 0); });
    if (error != 0)
        throw ESystemError(error, "Cannot flush file", FPath);
}

// SYNC_FILE_RANGE_WRITE starts writing back the range's dirty pages without waiting. Its result is
// not checked here, so errors appear at Flush.
void File::StartFlush(uint64_t offset, uint64_t size)
{
    ::sync_file_range(Fd(FHandle), static_cast<off_t>(offset), static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
}

bool File::IsRemoved() const
{
    struct stat info {};
    if (::fstat(Fd(FHandle), &info) != 0)
        throw ESystemError(errno, "Cannot read file", FPath);
    // A link count of 0 means every name of the open file is gone.
    return info.st_nlink == 0;
}

uint64_t File::Identity() const
{
    struct stat info {};
    if (::fstat(Fd(FHandle), &info) != 0)
        throw ESystemError(errno, "Cannot read file", FPath);
    // The inode number, which is unique on its file system while the file exists.
    return static_cast<uint64_t>(info.st_ino);
}

void GiveOwnerOf(const std::filesystem::path& model, const std::filesystem::path& path)
{
    // Only root may give a file to another user, so any other user returns at once.
    if (::geteuid() != 0)
        return;
    struct stat owner {}, own {};
    if (::stat(model.c_str(), &owner) != 0)
        throw ESystemError(errno, "Cannot read the owner of", model);
    if (::stat(path.c_str(), &own) != 0)
        throw ESystemError(errno, "Cannot read the owner of", path);
    // chown runs only when the owner or the group differs.
    if ((own.st_uid != owner.st_uid || own.st_gid != owner.st_gid) &&
        ::chown(path.c_str(), owner.st_uid, owner.st_gid) != 0)
        throw ESystemError(errno, "Cannot give the owner of " + model.string() + " to", path);
}

std::filesystem::file_time_type LastWriteTime(const std::filesystem::path& path, std::error_code& error)
{
    // Here the standard library's own reading is given as it is.
    return std::filesystem::last_write_time(path, error);
}

} // namespace tarvik::sys
