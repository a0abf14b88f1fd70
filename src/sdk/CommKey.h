#pragma once

#include <array>
#include <cstdint>

namespace tarvik::protocol {

// The four AUTH data bytes that prove the communication key `key` within session `session`.
std::array<uint8_t, 4> ScrambleCommKey(uint32_t key, uint16_t session);

} // namespace tarvik::protocol
