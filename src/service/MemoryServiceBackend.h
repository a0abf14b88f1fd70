#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "service/ServiceBackend.h"

namespace tarvik {

// A service manager held in memory, for tests of everything that controls services. It keeps
// the services with their states, records every request it is given (not the queries), and can
// be told to refuse requests, to deny access, or to let requests settle only when the test
// says so. Safe to use from several threads.
class MemoryServiceBackend : public ServiceBackend {
public:
    struct Service {
        ServiceDefinition definition;
        std::optional<ServiceState> state; // nothing: the state cannot be read
        bool markedForDeletion = false;    // removed while running: gone once it stops
    };

    // At once (the default): start runs the service, stop stops it, remove deletes it. Otherwise
    // start and stop leave it start or stop pending and remove marks a service that is not
    // stopped for deletion; the test then moves it on with setState.
    void setSettlesAtOnce(bool atOnce);
    // Every request (create, start, stop, remove) fails and changes nothing.
    void setRefusesRequests(bool refuses);
    void setAccessError(int error);

    void addService(const ServiceDefinition& definition, std::optional<ServiceState> state);
    // Changes the state of a known service; a service marked for deletion goes once it stops.
    void setState(const std::string& name, std::optional<ServiceState> state);
    std::optional<Service> service(const std::string& name) const;

    // The requests so far, each as "<verb> <name>" with verb create, start, stop or remove.
    std::vector<std::string> requests() const;
    void clearRequests();

    bool isKnown(const std::string& name) override;
    bool create(const ServiceDefinition& definition) override;
    bool start(const std::string& name) override;
    bool stop(const std::string& name) override;
    bool remove(const std::string& name) override;
    std::optional<ServiceState> queryState(const std::string& name) override;
    int managerAccessError() override;

private:
    // Records the request and tells whether it may go ahead on a known service.
    bool acceptLocked(const char* verb, const std::string& name);

    mutable std::mutex mutex_;
    std::map<std::string, Service> services_;
    std::vector<std::string> requests_;
    bool settlesAtOnce_ = true;
    bool refusesRequests_ = false;
    int accessError_ = 0;
};

} // namespace tarvik
