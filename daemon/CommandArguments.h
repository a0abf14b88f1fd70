#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::daemon {

// Decimal digits of a value an int32_t holds (a device number, a port), nothing else.
bool ParseDecimal(const std::string& text, int32_t& number);

enum class TOptionMatch {
    Other,        // args[at] is not the option
    Value,        // "--name VALUE" (`at` moved to the value) or "--name=VALUE"
    MissingValue, // "--name" at the end
};

// Whether args[at] is the option `name` ("--device"), and its value.
TOptionMatch MatchOption(const std::vector<std::string>& args, std::size_t& at, std::string_view name,
                         std::string& value);

} // namespace tarvik::daemon
