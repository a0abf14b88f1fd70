/*
 * POSIX forms of the renames, the removal and the folder flush of SystemCalls.h. Each one runs
 * through Observed, so a test observer sees the step or makes it fail. Each gives 0 or the errno
 * of the call that failed.
 */
#include "sys/SystemCalls.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "sys/FileEventsInternal.h"

namespace tarvik::sys::os {

namespace {

int ErrorOf(bool succeeded)
{
    return succeeded ? 0 : errno;
}

} // namespace

int FlushFolder(const std::filesystem::path& folder)
{
    return Observed(
        [&] {
            return FileEvent{FileEvent::Kind::FlushFolder, folder};
        },
        [&] {
            // A folder is flushed by calling fsync on a descriptor opened read-only on it.
            const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0)
                return errno;
            // The fsync result is taken before close, so close cannot overwrite errno.
            const int flushed = ErrorOf(::fsync(fd) == 0);
            ::close(fd);
            return flushed;
        });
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

int RenameIfNew(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // RENAME_NOREPLACE gives EEXIST when to exists, with no gap between a check and the rename.
    const int error = Observed(
        [&] {
            return FileEvent{FileEvent::Kind::Rename, from, &to};
        },
        [&] { return ErrorOf(::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0); });
    // File systems without the no-replace rename: a hard link fails the same way on a taken name.
    if (error != EINVAL && error != ENOSYS)
        return error;
    // link also fails with EEXIST on a taken name, and it is told to the observer as a Link step.
    if (const int linked = Observed(
            [&] {
                return FileEvent{FileEvent::Kind::Link, from, &to};
            },
            [&] { return ErrorOf(::link(from.c_str(), to.c_str()) == 0); }))
        return linked;
    // Once the file has its new name, the old name is dropped. The result of that removal is not
    // looked at, and 0 is given.
    Remove(from);
    return 0;
}

} // namespace tarvik::sys::os
