#pragma once

#include <cerrno>
#include <sys/file.h>
#include <system_error>

namespace tarvik::push {

// flock on an open file for the life of the object: LOCK_EX or LOCK_SH. The receiver and the
// programs that import or queue commands are separate processes sharing the files.
class FileLock {
public:
    FileLock(int fd, int operation) : FFd(fd)
    {
        while (::flock(FFd, operation) != 0)
            if (errno != EINTR)
                throw std::system_error(errno, std::generic_category(), "cannot lock a file");
    }
    ~FileLock() { ::flock(FFd, LOCK_UN); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int FFd;
};

} // namespace tarvik::push
