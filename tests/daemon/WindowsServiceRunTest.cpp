#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "WindowsServiceManagerFixture.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
// tarvik-service.exe run as a service of the real service manager, made and removed through the
// service routines.
class TarvikServiceUnderTheManager : public WindowsServiceManager {
protected:
    // The exit code that the manager keeps of the service's last run.
    DWORD exitCode() const
    {
        SERVICE_STATUS status{};
        const SC_HANDLE manager = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
        const SC_HANDLE service = ::OpenServiceW(manager, std::wstring(name.begin(), name.end()).c_str(),
                                                 SERVICE_QUERY_STATUS);
        const bool read = ::QueryServiceStatus(service, &status);
        ::CloseServiceHandle(service);
        ::CloseServiceHandle(manager);
        return read ? status.dwWin32ExitCode : ~DWORD{0};
    }
};

TEST_F(TarvikServiceUnderTheManager, RunRegistersReportsRunningAndEndsCleanlyAtTheManagersStop)
{
    // The program in a folder whose name holds a space, as under "Program Files".
    const fs::path program = fs::absolute(dir.path() / "Tarvik test" / "tarvik-service.exe");
    fs::create_directories(program.parent_path());
    fs::copy_file(TARVIK_SERVICE_PROGRAM, program);
    ASSERT_TRUE(ServiceCreate(control, name, "Tarvik run test", program.string(), {}, "", false, nullptr));

    ASSERT_TRUE(ServiceStart(control, name, "", false, nullptr));
    // Running is reported once the run has written its first journal line and is ready.
    ASSERT_TRUE(reaches(kServiceRunningText));

    ASSERT_TRUE(ServiceStop(control, name, ""));
    ASSERT_TRUE(reaches(kServiceStoppedText)) << "the stop reached the run, which ended";
    EXPECT_EQ(exitCode(), DWORD{NO_ERROR}) << "the run ended as it does after a stop, with success";

    ASSERT_TRUE(ServiceDelete(control, name, ""));
    EXPECT_TRUE(reaches(kServiceNotExistText));
}

} // namespace
} // namespace tarvik
