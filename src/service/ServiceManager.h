#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "service/ServiceRoutines.h"
#include "service/ServiceTimer.h"

namespace tarvik {

// The background import service, as the window program installs it.
inline constexpr const char* kImportServiceName = "Tarvik";
inline constexpr const char* kImportServiceDisplayName = "Tarvik";
// The service of the receiver of the records that terminals send themselves.
inline constexpr const char* kPushServiceName = "Tarvik-push";

// The service's state as the window program classifies it.
enum TService_Status : int { stNotInstalled, stRunning, stStopped, stBinding, stPaused };

// The action whose completion is awaited; saPause is never issued.
enum TServiceAction : int { saNone, saInstall, saUninstall, saStart, saStop, saPause };

using TOnStartBinding = std::function<void(TServiceAction Action)>;
using TOnStopBinding = std::function<void(TServiceAction Action)>;

// Controls the background service on this computer. After an action that the service manager
// accepts, it polls the service every 500 ms until the action is complete ("binding" is the
// wait), reporting the wait's start and end through OnStartBinding and OnStopBinding. A new
// action replaces the wait under way; destroying the object ends it; neither raises
// OnStopBinding.
class TServiceManager {
public:
    static constexpr std::chrono::milliseconds kPollInterval{500};

    // The timer (not null) is owned from now on; its interval and handler are set here, disabled.
    TServiceManager(ServiceControl control, std::unique_ptr<ServiceTimer> timer, std::string Service_Name,
                    std::string Display_Name, std::string Service_Path);
    ~TServiceManager();
    TServiceManager(const TServiceManager&) = delete;
    TServiceManager& operator=(const TServiceManager&) = delete;

    TService_Status getServiceStatus() const;
    // Creates the service unless it exists.
    bool install();
    // Deletes the service if it exists.
    bool uninstall();
    // Starts a stopped service; true for a running one, false for any other state.
    bool start();
    // Stops a running service; true for a stopped one, false for any other state.
    bool stop();
    bool isInstalled() const;
    bool isRunning() const;
    // Installed and paused (not: start or stop pending).
    bool isBinding() const;

    const TOnStartBinding& OnStartBinding() const;
    void setOnStartBinding(TOnStartBinding handler);
    const TOnStopBinding& OnStopBinding() const;
    void setOnStopBinding(TOnStopBinding handler);

private:
    std::string statusText() const;
    void beginBinding(TServiceAction Action);
    void checkBinding();

    ServiceControl FControl;
    std::string FServiceName;
    std::string FDisplayName;
    std::string FServicePath;
    TServiceAction FlastAction = saNone;
    std::unique_ptr<ServiceTimer> FTimer;
    TOnStartBinding FOnStartBinding;
    TOnStopBinding FOnStopBinding;
};

} // namespace tarvik
