/*
 * Tests RunAsService and WriteServiceLog outside a service and, on Windows, under the service
 * manager. The Windows test installs the sys_service_fixture program as a demand-start service
 * pointed at a temporary folder and starts it. It waits for the service to report running and
 * checks the file it wrote. It then sends a stop and checks that the service stopped with no error
 * code and wrote its closing file.
 */
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "TempFiles.h"
#include "sys/Folders.h"
#include "sys/ServiceProcess.h"

namespace tarvik::sys {
namespace {

TEST(ServiceProcessTest, OutsideAServiceTheLogIsStandardErrorAndTheBodyRunsDirectly)
{
    // Outside a service the log write returns false, and RunAsService just calls the body and
    // passes on its 7.
    EXPECT_FALSE(WriteServiceLog(3, "a line for standard error"));
    EXPECT_EQ(RunAsService("TarvikServiceProcessTest", [] { return 7; }), 7);
}

#ifdef _WIN32

using namespace std::chrono_literals;

// Long enough for any loaded machine; it only keeps a broken service from hanging the test.
constexpr auto kBound = 60s;

struct TCloseService {
    void operator()(SC_HANDLE handle) const { ::CloseServiceHandle(handle); }
};
using TServiceHandle = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, TCloseService>;

// The service's state once it is `state`, or the last one seen when `bound` passed first.
SERVICE_STATUS WaitForState(SC_HANDLE service, DWORD state)
{
    // The loop also ends when QueryServiceStatus fails, and the status is then returned as it was
    // last filled.
    SERVICE_STATUS status{};
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (::QueryServiceStatus(service, &status) && status.dwCurrentState != state &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms); // the manager has no call that waits for a state
    return status;
}

TEST(ServiceProcessTest, UnderTheServiceManagerItRunsReportsItsStatesAndStopsCleanly)
{
    const test::TempDir folder;
    const std::filesystem::path program = RunningProgram().parent_path() / "sys_service_fixture.exe";
    const std::wstring command = L"\"" + program.wstring() + L"\" \"" + folder.path().wstring() + L"\"";

    const TServiceHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    ASSERT_TRUE(manager) << ::GetLastError();
    const TServiceHandle service(::CreateServiceW(manager.get(), L"TarvikServiceProcessTest", L"Tarvik test",
                                                  SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                                                  SERVICE_ERROR_NORMAL, command.c_str(), nullptr, nullptr, nullptr,
                                                  nullptr, nullptr));
    ASSERT_TRUE(service) << ::GetLastError();
    // Declared after service so it is destroyed first. DeleteService therefore runs on every
    // return, a failed ASSERT included, while the service handle is still open.
    const std::shared_ptr<void> deleted(nullptr, [&service](void*) { ::DeleteService(service.get()); });

    ASSERT_TRUE(::StartServiceW(service.get(), 0, nullptr)) << ::GetLastError();
    EXPECT_EQ(WaitForState(service.get(), SERVICE_RUNNING).dwCurrentState, DWORD{SERVICE_RUNNING});
    // The fixture writes this text only when its WriteServiceLog returned true, that is, when its
    // log went to the service log.
    EXPECT_EQ(test::ReadFile(folder.path() / "started"), "service log\n");

    SERVICE_STATUS status{};
    ASSERT_TRUE(::ControlService(service.get(), SERVICE_CONTROL_STOP, &status)) << ::GetLastError();
    status = WaitForState(service.get(), SERVICE_STOPPED);
    EXPECT_EQ(status.dwCurrentState, DWORD{SERVICE_STOPPED});
    EXPECT_EQ(status.dwWin32ExitCode, DWORD{NO_ERROR});
    EXPECT_EQ(test::ReadFile(folder.path() / "ended"), "cleanly\n");
}

#endif

} // namespace
} // namespace tarvik::sys
