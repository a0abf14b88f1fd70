#pragma once

#include <optional>
#include <string>

#include "service/ServiceBackend.h"

namespace tarvik {

// The command line that the service control manager runs for a service: the program's path in
// double quotes (it may hold spaces) and the service program's command, "receive" for the
// receiver's service and "run" for any other; nothing for a path that cannot be quoted (empty, or
// holding a quote).
std::optional<std::string> ServiceCommandLine(const ServiceDefinition& definition);

// Services of Windows' service control manager on this computer: each of the service program's
// own process, started at boot, running as LocalSystem, started again after a failure, with the
// event source of its name registered. Every call opens the manager and the service for the
// access it needs and closes them again.
class WindowsServiceBackend : public ServiceBackend {
public:
    bool isKnown(const std::string& name) override;
    // True once the service is registered: the restart after a failure and the event source are
    // set as well, but a manager that does not keep them (Wine keeps no failure actions) does not
    // undo the registration.
    bool create(const ServiceDefinition& definition) override;
    bool start(const std::string& name) override;
    // Sends the stop control without waiting for the service to stop.
    bool stop(const std::string& name) override;
    // Marks the service for deletion: the manager deletes it once it has stopped; and removes its
    // event source.
    bool remove(const std::string& name) override;
    std::optional<ServiceState> queryState(const std::string& name) override;
    // 0 when the manager opens for every kind of access, else why not (ERROR_ACCESS_DENIED).
    int managerAccessError() override;
};

} // namespace tarvik
