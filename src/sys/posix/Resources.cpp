/*
 * Per-process tweaks for POSIX: raising the open-file soft limit, handing freed heap memory back
 * under glibc, and asking TCP to acknowledge at once where that option exists.
 */
#include "sys/Resources.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace tarvik::sys {

std::size_t RaiseOpenFileLimit(std::size_t wanted)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return wanted;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
        rlimit raised = limit;
        // Example: soft 1024, hard 4096 and wanted 8192 give 4096, which is returned; if setrlimit
        // fails, 1024 is returned instead.
        raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min<rlim_t>(limit.rlim_max, wanted);
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    return limit.rlim_cur == RLIM_INFINITY ? wanted : static_cast<std::size_t>(limit.rlim_cur);
}

void ReturnFreeMemory()
{
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
}

void AcknowledgeAtOnce([[maybe_unused]] intptr_t socket)
{
#ifdef TCP_QUICKACK
    const int quick = 1;
    ::setsockopt(static_cast<int>(socket), IPPROTO_TCP, TCP_QUICKACK, &quick, sizeof quick);
#endif
}

} // namespace tarvik::sys
