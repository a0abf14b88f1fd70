#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "RecordingSdk.h"
#include "SimTestSupport.h"
#include "core/EnrollDevice.h"
#include "device/SharedSdk.h"

namespace tarvik::test {

// A log line as the list holds it: its text, and the kind and device of its record.
struct LoggedLine {
    std::string text;
    TEnrollLogType type;
    friend bool operator==(const LoggedLine&, const LoggedLine&) = default;
    friend std::ostream& operator<<(std::ostream& os, const LoggedLine& l)
    {
        return os << "{\"" << l.text << "\", " << int(l.type) << "}";
    }
};

inline std::vector<LoggedLine> LinesOf(const TLogStrings& list, int32_t deviceId)
{
    std::vector<LoggedLine> lines;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        EXPECT_EQ(list[i].Log->DeviceId, deviceId);
        EXPECT_EQ(list[i].Log->LogText, list[i].Text);
        lines.push_back({list[i].Text, list[i].Log->LogType});
    }
    return lines;
}

// Device code reaches the terminal through the shared SDK object; here that object is the
// network SDK layer under deadlines fit for loopback, and every call it gets is noted.
class SharedSdkTest : public ::testing::Test {
protected:
    void SetUp() override { UseTimeouts(GenerousTimeouts()); }
    void TearDown() override { SetSharedSdkFactory({}); }

    void UseTimeouts(SdkTimeouts timeouts)
    {
        SetSharedSdkFactory(
            [calls = calls_, timeouts] { return std::make_unique<RecordingSdk>(CreateNetworkSdk(timeouts), calls); });
    }

    static std::unique_ptr<TEnrollDevice> NetworkDevice(TEnrollDevType type, uint16_t port,
                                                        const std::string& password = "")
    {
        auto device = std::make_unique<TEnrollDevice>(7);
        device->DeviceName = "Gate A";
        device->DeviceType = type;
        device->DeviceConnSettings = {edcEtherNet, "", 0, "127.0.0.1", port, password};
        return device;
    }

    std::shared_ptr<std::vector<std::string>> calls_ = std::make_shared<std::vector<std::string>>();
};

// Deadlines short enough that a test of a silent terminal ends quickly.
inline SdkTimeouts ShortTimeouts()
{
    SdkTimeouts t;
    t.connect = std::chrono::milliseconds(300);
    t.answer = std::chrono::milliseconds(300);
    t.transfer = std::chrono::milliseconds(1000);
    return t;
}

} // namespace tarvik::test
