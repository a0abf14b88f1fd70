/*
 * Writes local timestamps and escapes the text of log fields, so that UnescapeLine gives back
 * exactly what AppendLineEscaped wrote.
 */
#include "env/LogLine.h"

#include <cstdio>

#include "sys/Clock.h"

namespace tarvik {

std::string LocalTimeStamp(std::time_t seconds)
{
    const std::tm parts = sys::LocalTime(seconds);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

void AppendLineEscaped(std::string& out, std::string_view value)
{
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            // Hex digits are written in upper case because UnescapeLine's hex reads only '0'–'9'
            // and 'A'–'F'.
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
}

std::string UnescapeLine(std::string_view text)
{
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string value;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The doubled backslash is checked first: a literal "\x41" was written as "\\x41", and
        // this branch keeps its x41 from being read as an escape.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            value += '\\';
            ++i;
        } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && hex(text[i + 2]) >= 0 &&
                   hex(text[i + 3]) >= 0) {
            value += static_cast<char>(hex(text[i + 2]) * 16 + hex(text[i + 3]));
            i += 3;
        } else {
            value += text[i];
        }
    }
    return value;
}

} // namespace tarvik
