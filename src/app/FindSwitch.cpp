#include "app/FindSwitch.h"

namespace tarvik {

namespace {

bool StartsLikeSwitch(std::string_view arg)
{
    return !arg.empty() && (arg.front() == '-' || arg.front() == '/');
}

char AsciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool NamesSwitch(std::string_view arg, std::string_view name)
{
    if (!StartsLikeSwitch(arg) || arg.size() < 1 + name.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (AsciiUpper(arg[1 + i]) != AsciiUpper(name[i]))
            return false;
    return true;
}

} // namespace

bool FindSwitch(std::span<const std::string> Args, std::string_view Switch, std::string& Value)
{
    Value.clear();
    for (std::size_t i = 0; i < Args.size(); ++i) {
        const std::string_view arg = Args[i];
        if (!NamesSwitch(arg, Switch))
            continue;
        std::string_view rest = arg.substr(1 + Switch.size());
        if (!rest.empty()) {
            if (rest.front() == ':')
                rest.remove_prefix(1);
            Value = rest;
        } else if (i + 1 < Args.size() && !StartsLikeSwitch(Args[i + 1])) {
            Value = Args[i + 1];
        }
        return true;
    }
    return false;
}

} // namespace tarvik
