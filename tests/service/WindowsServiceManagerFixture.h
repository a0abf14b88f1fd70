#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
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

    const ServiceControl control{std::make_shared<WindowsServiceBackend>(), nullptr};
    const std::string name = "TarvikTest" + std::to_string(::GetCurrentProcessId());
    test::TempDir dir;
};

} // namespace tarvik
