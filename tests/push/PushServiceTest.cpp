#include <gtest/gtest.h>

#include "TempFiles.h"
#include "env/ProgramFolder.h"
#include "push/PushLimits.h"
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

TEST(PushService, TakesItsLimitsFromTheSettingsOrTheDefaults)
{
    struct Case {
        const char* settings;
        std::size_t connections, perAddress;
        int64_t headerSecs, idleSecs;
        std::size_t rate;
        uint64_t quotaMB;
    };
    const Case cases[] = {
        {"", 4096, 64, 30, 60, 4096, 1024},
        {"[Public]\n_PushMaxConnections=100\n_PushMaxConnectionsPerAddress=5\n_PushHeaderTimeoutSecs=10\n"
         "_PushIdleTimeoutSecs=300\n_PushMinBodyRate=1000\n_PushSpoolQuotaMB=50\n",
         100, 5, 10, 300, 1000, 50},
        {"[Public]\n_PushMaxConnections=0\n_PushMaxConnectionsPerAddress=-3\n_PushHeaderTimeoutSecs=999999\n"
         "_PushSpoolQuotaMB=many\n",
         1, 1, 86400, 60, 4096, 1024},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        test::ScopedEnv appData("TARVIK_COMMON_APPDATA", dir.path().string());
        test::WriteFile(GetSettingsFilePath(), c.settings);
        const PushLimits limits = LoadPushLimits();
        EXPECT_EQ(limits.MaxConnections, c.connections) << c.settings;
        EXPECT_EQ(limits.MaxConnectionsPerAddress, c.perAddress) << c.settings;
        EXPECT_EQ(limits.HeaderTimeout.count(), c.headerSecs) << c.settings;
        EXPECT_EQ(limits.IdleTimeout.count(), c.idleSecs) << c.settings;
        EXPECT_EQ(limits.MinBodyRate, c.rate) << c.settings;
        EXPECT_EQ(limits.SpoolQuotaBytes, c.quotaMB * 1024 * 1024) << c.settings;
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
