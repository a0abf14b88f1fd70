#include <gtest/gtest.h>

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
        test::TempDir dir;
        test::ScopedEnv appData("TARVIK_COMMON_APPDATA", dir.path().string());
        if (c.settings)
            test::WriteFile(GetSettingsFilePath(), c.settings);
        const PushListen listen = LoadPushListen();
        EXPECT_EQ(listen.Address, c.address) << (c.settings ? c.settings : "no file");
        EXPECT_EQ(listen.Port, c.port) << (c.settings ? c.settings : "no file");
    }
}

// The receiver's copy of the device list: written with it, read by the receiver, without passwords.
TEST(PushService, HearsThePushDevicesWithASerialNumberFromTheirAddressThroughItsOwnCopy)
{
    test::TempDir dir;
    const test::ScopedEnv appData{"TARVIK_COMMON_APPDATA", dir.path().string()};
    ASSERT_FALSE(GetProgramFolder(true).empty());
    EXPECT_EQ(ReadPushDevicesFile(), std::nullopt);
    TEnrollDevicesList list;
    const auto add = [&](int32_t id, TEnrollDevConnectType type, const char* serial, const char* address) {
        TEnrollDevice& d = list.AddDevice();
        d.DeviceId = id;
        d.DeviceConnSettings.ConnectionType = type;
        d.DeviceConnSettings.IpAddress = address;
        d.DeviceConnSettings.CommPassword = "secret" + std::to_string(id);
        d.DeviceSerialNo = serial;
    };
    add(1, edcPush, "CQZ7", "");
    add(2, edcPush, "", "10.0.0.9");         // no serial number: never heard
    add(3, edcEtherNet, "NET1", "10.0.0.3"); // read over the network, not pushing
    add(4, edcPush, "FAR1", "10.0.0.4");
    add(5, edcPush, "TAB\tBED", "");         // no terminal's serial, and no line of the copy
    const std::vector<PushDevice> devices{{1, "CQZ7", ""}, {4, "FAR1", "10.0.0.4"}};
    EXPECT_EQ(PushDevicesOf(list), devices);

    WritePushDevicesFile(list);
    EXPECT_EQ(ReadPushDevicesFile(), devices);
    const std::string copy = test::ReadFile(PushDevicesFilePath());
    EXPECT_EQ(copy, "1\tCQZ7\t\n4\tFAR1\t10.0.0.4\n");
    EXPECT_EQ(std::filesystem::status(PushDevicesFilePath()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0644));
}

} // namespace
} // namespace tarvik::push
