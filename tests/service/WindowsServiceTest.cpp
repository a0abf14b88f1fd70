/*
 * Tests the Windows service backend. First it checks the command line built for each service.
 * Then, under the real service manager through the WindowsServiceManager fixture, it creates,
 * starts, stops and deletes a service. It also checks the configuration and event source that
 * creation registers, and the failure actions it sets. QueryConfig reads what the manager stored,
 * through the service API and the registry, so the checks do not rest on what the routines
 * themselves report.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "WindowsServiceManagerFixture.h"
#include "service/ServiceAccess.h"
#include "service/ServiceManager.h"
#include "service/ServiceRoutines.h"
#include "service/WindowsServiceBackend.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The push service name gets the "receive" argument, and any other name gets "run". A quote in the
// path, or an empty path, gives no command line.
TEST(WindowsServiceBackend, TheCommandLineQuotesTheProgramAndNamesItsCommand)
{
    const struct {
        const char* name;
        const char* path;
        std::optional<std::string> commandLine;
    } table[] = {
        {"Tarvik", "C:\\Program Files\\Tarvik\\tarvik-service.exe",
         "\"C:\\Program Files\\Tarvik\\tarvik-service.exe\" run"},
        {kPushServiceName, "C:\\Program Files\\Tarvik\\tarvik-service.exe",
         "\"C:\\Program Files\\Tarvik\\tarvik-service.exe\" receive"},
        {"Tarvik", "C:\\Tarvik\\tarvik-service.exe", "\"C:\\Tarvik\\tarvik-service.exe\" run"},
        {"Tarvik", "C:\\Tar\"vik\\tarvik-service.exe", std::nullopt},
        {"Tarvik", "", std::nullopt},
    };
    for (const auto& c : table)
        EXPECT_EQ(ServiceCommandLine({c.name, c.name, c.path, {}}), c.commandLine) << c.path;
}

// The configuration that the manager keeps for a service.
struct ServiceConfig {
    // The stored binary path, with its arguments.
    std::wstring commandLine;
    std::wstring displayName;
    std::wstring dependencies; // each ended by a NUL
    DWORD startType = 0;
    DWORD serviceType = 0;
};

// Gives back nothing when the manager or the service cannot be opened, or when its configuration
// cannot be read. Dependencies are read only once the configuration was read.
std::optional<ServiceConfig> QueryConfig(const std::string& name)
{
    const SC_HANDLE manager = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    const SC_HANDLE service =
        manager ? ::OpenServiceW(manager, std::wstring(name.begin(), name.end()).c_str(), SERVICE_QUERY_CONFIG)
                : nullptr;
    std::optional<ServiceConfig> result;
    DWORD size = 0;
    // The first call, with no buffer, is expected to fail with ERROR_INSUFFICIENT_BUFFER and to
    // report the byte count it needs in size.
    if (service && !::QueryServiceConfigW(service, nullptr, 0, &size) &&
        ::GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        std::string buffer(size, '\0');
        auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
        if (::QueryServiceConfigW(service, config, size, &size)) {
            result = ServiceConfig{
                config->lpBinaryPathName, config->lpDisplayName, {}, config->dwStartType, config->dwServiceType};
        }
    }
    // The dependencies from where the manager keeps them (Wine's QueryServiceConfigW leaves them out).
    wchar_t dependencies[512] = {};
    // RegGetValueW takes the buffer size in bytes, not characters.
    DWORD bytes = sizeof dependencies;
    const std::wstring key = L"System\\CurrentControlSet\\Services\\" + std::wstring(name.begin(), name.end());
    if (result && ::RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"DependOnService", RRF_RT_REG_MULTI_SZ, nullptr,
                                 dependencies, &bytes) == ERROR_SUCCESS) {
        // A multi-string holds NUL-ended entries and ends with an empty one, so the walk stops at
        // the first entry that starts with a NUL.
        for (const wchar_t* entry = dependencies; *entry; entry += wcslen(entry) + 1)
            result->dependencies += std::wstring(entry) + L'\0';
    }
    if (service)
        ::CloseServiceHandle(service);
    if (manager)
        ::CloseServiceHandle(manager);
    return result;
}

TEST_F(WindowsServiceManager, TheServiceRoutinesCreateStartStopAndDeleteAService)
{
    // CheckSCManagerAccess gives 0 when the manager can be opened for these calls.
    ASSERT_EQ(CheckSCManagerAccess(*control.backend), 0) << "the tests run as an administrator";
    // The service program in a folder whose name holds a space, as under "Program Files".
    const fs::path program = fs::absolute(dir.path() / "Tarvik test" / "tarvik-service.exe");
    fs::create_directories(program.parent_path());
    // The program named by TARVIK_TEST_SERVICE_FIXTURE is copied into the folder with the blank,
    // and registered from there.
    fs::copy_file(TARVIK_TEST_SERVICE_FIXTURE, program);
    const std::string path = program.string();

    EXPECT_EQ(ServiceStatusText(control, name, ""), kServiceNotExistText);
    ASSERT_TRUE(ServiceCreate(control, name, "Tarvik test service", path, {}, "", false, nullptr));
    EXPECT_FALSE(ServiceCreate(control, name, "Tarvik test service", path, {}, "", false, nullptr))
        << "the name is taken";
    EXPECT_EQ(ServiceStatusText(control, name, ""), kServiceStoppedText);

    ASSERT_TRUE(ServiceStart(control, name, "", false, nullptr));
    // A start or stop call returns before the new state is reported, so the state is polled.
    EXPECT_TRUE(reaches(kServiceRunningText));
    EXPECT_FALSE(ServiceStart(control, name, "", false, nullptr)) << "only a stopped service takes a start";

    ASSERT_TRUE(ServiceStop(control, name, ""));
    EXPECT_TRUE(reaches(kServiceStoppedText));
    EXPECT_FALSE(ServiceStop(control, name, "")) << "a stopped service takes no stop";

    ASSERT_TRUE(ServiceDelete(control, name, ""));
    EXPECT_TRUE(reaches(kServiceNotExistText));
    EXPECT_FALSE(ServiceDelete(control, name, ""));
}

TEST_F(WindowsServiceManager, CreateRegistersAnAutomaticServiceOfItsOwnProcess)
{
    const std::string path = "C:\\Program Files\\Tarvik\\tarvik-service.exe";
    // The blank and empty dependencies are dropped. The non-ASCII display name must arrive as the
    // same wide characters.
    ASSERT_TRUE(ServiceCreate(control, name, "Tarvik عربي", path, {"RpcSs", " ", "", "Tcpip"}, "", false, nullptr));
    const auto config = QueryConfig(name);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->commandLine, L"\"C:\\Program Files\\Tarvik\\tarvik-service.exe\" run");
    EXPECT_EQ(config->displayName, L"Tarvik \u0639\u0631\u0628\u064a");
    // The length 12 is given explicitly because the literal holds NULs: "RpcSs" plus NUL is 6, and
    // "Tcpip" plus NUL is 6.
    EXPECT_EQ(config->dependencies, std::wstring(L"RpcSs\0Tcpip\0", 12));
    EXPECT_EQ(config->startType, static_cast<DWORD>(SERVICE_AUTO_START));
    // Masked, because the service type may carry other bits.
    EXPECT_EQ(config->serviceType & SERVICE_WIN32_OWN_PROCESS, static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS));
    // A computer name other than empty is refused.
    EXPECT_FALSE(ServiceCreate(control, name, "x", path, {}, "other", false, nullptr))
        << "only this computer's services";
}

TEST_F(WindowsServiceManager, CreateRegistersTheEventSourceOfTheServiceAndDeleteRemovesIt)
{
    const std::string path = "C:\\Program Files\\Tarvik\\tarvik-service.exe";
    ASSERT_TRUE(ServiceCreate(control, name, "Tarvik test service", path, {}, "", false, nullptr));
    // The event log reads the service's lines through the program's message table, of every type
    // of event the program writes: error (1), warning (2) and information (4).
    EXPECT_EQ(eventSourceValue(L"EventMessageFile"), L"C:\\Program Files\\Tarvik\\tarvik-service.exe");
    // 7 is 1 + 2 + 4, the three event types together.
    EXPECT_EQ(eventSourceValue(L"TypesSupported"), L"7");

    ASSERT_TRUE(ServiceDelete(control, name, ""));
    EXPECT_EQ(eventSourceValue(L"EventMessageFile"), std::nullopt);
    EXPECT_EQ(eventSourceValue(L"TypesSupported"), std::nullopt);
}

TEST_F(WindowsServiceManager, CreateHasTheManagerRestartTheServiceAfterAFailure)
{
    ASSERT_TRUE(
        ServiceCreate(control, name, "Tarvik test service", "C:\\Tarvik\\tarvik-service.exe", {}, "", false, nullptr))
        << "a manager that keeps no failure actions takes the service all the same";
    const SC_HANDLE manager = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    const SC_HANDLE service =
        ::OpenServiceW(manager, std::wstring(name.begin(), name.end()).c_str(), SERVICE_QUERY_CONFIG);
    // A null shared_ptr with a deleter still runs the deleter, so both handles close however the
    // test ends, GTEST_SKIP included.
    const std::shared_ptr<void> closed(nullptr, [&](void*) {
        ::CloseServiceHandle(service);
        ::CloseServiceHandle(manager);
    });
    // Aligned because the bytes are read as a SERVICE_FAILURE_ACTIONSW. The action array that the
    // struct points to is stored in the same buffer.
    alignas(SERVICE_FAILURE_ACTIONSW) BYTE buffer[1024];
    DWORD size = 0;
    const bool read = ::QueryServiceConfig2W(service, SERVICE_CONFIG_FAILURE_ACTIONS, buffer, sizeof buffer, &size);
    const DWORD error = read ? ERROR_SUCCESS : ::GetLastError();
    // ERROR_INVALID_LEVEL means that this manager does not know failure actions at all.
    if (error == ERROR_INVALID_LEVEL)
        GTEST_SKIP() << "this service manager keeps no failure actions (Wine's)";
    ASSERT_TRUE(read) << error;
    const auto* failure = reinterpret_cast<const SERVICE_FAILURE_ACTIONSW*>(buffer);
    // 3600 seconds: the failure count starts again after an hour without a failure.
    EXPECT_EQ(failure->dwResetPeriod, DWORD{3600});
    ASSERT_EQ(failure->cActions, DWORD{3});
    // Restarted 5 s after the first and second failure, a minute after any later one.
    for (DWORD i = 0; i < failure->cActions; ++i) {
        EXPECT_EQ(failure->lpsaActions[i].Type, SC_ACTION_RESTART) << i;
        // Indexes 0 and 1 expect 5000 ms and index 2 expects 60000 ms. The manager repeats the
        // last action for any further failure.
        EXPECT_EQ(failure->lpsaActions[i].Delay, i < 2 ? DWORD{5000} : DWORD{60000}) << i;
    }
    // A run that ends with an error is a failure too, not only a process that died.
    SERVICE_FAILURE_ACTIONS_FLAG flag{};
    ASSERT_TRUE(::QueryServiceConfig2W(service, SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, reinterpret_cast<BYTE*>(&flag),
                                       sizeof flag, &size));
    EXPECT_TRUE(flag.fFailureActionsOnNonCrashFailures);
}

} // namespace
} // namespace tarvik
