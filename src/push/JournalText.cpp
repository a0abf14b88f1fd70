/*
 * Turns an outside value into text a journal line can hold: it walks the value one UTF-8 sequence
 * at a time, copies printable characters as they stand, writes an escape for anything that could
 * end or disguise the line, and counts characters, not bytes, against the limit. A byte that
 * starts no valid sequence is escaped alone, and the walk goes on at the next byte.
 */
#include "push/JournalText.h"

#include <cstdint>
#include <cstdio>

namespace tarvik::push {

namespace {

// The length of the UTF-8 sequence at the start of `text` and its code point; 0 when it is not one.
std::size_t Utf8Sequence(std::string_view text, char32_t& code)
{
    const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(0);
    std::size_t length = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        // Example: "é" is C3 A9; lead C3 gives length 2 and code 3, then (3 << 6) | 0x29 gives
        // 0xE9.
        length = 2, code = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // Overlong forms (C0 80 for NUL falls below `least`), code points past U+10FFFF and surrogates
    // are refused, so each accepted code point has one spelling.
    return code < least || code > 0x10FFFF || surrogate ? 0 : length;
}

void AppendEscape(std::string& out, const char* format, unsigned value)
{
    char text[12];
    std::snprintf(text, sizeof text, format, value);
    out += text;
}

} // namespace

std::string JournalText(std::string_view value, std::size_t most)
{
    std::string out;
    std::size_t characters = 0;
    while (!value.empty()) {
        // The check comes before the next character, so a value of exactly `most` characters gets
        // no "…"; an escape counts as one character.
        if (characters == most) {
            out += "…";
            break;
        }
        ++characters;
        char32_t code = 0;
        const std::size_t length = Utf8Sequence(value, code);
        if (length == 0) {
            AppendEscape(out, "\\x%02x", static_cast<uint8_t>(value.front()));
            value.remove_prefix(1);
            continue;
        }
        if (code == '\n')
            out += "\\n";
        else if (code == '\r')
            out += "\\r";
        else if (code == '\t')
            out += "\\t";
        else if (code == '\\')
            out += "\\\\";
        else if (code < 0x20 || code == 0x7F)
            AppendEscape(out, "\\x%02x", static_cast<unsigned>(code));
        else if ((code >= 0x80 && code < 0xA0) || code == 0x2028 || code == 0x2029)
            AppendEscape(out, "\\u%04x", static_cast<unsigned>(code));
        else
            out.append(value.substr(0, length));
        value.remove_prefix(length);
    }
    return out;
}

} // namespace tarvik::push
