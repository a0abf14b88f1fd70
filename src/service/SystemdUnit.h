#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "service/ServiceBackend.h"
#include "service/ServiceManager.h"

namespace tarvik {

// A service name that can become a unit name safely: letters, digits and "_.:-", starting with
// a letter or digit, so that it names a file inside the unit folder and is never read as a
// command-line option.
bool IsValidServiceName(std::string_view name);

// "Tarvik" -> "Tarvik.service".
std::string UnitName(std::string_view serviceName);

// A dependency that already names a unit ("network-online.target") stays as it is; a plain
// service name gets ".service".
std::string DependencyUnitName(std::string_view dependency);

// The ExecStart value that makes systemd run exactly `path`: the path in double quotes with
// "%" doubled. Nothing when systemd cannot run that path as given (not absolute, a folder, or
// holding quotes, backslashes, control characters or text that is not UTF-8).
std::optional<std::string> ExecStartValue(std::string_view path);

// The unit file of a service whose program is the service program (its "run" command, which
// tells systemd when it is ready), sandboxed: it runs as root with the power to read, write and
// give away files whoever owns them and no other, and writes the program folder alone; or nothing when the definition cannot be written exactly (see
// ExecStartValue; dependency names must be valid service names; the display name holds no
// control character and does not end with a backslash, which would join the next line).
std::optional<std::string> UnitFileText(const ServiceDefinition& definition);

// The drop-in of the import service's unit that lets it write the folder of imported data, which is
// a setting and may lie anywhere (the unit itself lets the service write the program folder alone):
// the folder in ReadWritePaths, and the homes read-only instead of hidden where the folder lies in
// one, since systemd cannot open a folder inside hidden homes. Nothing for a folder that is not
// absolute or that a unit setting cannot name exactly (quotes, backslashes, control characters,
// text that is not UTF-8).
std::optional<std::string> ImportFolderDropInText(std::string_view folder);
inline constexpr const char* kImportFolderDropInName = "imported-data.conf";

// The system user that the receiver's service runs as (made by the package), who owns the
// receiver's folder.
inline constexpr const char* kPushServiceUser = "tarvik-push";

// The unit of that receiver, whose program is the service program at `programPath` (its "receive"
// command, which tells systemd when it listens), or nothing when systemd cannot run that path (see
// ExecStartValue). It runs sandboxed as kPushServiceUser without any privilege and writes the
// receiver's folder in the program folder alone. It starts once the network is up, and a receiver that ended in failure (its
// port taken, its address not yet there) is started again a few seconds later, without end.
std::optional<std::string> PushUnitFileText(std::string_view programPath);

// The properties of a unit that `systemctl show` reports and the service state is read from.
struct SystemdUnitStatus {
    std::string loadState;
    std::string activeState;
    std::string subState;
    std::string freezerState;
};

// Reads the "Name=value" lines of `systemctl show`; other properties are ignored.
SystemdUnitStatus ParseUnitStatus(std::string_view showOutput);

// systemd knows the unit: it has a unit file that is not masked, or it still runs after its file
// went away or was masked.
bool IsKnownUnit(const SystemdUnitStatus& status);

ServiceState ServiceStateOf(const SystemdUnitStatus& status);

} // namespace tarvik
