/*
 * Takes and releases advisory flock locks on an open file's descriptor, shared or exclusive,
 * waiting or not.
 */
#include "sys/SystemCalls.h"

#include <sys/file.h>

#include <cerrno>

namespace tarvik::sys::os {

int Lock(const File& file, FileLock::Kind kind, bool wait)
{
    const int operation = (kind == FileLock::Kind::Exclusive ? LOCK_EX : LOCK_SH) | (wait ? 0 : LOCK_NB);
    int result = 0;
    // A signal that interrupts a wait makes it retry; any other failure returns errno, such as
    // EWOULDBLOCK when not waiting and the lock is held.
    do {
        result = ::flock(static_cast<int>(file.Handle()), operation);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

void Unlock(const File& file)
{
    ::flock(static_cast<int>(file.Handle()), LOCK_UN);
}

} // namespace tarvik::sys::os
