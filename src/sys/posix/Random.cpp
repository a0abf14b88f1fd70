/*
 * Fills a buffer from the kernel's random source, looping because getrandom may return fewer bytes
 * than asked.
 */
#include "sys/Random.h"

#include <sys/random.h>

#include <cerrno>

namespace tarvik::sys {

bool FillRandom(std::span<uint8_t> bytes)
{
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero, or an error other than an interrupt, gives false.
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace tarvik::sys
