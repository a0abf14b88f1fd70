#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "service/MainThreadDispatcher.h"
#include "service/ServiceBackend.h"

namespace tarvik {

using StrArray = std::vector<std::string>;
using TProc = std::function<void()>;

// What the service routines work through: the system's service manager, and the dispatcher
// that runs AfterExecuteSyncPro on the main thread (without one, it runs on the thread that
// did the work).
struct ServiceControl {
    std::shared_ptr<ServiceBackend> backend;
    std::shared_ptr<MainThreadDispatcher> dispatcher;
};

// The texts of ServiceStatusText, which callers compare against.
inline constexpr const char* kServiceStoppedText = "SERVICE_STOPPED";
inline constexpr const char* kServiceStartPendingText = "SERVICE_START_PENDING";
inline constexpr const char* kServiceStopPendingText = "SERVICE_STOP_PENDING";
inline constexpr const char* kServiceRunningText = "SERVICE_RUNNING";
inline constexpr const char* kServiceContinuePendingText = "SERVICE_CONTINUE_PENDING";
inline constexpr const char* kServicePausePendingText = "SERVICE_PAUSE_PENDING";
inline constexpr const char* kServicePausedText = "SERVICE_PAUSED";
inline constexpr const char* kServiceNotExistText = "service not exist!";

// The text of a state; the empty text for ServiceState::Other.
std::string ServiceStateText(ServiceState state);

// Creates the service, started at boot, running `path_` as given, after and requiring the
// services in ADependencies. With InThread the work runs on a worker thread of its own and the
// routine returns false at once; AfterExecuteSyncPro (may be empty) runs on the main thread
// after the work, the working thread waiting for it. Machine: empty for this computer, the
// only one reachable.
bool ServiceCreate(const ServiceControl& control, const std::string& SrvName, const std::string& displayname,
                   const std::string& path_, const StrArray& ADependencies, const std::string& Machine, bool InThread,
                   const TProc& AfterExecuteSyncPro);

// Asks for the start of a stopped service without waiting for it to run; false for a service
// that is missing or not stopped. InThread and AfterExecuteSyncPro as for ServiceCreate.
bool ServiceStart(const ServiceControl& control, const std::string& SrvName, const std::string& Machine, bool InThread,
                  const TProc& AfterExecuteSyncPro);

// Asks for the stop of the service without waiting for it; false for a service that is
// missing, stopped, stopping, or whose state cannot be read.
bool ServiceStop(const ServiceControl& control, const std::string& SrvName, const std::string& Machine);

// Removes the service; false when it is missing or the removal is refused.
bool ServiceDelete(const ServiceControl& control, const std::string& SrvName, const std::string& Machine);

// One of the texts above: "service not exist!" when the state cannot be read.
std::string ServiceStatusText(const ServiceControl& control, const std::string& SrvName, const std::string& Machine);

// The entries of ADependencies that are not blank (only characters up to the space), in order
// and unchanged.
StrArray DependencyNames(const StrArray& ADependencies);

// Those entries, each followed by a zero character, with one more zero character at the end;
// the empty text when there are none.
std::string DependencyListText(const StrArray& ADependencies);

} // namespace tarvik
