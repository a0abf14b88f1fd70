#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "TempFiles.h"
#include "service/ServiceRoutines.h"
#include "service/WindowsServiceBackend.h"

namespace tarvik {

// A service of the test's own under the real service manager, deleted at the end whatever happened.
class WindowsServiceManager : public testing::Test {
protected:
    void TearDown() override { control.backend->remove(name); }

    // Waits, with a bound, until the service's state text is `text`; true when it came.
    bool reaches(const std::string& text)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (ServiceStatusText(control, name, "") != text) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::yield();
        }
        return true;
    }

    // The registered event source named as the service: a value of its registry key as text, or
    // nothing when the key or the value is not there.
    std::optional<std::wstring> eventSourceValue(const wchar_t* value) const
    {
        const std::wstring key =
            L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\" + std::wstring(name.begin(), name.end());
        wchar_t text[1024] = {};
        DWORD number = 0;
        DWORD type = 0;
        DWORD bytes = sizeof text;
        if (::RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), value, RRF_RT_ANY | RRF_NOEXPAND, &type, text, &bytes) !=
            ERROR_SUCCESS) {
            return std::nullopt;
        }
        if (type == REG_DWORD) {
            std::memcpy(&number, text, sizeof number);
            return std::to_wstring(number);
        }
        return text;
    }

    const ServiceControl control{std::make_shared<WindowsServiceBackend>(), nullptr};
    const std::string name = "TarvikTest" + std::to_string(::GetCurrentProcessId());
    test::TempDir dir;
};

} // namespace tarvik
