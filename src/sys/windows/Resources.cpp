/*
 * Windows needs none of these: the limit wanted is reported back unchanged.
 */
#include "sys/Resources.h"

namespace tarvik::sys {

std::size_t RaiseOpenFileLimit(std::size_t wanted)
{
    return wanted;
}

void ReturnFreeMemory() {}

void AcknowledgeAtOnce(intptr_t) {}

} // namespace tarvik::sys
