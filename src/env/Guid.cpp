/*
 * Builds a random version 4 GUID text from 16 random bytes, printed as braced upper-case
 * hexadecimal.
 */
#include "env/Guid.h"

#include <array>
#include <cstdint>

#include "sys/Random.h"

namespace tarvik {

std::string CreateGuidText()
{
    std::array<uint8_t, 16> bytes{};
    if (!sys::FillRandom(bytes))
        return {};
    // A version 4 (random) GUID of the standard variant.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text = "{";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 split the 32 digits into groups of 8, 4, 4, 4 and 12.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0x0F];
    }
    text += '}';
    return text;
}

} // namespace tarvik
