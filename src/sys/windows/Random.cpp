/*
 * Fills a buffer from the system's preferred random number generator.
 */
#include "sys/Random.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>

namespace tarvik::sys {

bool FillRandom(std::span<uint8_t> bytes)
{
    for (std::size_t got = 0; got < bytes.size();) {
        // Asks for at most 1 GiB per call; any failure returns false.
        const ULONG size = static_cast<ULONG>(std::min<std::size_t>(bytes.size() - got, ULONG{1} << 30));
        if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, bytes.data() + got, size, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
            return false;
        got += size;
    }
    return true;
}

} // namespace tarvik::sys
