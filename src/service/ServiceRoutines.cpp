/*
 * Creates, starts, stops, deletes and describes a service through the backend that a
 * ServiceControl carries. Create and start can do their work on the calling thread or on a
 * detached worker thread. Either way, the optional after-procedure runs once the work has
 * finished, on the main thread when a dispatcher is set. Stop, delete and the status text always
 * work on the calling thread. Blank dependency entries are dropped before use.
 */
#include "service/ServiceRoutines.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include "service/ServiceAccess.h"

namespace tarvik {
namespace {

// An empty procedure is skipped. runAndWait holds the working thread until the dispatcher has run
// proc; without a dispatcher, proc runs right here.
void RunAfterExecute(const ServiceControl& control, const TProc& proc)
{
    if (!proc)
        return;
    if (control.dispatcher) {
        control.dispatcher->runAndWait(proc);
    } else {
        proc();
    }
}

// Runs the work and then AfterExecuteSyncPro, in this thread (returning the work's result) or
// on a worker thread that ends by itself (returning false at once). The worker holds its own
// references to the backend, the dispatcher and the procedure.
bool RunWork(const ServiceControl& control, bool inThread, const TProc& afterExecute,
             std::function<bool(ServiceBackend&)> work)
{
    if (!inThread) {
        // The after-procedure runs even when the work fails, and the result is returned only after
        // it has run.
        const bool result = work(*control.backend);
        RunAfterExecute(control, afterExecute);
        return result;
    }
    try {
        std::thread([control, afterExecute, work = std::move(work)] {
            // The work's result is dropped, so a threaded caller learns the outcome only by
            // querying the service afterwards.
            work(*control.backend);
            RunAfterExecute(control, afterExecute);
        }).detach();
    } catch (const std::system_error&) {
        // No thread could be started: the work is not done, as if it had failed.
    }
    // False here means only that nothing was done in this thread, and it is the same whether the
    // worker started or not.
    return false;
}

} // namespace

std::string ServiceStateText(ServiceState state)
{
    switch (state) {
    case ServiceState::Stopped:
        return kServiceStoppedText;
    case ServiceState::StartPending:
        return kServiceStartPendingText;
    case ServiceState::StopPending:
        return kServiceStopPendingText;
    case ServiceState::Running:
        return kServiceRunningText;
    case ServiceState::ContinuePending:
        return kServiceContinuePendingText;
    case ServiceState::PausePending:
        return kServicePausePendingText;
    case ServiceState::Paused:
        return kServicePausedText;
    case ServiceState::Other:
        break;
    }
    // Other falls through to here and gets the empty text.
    return {};
}

bool ServiceCreate(const ServiceControl& control, const std::string& SrvName, const std::string& displayname,
                   const std::string& path_, const StrArray& ADependencies, const std::string& Machine, bool InThread,
                   const TProc& AfterExecuteSyncPro)
{
    ServiceDefinition definition{SrvName, displayname, path_, DependencyNames(ADependencies)};
    return RunWork(control, InThread, AfterExecuteSyncPro,
                   [definition = std::move(definition), Machine](ServiceBackend& backend) {
                       // A non-empty Machine fails without calling the backend, because && stops
                       // at the first false.
                       return Machine.empty() && backend.create(definition);
                   });
}

bool ServiceStart(const ServiceControl& control, const std::string& SrvName, const std::string& Machine, bool InThread,
                  const TProc& AfterExecuteSyncPro)
{
    return RunWork(control, InThread, AfterExecuteSyncPro, [SrvName, Machine](ServiceBackend& backend) {
        const auto service = OpenServiceAllAccess(backend, SrvName, Machine);
        // Like the service manager, only a stopped service takes a start.
        return service && service->queryState() == ServiceState::Stopped && service->start();
    });
}

bool ServiceStop(const ServiceControl& control, const std::string& SrvName, const std::string& Machine)
{
    const auto service = OpenServiceAllAccess(*control.backend, SrvName, Machine);
    if (!service)
        return false;
    const auto state = service->queryState();
    // An unreadable state counts as failure. Any other state, such as start pending, running or
    // paused, gets a stop request.
    if (!state || state == ServiceState::Stopped || state == ServiceState::StopPending)
        return false;
    return service->stop();
}

bool ServiceDelete(const ServiceControl& control, const std::string& SrvName, const std::string& Machine)
{
    const auto service = OpenServiceAllAccess(*control.backend, SrvName, Machine);
    return service && service->remove();
}

std::string ServiceStatusText(const ServiceControl& control, const std::string& SrvName, const std::string& Machine)
{
    const auto service = OpenServiceAllAccess(*control.backend, SrvName, Machine);
    // When the service cannot be opened, no state is queried, so a missing service and an
    // unreadable state give the same text.
    const auto state = service ? service->queryState() : std::nullopt;
    return state ? ServiceStateText(*state) : kServiceNotExistText;
}

StrArray DependencyNames(const StrArray& ADependencies)
{
    StrArray names;
    for (const std::string& entry : ADependencies) {
        const bool blank =
            std::all_of(entry.begin(), entry.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
        if (!blank)
            names.push_back(entry);
    }
    return names;
}

std::string DependencyListText(const StrArray& ADependencies)
{
    const StrArray names = DependencyNames(ADependencies);
    if (names.empty())
        return {};
    std::string text;
    for (const std::string& name : names) {
        text += name;
        // For example, {"a", " ", "bc"} gives "a\0bc\0\0", six bytes; std::string keeps the
        // embedded zeros.
        text += '\0';
    }
    text += '\0';
    return text;
}

} // namespace tarvik
