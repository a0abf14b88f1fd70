/*
 * Reads and writes little-endian 16- and 32-bit integers at raw pointers, and appends them and
 * NUL-ended text to byte vectors. The pointer forms need 2 or 4 bytes available at p.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvik::protocol {

// Little-endian integer access; every integer on the wire is little-endian.
inline uint16_t ReadU16(const uint8_t* p)
{
    // The bytes are promoted to int before shifting, so {0x34, 0x12} gives 0x1234.
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t ReadU32(const uint8_t* p)
{
    // Each byte is widened to uint32_t before shifting, so a top byte of 0x80 shifted by 24 stays
    // within range instead of overflowing int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

inline void WriteU16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline void WriteU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void AppendU8(std::vector<uint8_t>& out, uint8_t v)
{
    out.push_back(v);
}

inline void AppendU16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void AppendU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Appends the text and the NUL that ends it on the wire.
inline void AppendText(std::vector<uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

} // namespace tarvik::protocol
