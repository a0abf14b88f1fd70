#pragma once

#include <cstdint>
#include <span>

namespace tarvik::sys {

// Fills `bytes` from the system's source of cryptographically strong random numbers; false when
// the system cannot give them.
bool FillRandom(std::span<uint8_t> bytes);

} // namespace tarvik::sys
