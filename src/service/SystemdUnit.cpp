#include "service/SystemdUnit.h"

#include <algorithm>
#include <array>

#include "env/ProgramFolder.h"
#include "sys/PathText.h"

namespace tarvik {
namespace {

constexpr std::string_view kServiceSuffix = ".service";
// systemd's longest unit name.
constexpr std::size_t kUnitNameMax = 255;

bool IsAsciiAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool EndsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool IsValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        if (lead >= 0xF0 && lead <= 0xF4)
            length = 4;
        else if (lead >= 0xE0)
            length = lead <= 0xEF ? 3 : 0;
        else if (lead >= 0xC2)
            length = 2;
        else if (lead >= 0x80)
            length = 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        }
        // Overlong three- and four-byte forms, UTF-16 surrogates and values past U+10FFFF.
        const auto second = static_cast<unsigned char>(length > 1 ? text[i + 1] : 0);
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
            (lead == 0xF4 && second > 0x8F)) {
            return false;
        }
        i += length;
    }
    return true;
}

bool IsControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// Specifiers ("%n", "%i", ...) are expanded in most unit settings; "%%" is a plain "%".
std::string DoublePercent(std::string_view text)
{
    std::string result;
    for (char c : text) {
        result += c;
        if (c == '%')
            result += '%';
    }
    return result;
}

// The sandbox that both units share, for a program that reads and writes files of its own and
// talks over the network: no new privileges, the system read-only and the homes hidden, private
// temporary files and devices, no kernel settings, modules, logs or clock, no control groups,
// namespaces or personality changes, no memory both writable and executable, the system calls of
// an ordinary service, files made for the owner alone, and bounded files and threads.
constexpr std::string_view kSandbox = "UMask=0077\n"
                                      "NoNewPrivileges=yes\n"
                                      "ProtectSystem=strict\n"
                                      "ProtectHome=yes\n"
                                      "PrivateTmp=yes\n"
                                      "PrivateDevices=yes\n"
                                      "DevicePolicy=closed\n"
                                      "PrivateMounts=yes\n"
                                      "ProtectKernelTunables=yes\n"
                                      "ProtectKernelModules=yes\n"
                                      "ProtectKernelLogs=yes\n"
                                      "ProtectClock=yes\n"
                                      "ProtectControlGroups=yes\n"
                                      "ProtectHostname=yes\n"
                                      "ProtectProc=invisible\n"
                                      "ProcSubset=pid\n"
                                      "RestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX\n"
                                      "RestrictNamespaces=yes\n"
                                      "RestrictRealtime=yes\n"
                                      "RestrictSUIDSGID=yes\n"
                                      "LockPersonality=yes\n"
                                      "MemoryDenyWriteExecute=yes\n"
                                      "KeyringMode=private\n"
                                      "SystemCallArchitectures=native\n"
                                      "SystemCallFilter=@system-service\n"
                                      "SystemCallErrorNumber=EPERM\n"
                                      "LimitNOFILE=16384\n"
                                      "TasksMax=256\n";

// A path that a unit setting takes exactly as it is: absolute, without quotes, backslashes,
// control characters or text that is not UTF-8.
bool IsPlainPath(std::string_view path)
{
    return !path.empty() && path.front() == '/' &&
           std::none_of(path.begin(), path.end(),
                        [](char c) { return IsControl(c) || c == '"' || c == '\'' || c == '\\'; }) &&
           IsValidUtf8(path);
}

// "ReadWritePaths=" for a folder that a unit writes; a folder that is not there (yet) does not keep
// the unit from starting.
std::string ReadWritePathsLine(std::string_view folder)
{
    return "ReadWritePaths=\"-" + DoublePercent(folder) + "\"\n";
}

// The service program's `command` in the foreground, telling systemd when it is ready and when it
// stops, started at boot, in the sandbox with `more` settings.
std::string ServiceSections(const std::string& execStart, std::string_view command, std::string_view more)
{
    // After the sandbox: a system call filter that begins with a deny list would allow everything else.
    return "\n[Service]\nType=notify\nExecStart=" + execStart + " " + std::string(command) + "\nRestart=on-failure\n" +
           std::string(kSandbox) + std::string(more) + "\n[Install]\nWantedBy=multi-user.target\n";
}

} // namespace

bool IsValidServiceName(std::string_view name)
{
    if (name.empty() || !IsAsciiAlnum(name.front()))
        return false;
    if (name.size() + kServiceSuffix.size() > kUnitNameMax)
        return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return IsAsciiAlnum(c) || c == '_' || c == '.' || c == ':' || c == '-'; });
}

std::string UnitName(std::string_view serviceName)
{
    return std::string(serviceName) + std::string(kServiceSuffix);
}

std::string DependencyUnitName(std::string_view dependency)
{
    static constexpr std::array<std::string_view, 11> kUnitSuffixes = {".service", ".socket",    ".target", ".device",
                                                                       ".mount",   ".automount", ".swap",   ".timer",
                                                                       ".path",    ".slice",     ".scope"};
    for (std::string_view suffix : kUnitSuffixes) {
        if (EndsWith(dependency, suffix))
            return std::string(dependency);
    }
    return UnitName(dependency);
}

std::optional<std::string> ExecStartValue(std::string_view path)
{
    // systemd refuses an executable path with quotes, backslashes or control characters, and a
    // unit file line that is not UTF-8; inside double quotes everything else is taken as it is.
    if (path.empty() || path.front() != '/' || path.back() == '/')
        return std::nullopt;
    const bool unsafe = std::any_of(path.begin(), path.end(),
                                    [](char c) { return IsControl(c) || c == '"' || c == '\'' || c == '\\'; });
    if (unsafe || !IsValidUtf8(path))
        return std::nullopt;
    return "\"" + DoublePercent(path) + "\"";
}

std::optional<std::string> UnitFileText(const ServiceDefinition& definition)
{
    const std::string& display = definition.displayName;
    if (std::any_of(display.begin(), display.end(), IsControl) || EndsWith(display, "\\") || !IsValidUtf8(display)) {
        return std::nullopt;
    }
    const auto execStart = ExecStartValue(definition.programPath);
    const std::string folder = sys::Utf8(InProgramFolder({}));
    if (!execStart || !IsPlainPath(folder))
        return std::nullopt;

    std::string text = "[Unit]\nDescription=" + DoublePercent(display) + "\n";
    for (const std::string& dependency : definition.dependencies) {
        if (!IsValidServiceName(dependency))
            return std::nullopt;
        const std::string unit = DependencyUnitName(dependency);
        text += "Requires=" + unit + "\nAfter=" + unit + "\n";
    }
    // An import under way finishes within the stop timeout. It runs as root to read and write the
    // program folder whoever owns its files (the receiver's spools among them, whose owner it
    // keeps), and nothing else of root's powers; the folder of imported data is a setting, which
    // the drop-in of ImportFolderDropInText lets it write.
    return text + ServiceSections(*execStart, "run",
                                  "TimeoutStopSec=120\nCapabilityBoundingSet=CAP_CHOWN CAP_DAC_OVERRIDE\n" +
                                      ReadWritePathsLine(folder));
}

std::optional<std::string> PushUnitFileText(std::string_view programPath)
{
    const auto execStart = ExecStartValue(programPath);
    const std::string folder = sys::Utf8(InProgramFolder({kPushFolderName}));
    if (!execStart || !IsPlainPath(folder))
        return std::nullopt;
    // The wait between restarts keeps them under systemd's start limit (5 in 10 s), so a port that
    // another program holds for a while does not leave the receiver off for good. A stop waits at
    // most a few seconds for the answers under way, well within the stop timeout.
    return "[Unit]\nDescription=Tarvik receiver of pushed attendance records\nWants=network-online.target\n"
           "After=network-online.target\n" +
           ServiceSections(*execStart, "receive",
                           "RestartSec=5\nTimeoutStopSec=30\n"
                           // A user of its own without any privilege, which sees no other user
                           // and writes its spool folder alone.
                           "User=" + std::string(kPushServiceUser) + "\nGroup=" + std::string(kPushServiceUser) +
                               "\nCapabilityBoundingSet=\nPrivateUsers=yes\nRemoveIPC=yes\n"
                               "SystemCallFilter=~@privileged @resources\nMemoryMax=1G\n" +
                               ReadWritePathsLine(folder));
}

std::optional<std::string> ImportFolderDropInText(std::string_view folder)
{
    if (!IsPlainPath(folder))
        return std::nullopt;
    std::string text = "# Made by Tarvik from the setting setImportedDataDir: the import service writes its operation\n"
                       "# files there.\n[Service]\n" +
                       ReadWritePathsLine(folder);
    for (const std::string_view home : {"/home", "/root", "/run/user"}) {
        if (folder == home || (folder.starts_with(home) && folder[home.size()] == '/'))
            text += "ProtectHome=read-only\n";
    }
    return text;
}

SystemdUnitStatus ParseUnitStatus(std::string_view showOutput)
{
    SystemdUnitStatus status;
    while (!showOutput.empty()) {
        const std::size_t end = std::min(showOutput.find('\n'), showOutput.size());
        const std::string_view line = showOutput.substr(0, end);
        showOutput.remove_prefix(std::min(end + 1, showOutput.size()));
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, equals);
        const std::string value(line.substr(equals + 1));
        if (key == "LoadState")
            status.loadState = value;
        else if (key == "ActiveState")
            status.activeState = value;
        else if (key == "SubState")
            status.subState = value;
        else if (key == "FreezerState")
            status.freezerState = value;
    }
    return status;
}

bool IsKnownUnit(const SystemdUnitStatus& status)
{
    if (status.loadState.empty())
        return false;
    // A masked unit cannot be started or enabled: systemd holds it as absent, and so does this
    // program, unless it still runs.
    if (status.loadState != "not-found" && status.loadState != "masked")
        return true;
    return status.activeState != "inactive" && status.activeState != "failed" && !status.activeState.empty();
}

ServiceState ServiceStateOf(const SystemdUnitStatus& status)
{
    // A frozen unit stays "active"; the freezer state says whether it is paused.
    if (status.freezerState == "frozen")
        return ServiceState::Paused;
    if (status.freezerState == "freezing")
        return ServiceState::PausePending;
    const std::string& active = status.activeState;
    if (active == "active") {
        return status.subState == "running" ? ServiceState::Running : ServiceState::Other;
    }
    if (active == "inactive" || active == "failed")
        return ServiceState::Stopped;
    if (active == "activating")
        return ServiceState::StartPending;
    if (active == "deactivating")
        return ServiceState::StopPending;
    if (active == "reloading")
        return ServiceState::ContinuePending;
    return ServiceState::Other;
}

} // namespace tarvik
