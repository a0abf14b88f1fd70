/*
 * Installs, removes, starts and stops one named service, and tells handlers when each such action
 * takes effect. Each action first checks the current status through the service routines, then
 * hands the request over. On success it calls beginBinding, which records the action, calls the
 * start handler and enables the timer. The timer then calls checkBinding every poll interval until
 * the recorded action shows as done; checkBinding then disables the timer, clears the action and
 * calls the stop handler. Status queries open the service afresh each time.
 */
#include "service/ServiceManager.h"

#include <utility>

#include "service/ServiceAccess.h"

namespace tarvik {
namespace {

// The services of this computer.
const std::string kThisComputer;

} // namespace

TServiceManager::TServiceManager(ServiceControl control, std::unique_ptr<ServiceTimer> timer, std::string Service_Name,
                                 std::string Display_Name, std::string Service_Path)
    : FControl(std::move(control)), FServiceName(std::move(Service_Name)), FDisplayName(std::move(Display_Name)),
      FServicePath(std::move(Service_Path)), FTimer(std::move(timer))
{
    // The handler captures this, so the timer is set up disabled and stays so until an action
    // begins.
    FTimer->setEnabled(false);
    FTimer->setInterval(kPollInterval);
    FTimer->setHandler([this] { checkBinding(); });
}

TServiceManager::~TServiceManager()
{
    // Disabled here so that the handler, which uses this object, is not left enabled as the object
    // goes.
    FTimer->setEnabled(false);
}

std::string TServiceManager::statusText() const
{
    return ServiceStatusText(FControl, FServiceName, kThisComputer);
}

bool TServiceManager::isInstalled() const
{
    // The handle is closed again as it goes out of scope.
    return OpenServiceAllAccess(*FControl.backend, FServiceName, kThisComputer).has_value();
}

bool TServiceManager::isRunning() const
{
    return isInstalled() && statusText() == kServiceRunningText;
}

TService_Status TServiceManager::getServiceStatus() const
{
    if (!isInstalled())
        return stNotInstalled;
    const std::string text = statusText();
    if (text == kServiceRunningText)
        return stRunning;
    if (text == kServiceStoppedText)
        return stStopped;
    if (text == kServicePausedText)
        return stPaused;
    // Any other status text, such as a pending state, counts as binding.
    return stBinding;
}

bool TServiceManager::isBinding() const
{
    return isInstalled() && getServiceStatus() == stPaused;
}

bool TServiceManager::install()
{
    // An installed service reports success without starting a wait, so no handler runs.
    if (isInstalled())
        return true;
    const bool created =
        ServiceCreate(FControl, FServiceName, FDisplayName, FServicePath, {}, kThisComputer, false, nullptr);
    if (created)
        beginBinding(saInstall);
    return created;
}

bool TServiceManager::uninstall()
{
    if (!isInstalled())
        return true;
    const bool deleted = ServiceDelete(FControl, FServiceName, kThisComputer);
    if (deleted)
        beginBinding(saUninstall);
    return deleted;
}

bool TServiceManager::start()
{
    if (!isInstalled())
        return false;
    // Each statusText call asks the backend again. A start goes ahead only from stopped; a pending
    // or paused service gives false.
    if (statusText() == kServiceRunningText)
        return true;
    if (statusText() != kServiceStoppedText)
        return false;
    const bool started = ServiceStart(FControl, FServiceName, kThisComputer, false, nullptr);
    if (started)
        beginBinding(saStart);
    return started;
}

bool TServiceManager::stop()
{
    if (!isInstalled())
        return false;
    if (statusText() == kServiceStoppedText)
        return true;
    if (statusText() != kServiceRunningText)
        return false;
    const bool stopped = ServiceStop(FControl, FServiceName, kThisComputer);
    if (stopped)
        beginBinding(saStop);
    return stopped;
}

void TServiceManager::beginBinding(TServiceAction Action)
{
    FlastAction = Action;
    if (FOnStartBinding)
        FOnStartBinding(Action);
    FTimer->setEnabled(true);
}

void TServiceManager::checkBinding()
{
    // Done means the status matches the action. A stop, for instance, counts as done as soon as
    // the status is no longer the running text.
    const bool complete = (FlastAction == saInstall && isInstalled()) ||
                          (FlastAction == saUninstall && !isInstalled()) || (FlastAction == saStart && isRunning()) ||
                          (FlastAction == saStop && !isRunning());
    if (!complete)
        return;
    FTimer->setEnabled(false);
    // The wait is over before the handler runs, so that an action the handler issues starts a
    // wait of its own instead of being wiped out.
    const TServiceAction finished = std::exchange(FlastAction, saNone);
    if (FOnStopBinding)
        FOnStopBinding(finished);
}

const TOnStartBinding& TServiceManager::OnStartBinding() const
{
    return FOnStartBinding;
}

void TServiceManager::setOnStartBinding(TOnStartBinding handler)
{
    FOnStartBinding = std::move(handler);
}

const TOnStopBinding& TServiceManager::OnStopBinding() const
{
    return FOnStopBinding;
}

void TServiceManager::setOnStopBinding(TOnStopBinding handler)
{
    FOnStopBinding = std::move(handler);
}

} // namespace tarvik
