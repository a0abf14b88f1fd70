/*
 * Finds one named switch among the command-line arguments and tells switches from values. IsSwitch
 * treats any argument starting with "-" as a switch, but one starting with "/" only when a known
 * export switch name follows, alone or before ":". FindSwitch scans in order and takes the first
 * switch whose text begins with the name, ignoring letter case. It reads the value from the same
 * argument or from the next argument that is not a switch.
 */
#include "app/FindSwitch.h"

namespace tarvik {

namespace {

char AsciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether `text` begins with `name`, letters compared without regard to case.
bool BeginsWithName(std::string_view text, std::string_view name)
{
    if (text.size() < name.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (AsciiUpper(text[i]) != AsciiUpper(name[i]))
            return false;
    return true;
}

bool IsSlashSwitch(std::string_view arg)
{
    const std::string_view rest = arg.substr(1);
    for (const std::string_view name : kExportSwitchNames) {
        if (BeginsWithName(rest, name) && (rest.size() == name.size() || rest[name.size()] == ':'))
            return true;
    }
    return false;
}

bool IsSwitch(std::string_view arg)
{
    if (arg.empty())
        return false;
    return arg.front() == '-' || (arg.front() == '/' && IsSlashSwitch(arg));
}

} // namespace

bool FindSwitch(std::span<const std::string> Args, std::string_view Switch, std::string& Value)
{
    Value.clear();
    for (std::size_t i = 0; i < Args.size(); ++i) {
        const std::string_view arg = Args[i];
        // The name is matched as a prefix, so "-port:4370" gives "4370" and "-Port4370" gives
        // "4370".
        if (!IsSwitch(arg) || !BeginsWithName(arg.substr(1), Switch))
            continue;
        std::string_view rest = arg.substr(1 + Switch.size());
        if (!rest.empty()) {
            if (rest.front() == ':')
                rest.remove_prefix(1);
            Value = rest;
        } else if (i + 1 < Args.size() && !IsSwitch(Args[i + 1])) {
            Value = Args[i + 1];
        }
        return true;
    }
    return false;
}

} // namespace tarvik
