/*
 * Reads plain decimal numbers and finds long options in the "--name VALUE" or "--name=VALUE" form
 * in a list of arguments.
 */
#include "CommandArguments.h"

#include <limits>

namespace tarvik::daemon {

bool ParseDecimal(const std::string& text, int32_t& number)
{
    // At most 10 digits keeps the sum well inside long long; "4294967295" adds up fine and is then
    // turned down by the int32_t check below.
    if (text.empty() || text.size() > 10)
        return false;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value > std::numeric_limits<int32_t>::max())
        return false;
    number = static_cast<int32_t>(value);
    return true;
}

TOptionMatch MatchOption(const std::vector<std::string>& args, std::size_t& at, std::string_view name,
                         std::string& value)
{
    const std::string& arg = args[at];
    if (arg == name) {
        if (at + 1 == args.size())
            return TOptionMatch::MissingValue;
        value = args[++at];
        return TOptionMatch::Value;
    }
    // The '=' after the name stops "--devices" matching "--device"; "--device=" matches with an
    // empty value.
    if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 && arg[name.size()] == '=') {
        value = arg.substr(name.size() + 1);
        return TOptionMatch::Value;
    }
    return TOptionMatch::Other;
}

} // namespace tarvik::daemon
