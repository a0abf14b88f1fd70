/*
 * Wraps a backend and a service name into a handle whose operations forward to the backend.
 * OpenServiceAllAccess gives a handle only for a name the backend knows on this computer.
 */
#include "service/ServiceAccess.h"

#include <utility>

namespace tarvik {

// The handle keeps a pointer to the backend, which must outlive it.
ServiceHandle::ServiceHandle(ServiceBackend& backend, std::string name) : backend_(&backend), name_(std::move(name)) {}

const std::string& ServiceHandle::name() const
{
    return name_;
}

bool ServiceHandle::start() const
{
    return backend_->start(name_);
}

bool ServiceHandle::stop() const
{
    return backend_->stop(name_);
}

bool ServiceHandle::remove() const
{
    return backend_->remove(name_);
}

std::optional<ServiceState> ServiceHandle::queryState() const
{
    return backend_->queryState(name_);
}

std::optional<ServiceHandle> OpenServiceAllAccess(ServiceBackend& backend, const std::string& name,
                                                  const std::string& computer)
{
    // Any non-empty computer name is refused without asking the backend.
    if (!computer.empty() || !backend.isKnown(name))
        return std::nullopt;
    return ServiceHandle(backend, name);
}

int CheckSCManagerAccess(ServiceBackend& backend)
{
    return backend.managerAccessError();
}

} // namespace tarvik
