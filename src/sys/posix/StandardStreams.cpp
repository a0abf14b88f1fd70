#include "sys/StandardStreams.h"

namespace tarvik::sys {

// POSIX streams are bytes already.
void UseBinaryStandardStreams() {}

} // namespace tarvik::sys
