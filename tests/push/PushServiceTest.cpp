#include <gtest/gtest.h>

#include "ProgramFolderFixture.h"
#include "TempFiles.h"
#include "env/ProgramFolder.h"
#include "push/PushService.h"

namespace tarvik::push {
namespace {

TEST(PushService, ListensWhereTheSettingsSayOrOnTheDefaults)
{
    struct Case {
        const char* settings; // none: no settings file
        const char* address;
        int port;
    };
    const Case cases[] = {
        {nullptr, "0.0.0.0", 8081},
        {"[Public]\n_PushPort=9090\n_PushAddress=10.0.0.5\n", "10.0.0.5", 9090},
        {"[public]\n_pushport=0x2000\n", "0.0.0.0", 8192},
        {"[Public]\n_PushPort=70000\n_PushAddress=\n", "0.0.0.0", 8081},
        {"[Public]\n_PushPort=0\n", "0.0.0.0", 8081},
        {"[Public]\n_PushPort=eighty\n", "0.0.0.0", 8081},
        {"[Other]\n_PushPort=9090\n", "0.0.0.0", 8081},
    };
    for (const Case& c : cases) {
        const test::ProgramFolderFixture programFolder;
        if (c.settings)
            test::WriteFile(GetSettingsFilePath(), c.settings);
        const PushListen listen = LoadPushListen();
        EXPECT_EQ(listen.Address, c.address) << (c.settings ? c.settings : "no file");
        EXPECT_EQ(listen.Port, c.port) << (c.settings ? c.settings : "no file");
    }
}

TEST(PushService, HearsThePushDevicesWithASerialNumberFromTheirAddress)
{
    TEnrollDevicesList list;
    const auto add = [&](int32_t id, TEnrollDevConnectType type, const char* serial, const char* address) {
        TEnrollDevice& d = list.AddDevice();
        d.DeviceId = id;
        d.DeviceConnSettings.ConnectionType = type;
        d.DeviceConnSettings.IpAddress = address;
        d.DeviceSerialNo = serial;
    };
    add(1, edcPush, "CQZ7", "");
    add(2, edcPush, "", "10.0.0.9");         // no serial number: never heard
    add(3, edcEtherNet, "NET1", "10.0.0.3"); // read over the network, not pushing
    add(4, edcPush, "FAR1", "10.0.0.4");
    const std::vector<PushDevice> devices = PushDevicesOf(list);
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].DeviceId, 1);
    EXPECT_EQ(devices[0].Serial, "CQZ7");
    EXPECT_EQ(devices[0].Address, "");
    EXPECT_EQ(devices[1].DeviceId, 4);
    EXPECT_EQ(devices[1].Address, "10.0.0.4");
}

} // namespace
} // namespace tarvik::push
