/*
 * Builds CLI11 validators that accept only plain decimal integers up to a bound, rewriting the
 * accepted text.
 */
#include "OptionChecks.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdint>
#include <limits>

namespace tarvik::daemon {

namespace {

CLI::Validator DecimalNumber(int32_t most, const std::string& noun)
{
    // No description: the help's synopsis shows the option's value name alone.
    return CLI::Validator(
        [most, noun](std::string& text) -> std::string {
            int32_t number = 0;
            const char* end = text.data() + text.size();
            const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
            const auto read = std::from_chars(text.data(), end, number);
            // from_chars reports a value beyond int32_t as an error, and the bound then limits
            // ports to 65535.
            if (!digits || read.ec != std::errc() || read.ptr != end || number > most)
                return "'" + text + "' is not " + noun;
            // The rewrite drops leading zeros, so "0080" becomes "80" before CLI11 converts it.
            text = std::to_string(number);
            return {};
        },
        "");
}

} // namespace

CLI::Validator DeviceNumber()
{
    return DecimalNumber(std::numeric_limits<int32_t>::max(), "a device number");
}

CLI::Validator PortNumber()
{
    return DecimalNumber(65535, "a port number (0 to 65535)");
}

} // namespace tarvik::daemon
