#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "service/ServiceBackend.h"
#include "service/SystemdUnit.h"

namespace tarvik {

struct SystemdBackendConfig {
    // The systemctl program, run directly (no shell, no PATH lookup).
    std::string systemctl = "/bin/systemctl";
    // Where unit files of created services are written.
    std::filesystem::path unitDirectory = "/etc/systemd/system";
    // The longest one systemctl call may take before it is killed and counts as failed.
    std::chrono::milliseconds commandTimeout{30000};
    // Whether this process may manage system services; by default, whether it runs as root.
    std::function<bool()> isPrivileged;
};

// Services as systemd units: the service "Tarvik" is the unit "Tarvik.service". Everything goes
// through systemctl; a service name that is not a valid unit name is never passed on.
class SystemdServiceBackend : public ServiceBackend {
public:
    explicit SystemdServiceBackend(SystemdBackendConfig config = {});

    bool isKnown(const std::string& name) override;
    // Writes the unit file (never over an existing one), reloads systemd and enables the unit so
    // that it starts at boot; on any failure the file is taken away again. A masked unit (a
    // package's unit after remove) is unmasked and enabled instead.
    bool create(const ServiceDefinition& definition) override;
    // Hands the start or stop job to systemd without waiting for it.
    bool start(const std::string& name) override;
    bool stop(const std::string& name) override;
    // Disables the unit. Its file in the unit folder is removed and systemd reloaded; a unit
    // whose file lies elsewhere (a package's, never deleted here) is masked and stopped.
    bool remove(const std::string& name) override;
    std::optional<ServiceState> queryState(const std::string& name) override;
    int managerAccessError() override;
    // Writes the unit's drop-in ImportFolderDropInText for the folder (when it differs from the one
    // there) and reloads systemd.
    bool allowWrites(const std::string& name, const std::string& folder) override;

private:
    std::optional<SystemdUnitStatus> readStatus(const std::string& name);
    bool run(const std::vector<std::string>& arguments, std::string* output = nullptr);
    std::filesystem::path unitFile(const std::string& name) const;

    SystemdBackendConfig config_;
};

} // namespace tarvik
