#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

#include "ServiceMessages.h"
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
        const SC_HANDLE service =
            ::OpenServiceW(manager, std::wstring(name.begin(), name.end()).c_str(), SERVICE_QUERY_STATUS);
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

TEST_F(TarvikServiceUnderTheManager, TheEventLogShowsEachLineWholeThroughTheProgramsMessageTable)
{
    const fs::path program = fs::absolute(dir.path() / "tarvik-service.exe");
    fs::copy_file(TARVIK_SERVICE_PROGRAM, program);
    ASSERT_TRUE(ServiceCreate(control, name, "Tarvik event test", program.string(), {}, "", false, nullptr));

    // As the event viewer does: the message file that the service's event source names, its
    // message for the event that the service writes, the line put in.
    const auto file = eventSourceValue(L"EventMessageFile");
    ASSERT_EQ(file, program.wstring());
    const HMODULE messages =
        ::LoadLibraryExW(file->c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(messages, nullptr) << ::GetLastError();
    const std::shared_ptr<void> freed(nullptr, [messages](void*) { ::FreeLibrary(messages); });
    for (const std::wstring line :
         {L"Started", L"\u062c\u0647\u0627\u0632 1: Not Connected", L"100% of 3 records; %1 and %n stay as they are"}) {
        DWORD_PTR inserts[] = {reinterpret_cast<DWORD_PTR>(line.c_str())};
        wchar_t text[512] = {};
        const DWORD length =
            ::FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY, messages, TARVIK_EVENT_LINE,
                             0, text, static_cast<DWORD>(std::size(text)), reinterpret_cast<va_list*>(inserts));
        ASSERT_NE(length, DWORD{0}) << "no message " << TARVIK_EVENT_LINE << ": " << ::GetLastError();
        EXPECT_EQ(std::wstring(text, length), line);
    }
}

} // namespace
} // namespace tarvik
