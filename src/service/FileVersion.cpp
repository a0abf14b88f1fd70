/*
 * Turns a version stamp read from a program file into four dotted numbers. FileVersionText reads
 * the stamp, and VersionTextFromStamp checks and normalises it.
 */
#include "service/FileVersion.h"

#include <vector>

#include "sys/PathText.h"
#include "sys/VersionStamp.h"

namespace tarvik {

std::string VersionTextFromStamp(std::string_view stamp)
{
    std::vector<unsigned> parts;
    std::size_t position = 0;
    while (parts.size() < 4) {
        const std::size_t start = position;
        unsigned value = 0;
        // At most five digits make one part. A run such as "123456" stops at its sixth digit,
        // which is not a ".", so the whole stamp counts as malformed.
        while (position < stamp.size() && stamp[position] >= '0' && stamp[position] <= '9' && position - start < 5) {
            value = value * 10 + static_cast<unsigned>(stamp[position] - '0');
            ++position;
        }
        if (position == start || value > 0xFFFF)
            return {};
        parts.push_back(value);
        if (position == stamp.size())
            break;
        if (stamp[position] != '.')
            return {};
        ++position;
    }
    if (position != stamp.size())
        return {};
    parts.resize(4, 0);
    return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]) + "." +
           std::to_string(parts[3]);
}

std::string FileVersionText(const std::string& fileName)
{
    return VersionTextFromStamp(sys::ReadVersionStamp(sys::PathOf(fileName)));
}

} // namespace tarvik
