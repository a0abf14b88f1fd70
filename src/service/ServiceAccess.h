#pragma once

#include <memory>
#include <optional>
#include <string>

#include "service/ServiceBackend.h"

namespace tarvik {

// An open service: the service routines act on a service only through one. Closing is the
// end of its life.
class ServiceHandle {
public:
    ServiceHandle(ServiceBackend& backend, std::string name);

    const std::string& name() const;
    bool start() const;
    bool stop() const;
    bool remove() const;
    std::optional<ServiceState> queryState() const;

private:
    ServiceBackend* backend_;
    std::string name_;
};

// Opens the service `name` of `computer` (empty: this computer) for every kind of access;
// nothing when the service does not exist or cannot be reached. Only this computer's services
// can be reached.
std::optional<ServiceHandle> OpenServiceAllAccess(ServiceBackend& backend, const std::string& name,
                                                  const std::string& computer);

// 0 when this program may manage the system's services (it runs as root), else the system's
// error code for denied access (EACCES).
int CheckSCManagerAccess(ServiceBackend& backend);

} // namespace tarvik
