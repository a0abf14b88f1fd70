/*
 * Derives the four AUTH bytes from a communication key and a session id. It bit-reverses the key,
 * adds the session, masks each byte, swaps the two halves and masks again.
 */
#include "sdk/CommKey.h"

namespace tarvik::protocol {

namespace {

uint32_t ReverseBits(uint32_t v)
{
    uint32_t r = 0;
    for (int i = 0; i < 32; ++i) {
        r = (r << 1) | (v & 1u);
        v >>= 1;
    }
    return r;
}

} // namespace

std::array<uint8_t, 4> ScrambleCommKey(uint32_t key, uint16_t session)
{
    const uint32_t k = ReverseBits(key) + session;
    constexpr std::array<uint8_t, 4> kMask = {0x5A, 0x4B, 0x53, 0x4F};
    std::array<uint8_t, 4> b{};
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<uint8_t>((k >> (8 * i)) & 0xFF) ^ kMask[i];
    const std::array<uint8_t, 4> c = {b[2], b[3], b[0], b[1]};
    constexpr uint8_t kT = 50;
    // The third byte is the constant itself rather than c[2] masked.
    return {static_cast<uint8_t>(c[0] ^ kT), static_cast<uint8_t>(c[1] ^ kT), kT, static_cast<uint8_t>(c[3] ^ kT)};
}

} // namespace tarvik::protocol
