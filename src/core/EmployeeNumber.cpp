/*
 * Reads a PIN as a decimal employee number; NormalisedPin falls back to the PIN's own text when it
 * is not one.
 */
#include "core/EmployeeNumber.h"

namespace tarvik {

std::optional<int32_t> EmployeeNumberOf(std::string_view pin)
{
    if (pin.empty())
        return std::nullopt;
    int64_t value = 0;
    for (const char c : pin) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // Checked after each digit, so the 64-bit sum never grows past INT32_MAX times ten plus
        // nine.
        if (value > INT32_MAX)
            return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

std::string NormalisedPin(std::string_view pin)
{
    if (const auto number = EmployeeNumberOf(pin))
        return std::to_string(*number);
    return std::string(pin);
}

} // namespace tarvik
