#include "service/WindowsServiceBackend.h"

#include <windows.h>

#include <iterator>
#include <memory>
#include <string_view>
#include <type_traits>

#include "service/ServiceManager.h"
#include "service/SystemServiceBackend.h"

namespace tarvik {
namespace {

// UTF-8 text as UTF-16, NUL characters within it kept.
std::wstring Wide(std::string_view text)
{
    if (text.empty())
        return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

// Owns a handle of the service control manager or of one of its services.
struct ServiceHandleCloser {
    void operator()(SC_HANDLE handle) const { ::CloseServiceHandle(handle); }
};
using ScHandle = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, ServiceHandleCloser>;

ScHandle OpenManager(DWORD access)
{
    return ScHandle(::OpenSCManagerW(nullptr, nullptr, access));
}

// The service `name` opened for `access`; null when the manager or the service cannot be opened.
ScHandle OpenService(const std::string& name, DWORD access)
{
    const ScHandle manager = OpenManager(SC_MANAGER_CONNECT);
    if (!manager || name.empty())
        return nullptr;
    return ScHandle(::OpenServiceW(manager.get(), Wide(name).c_str(), access));
}

// As the Linux units' Restart=on-failure: the manager starts a service again after it failed,
// whether its process died or its run ended with an error (the flag); 5 s after its first and
// second failure and a minute after any later one, counting afresh after an hour without a
// failure. The installer sets the same (packaging/windows/MsiServiceConfigFailureActions.idt).
void RestartAfterFailures(SC_HANDLE service)
{
    SC_ACTION actions[] = {{SC_ACTION_RESTART, 5000}, {SC_ACTION_RESTART, 5000}, {SC_ACTION_RESTART, 60000}};
    SERVICE_FAILURE_ACTIONSW failureActions{};
    failureActions.dwResetPeriod = 3600;
    failureActions.cActions = static_cast<DWORD>(std::size(actions));
    failureActions.lpsaActions = actions;
    SERVICE_FAILURE_ACTIONS_FLAG onErrorsToo{TRUE};
    ::ChangeServiceConfig2W(service, SERVICE_CONFIG_FAILURE_ACTIONS, &failureActions);
    ::ChangeServiceConfig2W(service, SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, &onErrorsToo);
}

// The registration of the event source named as the service (see sys::WriteServiceLog), without
// which the event log shows each of its lines with a note that the event's description is missing.
std::wstring EventSourceKey(const std::string& name)
{
    return L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\" + Wide(name);
}

// The source's messages are the service program's message table, of the three event types.
void AddEventSource(const ServiceDefinition& definition)
{
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, EventSourceKey(definition.name).c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                          nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return;
    }
    const std::wstring file = Wide(definition.programPath);
    const DWORD types = EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;
    ::RegSetValueExW(key, L"EventMessageFile", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(file.c_str()),
                     static_cast<DWORD>((file.size() + 1) * sizeof(wchar_t)));
    ::RegSetValueExW(key, L"TypesSupported", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&types), sizeof types);
    ::RegCloseKey(key);
}

} // namespace

std::shared_ptr<ServiceBackend> SystemServiceBackend()
{
    return std::make_shared<WindowsServiceBackend>();
}

std::optional<std::string> ServiceCommandLine(const ServiceDefinition& definition)
{
    const std::string& path = definition.programPath;
    if (path.empty() || path.find('"') != std::string::npos)
        return std::nullopt;
    const char* command = definition.name == kPushServiceName ? "receive" : "run";
    return "\"" + path + "\" " + command;
}

bool WindowsServiceBackend::isKnown(const std::string& name)
{
    return OpenService(name, SERVICE_QUERY_STATUS) != nullptr;
}

bool WindowsServiceBackend::create(const ServiceDefinition& definition)
{
    const auto commandLine = ServiceCommandLine(definition);
    if (!commandLine || definition.name.empty())
        return false;
    const ScHandle manager = OpenManager(SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE);
    if (!manager)
        return false;
    // The dependencies as the manager takes them: each name ended by a NUL, the list by one more.
    std::wstring dependencies;
    for (const std::string& dependency : definition.dependencies)
        dependencies += Wide(dependency) + L'\0';
    dependencies += L'\0';
    const ScHandle service(::CreateServiceW(
        manager.get(), Wide(definition.name).c_str(), Wide(definition.displayName).c_str(), SERVICE_ALL_ACCESS,
        SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, Wide(*commandLine).c_str(), nullptr,
        nullptr, definition.dependencies.empty() ? nullptr : dependencies.c_str(), nullptr, nullptr));
    if (!service)
        return false;
    RestartAfterFailures(service.get());
    AddEventSource(definition);
    return true;
}

bool WindowsServiceBackend::start(const std::string& name)
{
    const ScHandle service = OpenService(name, SERVICE_START);
    return service && ::StartServiceW(service.get(), 0, nullptr);
}

bool WindowsServiceBackend::stop(const std::string& name)
{
    const ScHandle service = OpenService(name, SERVICE_STOP);
    SERVICE_STATUS status{};
    return service && ::ControlService(service.get(), SERVICE_CONTROL_STOP, &status);
}

bool WindowsServiceBackend::remove(const std::string& name)
{
    const ScHandle service = OpenService(name, DELETE);
    if (!service || !::DeleteService(service.get()))
        return false;
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, EventSourceKey(name).c_str());
    return true;
}

std::optional<ServiceState> WindowsServiceBackend::queryState(const std::string& name)
{
    const ScHandle service = OpenService(name, SERVICE_QUERY_STATUS);
    SERVICE_STATUS status{};
    if (!service || !::QueryServiceStatus(service.get(), &status))
        return std::nullopt;
    // The manager's states are the numbers of ServiceState.
    if (status.dwCurrentState < SERVICE_STOPPED || status.dwCurrentState > SERVICE_PAUSED)
        return ServiceState::Other;
    return static_cast<ServiceState>(status.dwCurrentState);
}

int WindowsServiceBackend::managerAccessError()
{
    if (OpenManager(SC_MANAGER_ALL_ACCESS))
        return 0;
    const DWORD error = ::GetLastError();
    return error != 0 ? static_cast<int>(error) : ERROR_ACCESS_DENIED;
}

} // namespace tarvik
