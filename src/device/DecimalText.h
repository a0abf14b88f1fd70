#pragma once

#include <cstdint>
#include <string_view>

namespace tarvik {

// Whether `text` holds nothing but blanks and control characters (nothing is left once trimmed).
bool IsBlank(std::string_view text);

// `text` read as a decimal integer: an optional sign and digits, nothing else, within 32 bits.
// False (and `value` unchanged) for anything else, blanks included.
bool TryDecimal(std::string_view text, int32_t& value);

// `text` read as a decimal integer, or `fallback` when it is not one.
int32_t DecimalOr(std::string_view text, int32_t fallback);

} // namespace tarvik
