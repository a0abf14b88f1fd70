#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarvik {

// A service's state as the service manager reports it. The numbers are the classic service
// control states (1 stopped ... 7 paused); Other stands for any state outside them.
enum class ServiceState {
    Other = 0,
    Stopped = 1,
    StartPending = 2,
    StopPending = 3,
    Running = 4,
    ContinuePending = 5,
    PausePending = 6,
    Paused = 7,
};

// What creating a service registers: a program of its own, started at boot, after and
// requiring the services it depends on.
struct ServiceDefinition {
    std::string name;
    std::string displayName;
    std::string programPath;
    std::vector<std::string> dependencies;

    bool operator==(const ServiceDefinition&) const = default;
};

// The system's service manager, reduced to what the service routines ask of it. Requests are
// handed over without waiting for the service to reach a new state. Failures are results:
// no operation throws for a refusal or an unreachable manager.
class ServiceBackend {
public:
    virtual ~ServiceBackend() = default;

    // The manager knows the service, so it can be opened.
    virtual bool isKnown(const std::string& name) = 0;
    // Registers a new service; false when the name is taken or the registration fails.
    virtual bool create(const ServiceDefinition& definition) = 0;
    virtual bool start(const std::string& name) = 0;
    virtual bool stop(const std::string& name) = 0;
    // Unregisters the service; one that still runs stays known until it stops.
    virtual bool remove(const std::string& name) = 0;
    // The current state, or nothing when the service is unknown or its state cannot be read.
    virtual std::optional<ServiceState> queryState(const std::string& name) = 0;
    // 0 when this process may manage the system's services, else the error code of denied access.
    virtual int managerAccessError() = 0;
    // Lets the service write `folder` besides its own files, where the manager confines services
    // (the import service and its folder of imported data, a setting); true when the service may
    // write there from its next start. Managers that confine nothing have nothing to do.
    virtual bool allowWrites(const std::string& name, const std::string& folder)
    {
        (void)name;
        (void)folder;
        return true;
    }
};

} // namespace tarvik
