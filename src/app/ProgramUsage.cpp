/*
 * Writes the usage text and builds the one-line messages for when the window program cannot run.
 * Each message names the export switches that are missing, found with FindSwitch in
 * kExportSwitchNames order. WindowPlatformAvailable walks the ";" list from QT_QPA_PLATFORM, or
 * the system default when that is unset or empty. It is true as soon as one entry can open a
 * window: xcb needs DISPLAY, a name starting with "wayland" needs WAYLAND_DISPLAY, and any other
 * non-empty name needs nothing.
 */
#include "app/ProgramUsage.h"

#include <ostream>
#include <string_view>

#include "app/FindSwitch.h"
#include "sys/WindowPlatform.h"

namespace tarvik {

namespace {

// A variable that is set but empty counts as absent, the same as unset.
bool IsSet(const EnvironmentLookup& getenv, const char* name)
{
    const char* value = getenv(name);
    return value != nullptr && *value != '\0';
}

// Whether the platform plugin `name` (options after ":" ignored) can open a window.
bool PlatformAvailable(std::string_view name, const EnvironmentLookup& getenv)
{
    // With no ":", find gives npos and the whole name is kept. "wayland-egl:opt" becomes
    // "wayland-egl", which then matches the "wayland" prefix.
    name = name.substr(0, name.find(':'));
    if (name == "xcb")
        return IsSet(getenv, "DISPLAY");
    if (name.starts_with("wayland"))
        return IsSet(getenv, "WAYLAND_DISPLAY");
    // An empty entry, as between ";;", is not available.
    return !name.empty();
}

// What the export lacks among the switches of `args`, for the line that says why nothing ran.
std::string MissingSwitchesText(std::span<const std::string> args)
{
    std::string missing;
    std::string value;
    // Only the result of FindSwitch is used, and `value` is overwritten each time. For example,
    // lacking Port and PW gives "-Port, -PW".
    for (const std::string_view name : kExportSwitchNames) {
        if (!FindSwitch(args, name, value))
            missing += (missing.empty() ? "-" : ", -") + std::string(name);
    }
    return "the command-line export needs all six switches (missing: " + missing + "); see tarvik --help";
}

} // namespace

void WriteProgramUsage(std::ostream& out)
{
    out << "Usage: tarvik\n"
           "         the window program (needs a display)\n"
           "       tarvik -IP ADDRESS -Port PORT -File RESULT -CType WHAT -PW PASSWORD -ZKType KIND\n"
           "         the command-line export: reads one terminal, writes RESULT (JSON), opens no window\n"
           "       tarvik --help | -h | --version\n"
           "\n"
           "The export runs only with all six switches (\"-\" or \"/\" before a name, any case; the value\n"
           "follows as the next argument or after \":\"):\n"
           "  -IP      the terminal's address or host name\n"
           "  -Port    its TCP port, also the machine number\n"
           "  -File    the result file; its folder must exist and be writable\n"
           "  -CType   Log: read the whole attendance log; Clear: empty it; other: status only\n"
           "  -PW      the communication password (blank: none)\n"
           "  -ZKType  the record call for Log: 1 (integer numbers, no seconds), 2, or 3 (with mask)\n"
           "\n"
           "Example:\n"
           "  tarvik -IP 192.168.1.201 -Port 4370 -File /srv/att/gate1.json -CType Log -PW 0 -ZKType 2\n"
           "\n"
           "\"Status\" in the result: \"Connected\" (connected, the asked-for work done), \"Not Connected - IP - "
           "Port\",\n"
           "\"Read Failed - IP - Port\" (the log was not read whole; \"Data\" holds what came) or\n"
           "\"Clear Failed - IP - Port\". Exit status: 0 when the result file is written; 1 on bad input or\n"
           "a result file that cannot be written (the terminal is then not contacted when it can be told\n"
           "before); 2 when the window program cannot open a window.\n";
}

std::string NoDisplayLine(std::span<const std::string> args)
{
    return "tarvik: the window program needs a display, and there is none; " + MissingSwitchesText(args);
}

std::string NoWindowProgramLine(std::span<const std::string> args)
{
    return "tarvik: the window program is not part of this build; " + MissingSwitchesText(args);
}

bool WindowPlatformAvailable(const EnvironmentLookup& getenv)
{
    const char* chosen = getenv("QT_QPA_PLATFORM");
    // Qt tries the platforms of a ";" list in order.
    std::string_view platforms = chosen != nullptr && *chosen != '\0' ? chosen : sys::DefaultWindowPlatforms();
    while (!platforms.empty()) {
        const auto end = platforms.find(';');
        if (PlatformAvailable(platforms.substr(0, end), getenv))
            return true;
        // The last entry has no ";", so npos ends the loop. For "wayland;xcb" with only DISPLAY
        // set, "wayland" fails and "xcb" succeeds.
        platforms = end == std::string_view::npos ? std::string_view() : platforms.substr(end + 1);
    }
    // Reached when the list is empty or no entry has its display variable.
    return false;
}

} // namespace tarvik
