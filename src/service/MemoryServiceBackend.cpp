/*
 * Keeps a map of services by name, each with its definition, state and deletion mark, under one
 * mutex that every method takes. Requests are recorded before they are decided, through
 * acceptLocked or, for create, an inline check, so a refused or unknown request still appears in
 * requests(); queries are not recorded. settlesAtOnce_ chooses between finishing a request at once
 * and leaving a pending state or deletion mark for setState to resolve.
 */
#include "service/MemoryServiceBackend.h"

namespace tarvik {

void MemoryServiceBackend::setSettlesAtOnce(bool atOnce)
{
    std::lock_guard lock(mutex_);
    settlesAtOnce_ = atOnce;
}

void MemoryServiceBackend::setRefusesRequests(bool refuses)
{
    std::lock_guard lock(mutex_);
    refusesRequests_ = refuses;
}

void MemoryServiceBackend::setAccessError(int error)
{
    std::lock_guard lock(mutex_);
    accessError_ = error;
}

void MemoryServiceBackend::addService(const ServiceDefinition& definition, std::optional<ServiceState> state)
{
    std::lock_guard lock(mutex_);
    // Replaces any service of the same name and clears its deletion mark.
    services_[definition.name] = Service{definition, state, false};
}

void MemoryServiceBackend::setState(const std::string& name, std::optional<ServiceState> state)
{
    std::lock_guard lock(mutex_);
    auto it = services_.find(name);
    if (it == services_.end())
        return;
    // A marked service disappears only when the test sets it Stopped; any other state keeps it
    // marked.
    if (it->second.markedForDeletion && state == ServiceState::Stopped) {
        services_.erase(it);
        return;
    }
    it->second.state = state;
}

std::optional<MemoryServiceBackend::Service> MemoryServiceBackend::service(const std::string& name) const
{
    std::lock_guard lock(mutex_);
    auto it = services_.find(name);
    if (it == services_.end())
        return std::nullopt;
    return it->second;
}

std::vector<std::string> MemoryServiceBackend::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

void MemoryServiceBackend::clearRequests()
{
    std::lock_guard lock(mutex_);
    requests_.clear();
}

bool MemoryServiceBackend::isKnown(const std::string& name)
{
    std::lock_guard lock(mutex_);
    return services_.contains(name);
}

bool MemoryServiceBackend::acceptLocked(const char* verb, const std::string& name)
{
    // Called with the mutex held. The request is logged before the refusal and existence checks.
    requests_.push_back(std::string(verb) + " " + name);
    return !refusesRequests_ && services_.contains(name);
}

bool MemoryServiceBackend::create(const ServiceDefinition& definition)
{
    std::lock_guard lock(mutex_);
    requests_.push_back("create " + definition.name);
    // A name already present fails the create; a new service starts out Stopped.
    if (refusesRequests_ || services_.contains(definition.name))
        return false;
    services_[definition.name] = Service{definition, ServiceState::Stopped, false};
    return true;
}

bool MemoryServiceBackend::start(const std::string& name)
{
    std::lock_guard lock(mutex_);
    if (!acceptLocked("start", name))
        return false;
    // acceptLocked has confirmed the name, so indexing here finds the service instead of adding
    // one.
    services_[name].state = settlesAtOnce_ ? ServiceState::Running : ServiceState::StartPending;
    return true;
}

bool MemoryServiceBackend::stop(const std::string& name)
{
    std::lock_guard lock(mutex_);
    if (!acceptLocked("stop", name))
        return false;
    Service& service = services_[name];
    // A stop that settles at once finishes a pending removal by deleting the service.
    if (settlesAtOnce_ && service.markedForDeletion) {
        services_.erase(name);
    } else {
        service.state = settlesAtOnce_ ? ServiceState::Stopped : ServiceState::StopPending;
    }
    return true;
}

bool MemoryServiceBackend::remove(const std::string& name)
{
    std::lock_guard lock(mutex_);
    if (!acceptLocked("remove", name))
        return false;
    Service& service = services_[name];
    // Settling at once deletes even a running service. Otherwise only a stopped one goes now, and
    // any other state is marked instead.
    if (settlesAtOnce_ || service.state == ServiceState::Stopped) {
        services_.erase(name);
    } else {
        service.markedForDeletion = true;
    }
    return true;
}

std::optional<ServiceState> MemoryServiceBackend::queryState(const std::string& name)
{
    std::lock_guard lock(mutex_);
    auto it = services_.find(name);
    if (it == services_.end())
        return std::nullopt;
    return it->second.state;
}

int MemoryServiceBackend::managerAccessError()
{
    std::lock_guard lock(mutex_);
    return accessError_;
}

} // namespace tarvik
