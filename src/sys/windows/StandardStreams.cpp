/*
 * Switches stdin and stdout to binary mode, so no newline translation happens.
 */
#include "sys/StandardStreams.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace tarvik::sys {

void UseBinaryStandardStreams()
{
    ::_setmode(::_fileno(stdin), _O_BINARY);
    ::_setmode(::_fileno(stdout), _O_BINARY);
}

} // namespace tarvik::sys
