#include "service/SystemdServiceBackend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "service/SystemServiceBackend.h"
#include "sys/DurableFile.h"
#include "sys/ProcessRunner.h"
#include "sys/SystemError.h"

namespace tarvik {
namespace {

// Writes a new file whole or not at all (systemd ignores the hidden temporary file meanwhile:
// its name has no unit suffix).
bool WriteNewFile(const std::filesystem::path& target, const std::string& text)
{
    try {
        sys::WriteDurably(target, text, sys::kSharedFile);
        return true;
    } catch (const sys::ESystemError&) {
        return false;
    }
}

} // namespace

std::shared_ptr<ServiceBackend> SystemServiceBackend()
{
    return std::make_shared<SystemdServiceBackend>();
}

SystemdServiceBackend::SystemdServiceBackend(SystemdBackendConfig config) : config_(std::move(config))
{
    if (!config_.isPrivileged)
        config_.isPrivileged = [] { return ::geteuid() == 0; };
}

bool SystemdServiceBackend::run(const std::vector<std::string>& arguments, std::string* output)
{
    std::vector<std::string> argv{config_.systemctl};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    sys::ProcessOutcome outcome = sys::RunProcess(argv, config_.commandTimeout);
    if (output)
        *output = std::move(outcome.output);
    return outcome.exited && outcome.exitCode == 0;
}

std::filesystem::path SystemdServiceBackend::unitFile(const std::string& name) const
{
    return config_.unitDirectory / UnitName(name);
}

std::optional<SystemdUnitStatus> SystemdServiceBackend::readStatus(const std::string& name)
{
    if (!IsValidServiceName(name))
        return std::nullopt;
    std::string output;
    if (!run({"show", "--property=LoadState,ActiveState,SubState,FreezerState", "--", UnitName(name)}, &output)) {
        return std::nullopt;
    }
    return ParseUnitStatus(output);
}

bool SystemdServiceBackend::isKnown(const std::string& name)
{
    const auto status = readStatus(name);
    return status && IsKnownUnit(*status);
}

bool SystemdServiceBackend::create(const ServiceDefinition& definition)
{
    if (!IsValidServiceName(definition.name))
        return false;
    const auto text = UnitFileText(definition);
    if (!text)
        return false;
    const std::filesystem::path file = unitFile(definition.name);
    const std::string unit = UnitName(definition.name);
    std::error_code error;
    const std::filesystem::file_status fileStatus = std::filesystem::symlink_status(file, error);
    if (error && error != std::errc::no_such_file_or_directory)
        return false;
    const bool fileExists = std::filesystem::exists(fileStatus);
    // A unit file in the unit folder is never replaced; a link there may be a mask.
    if (fileExists && !std::filesystem::is_symlink(fileStatus))
        return false;
    const auto status = readStatus(definition.name);
    if (!status)
        return false;
    // The unit that a package installed and a removal masked comes back as the package made it.
    if (status->loadState == "masked")
        return run({"--no-ask-password", "unmask", "--", unit}) && run({"--no-ask-password", "enable", "--", unit});
    // A unit that systemd knows from another folder keeps its name.
    if (fileExists || IsKnownUnit(*status))
        return false;
    if (!WriteNewFile(file, *text))
        return false;
    if (run({"--no-ask-password", "daemon-reload"}) && run({"--no-ask-password", "enable", "--", unit}))
        return true;
    std::filesystem::remove(file, error);
    run({"--no-ask-password", "daemon-reload"});
    return false;
}

bool SystemdServiceBackend::allowWrites(const std::string& name, const std::string& folder)
{
    if (!IsValidServiceName(name))
        return false;
    const auto text = ImportFolderDropInText(folder);
    if (!text)
        return false;
    const std::filesystem::path dropIns = config_.unitDirectory / (UnitName(name) + ".d");
    const std::filesystem::path file = dropIns / kImportFolderDropInName;
    std::ifstream current(file, std::ios::binary);
    if (current && std::string(std::istreambuf_iterator<char>(current), {}) == *text)
        return true;
    std::error_code error;
    std::filesystem::create_directories(dropIns, error);
    if (error || !WriteNewFile(file, *text))
        return false;
    return run({"--no-ask-password", "daemon-reload"});
}

bool SystemdServiceBackend::start(const std::string& name)
{
    if (!IsValidServiceName(name))
        return false;
    return run({"--no-ask-password", "--no-block", "start", "--", UnitName(name)});
}

bool SystemdServiceBackend::stop(const std::string& name)
{
    if (!IsValidServiceName(name))
        return false;
    return run({"--no-ask-password", "--no-block", "stop", "--", UnitName(name)});
}

bool SystemdServiceBackend::remove(const std::string& name)
{
    if (!isKnown(name))
        return false;
    const std::string unit = UnitName(name);
    if (!run({"--no-ask-password", "disable", "--", unit}))
        return false;
    std::error_code error;
    const std::filesystem::path file = unitFile(name);
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error))) {
        // A unit written into the unit folder (by create) is deleted; a running service stays
        // known until it stops.
        if (!std::filesystem::remove(file, error))
            return false;
        return run({"--no-ask-password", "daemon-reload"});
    }
    // A unit file elsewhere belongs to a package, which alone may delete it: the unit is masked,
    // so that neither boot nor anyone else starts it and systemd reports it as absent, and
    // stopped.
    return run({"--no-ask-password", "mask", "--", unit}) &&
           run({"--no-ask-password", "--no-block", "stop", "--", unit});
}

std::optional<ServiceState> SystemdServiceBackend::queryState(const std::string& name)
{
    const auto status = readStatus(name);
    if (!status || !IsKnownUnit(*status))
        return std::nullopt;
    return ServiceStateOf(*status);
}

int SystemdServiceBackend::managerAccessError()
{
    return config_.isPrivileged() ? 0 : EACCES;
}

} // namespace tarvik
