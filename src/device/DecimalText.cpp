/*
 * Strictly reads decimal integers with std::from_chars, accepting a leading plus as well, and
 * tests text for blankness.
 */
#include "device/DecimalText.h"

#include <charconv>

namespace tarvik {

bool IsBlank(std::string_view text)
{
    // Every byte at or below a space counts as blank, while bytes above 0x7F count as content;
    // empty text is blank.
    for (const char c : text)
        if (static_cast<unsigned char>(c) > ' ')
            return false;
    return true;
}

bool TryDecimal(std::string_view text, int32_t& value)
{
    // from_chars takes a minus sign but no plus sign.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // "+-5" is refused, because once the '+' is removed from_chars would accept the minus.
        if (!text.empty() && text.front() == '-')
            return false;
    }
    int32_t parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // "", "+", " 5", "5x" and "2147483648" all fail.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return false;
    value = parsed;
    return true;
}

int32_t DecimalOr(std::string_view text, int32_t fallback)
{
    int32_t value = fallback;
    return TryDecimal(text, value) ? value : fallback;
}

} // namespace tarvik
