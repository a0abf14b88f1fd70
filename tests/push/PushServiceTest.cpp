#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "FileRights.h"
#include "HttpClient.h"
#include "Platform.h"
#include "ProgramFolderFixture.h"
#include "TempFiles.h"
#include "env/DevicesFile.h"
#include "env/ProgramFolder.h"
#include "env/PushDevicesFile.h"
#include "env/Settings.h"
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
        const test::ProgramFolderFixture programFolder;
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
        const test::ProgramFolderFixture programFolder;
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
    const test::ProgramFolderFixture programFolder;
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
    add(5, edcPush, "TAB\tBED", ""); // no terminal's serial, and no line of the copy
    const std::vector<PushDevice> devices{{1, "CQZ7", ""}, {4, "FAR1", "10.0.0.4"}};
    EXPECT_EQ(PushDevicesOf(list), devices);

    WritePushDevicesFile(list);
    EXPECT_EQ(ReadPushDevicesFile(), devices);
    const std::string copy = test::ReadFile(PushDevicesFilePath());
    EXPECT_EQ(copy, "1\tCQZ7\t\n4\tFAR1\t10.0.0.4\n");
    // Readable by the receiver's user: on Windows the rights of the folder, as any file made there.
    const std::filesystem::path plain = std::filesystem::path(PushDevicesFilePath()).parent_path() / "plain";
    test::WriteFile(plain, "made by the C++ library");
    EXPECT_EQ(test::RightsOf(PushDevicesFilePath()), test::kUnixPermissions ? "0644" : test::RightsOf(plain));
}

// The receiver of a program folder of its own on loopback, with its journal, serving on a thread.
class ReceiverOfAFolder {
public:
    ReceiverOfAFolder() { test::WriteFile(GetSettingsFilePath(), "[Public]\n_PushAddress=127.0.0.1\n"); }
    ~ReceiverOfAFolder()
    {
        FStop.request_stop();
        if (FServing.joinable())
            FServing.join();
        ResetSettings();
    }

    void Start()
    {
        PushServiceOptions options;
        options.Port = 0;
        options.Journal = [this](TEnrollLogType type, const std::string& text) {
            const std::lock_guard lock(FMutex);
            FJournal.push_back((type == eltError ? "error: " : "") + text);
            FGrew.notify_all();
        };
        FService = std::make_unique<PushService>(options);
        FServing = std::thread([this] { FService->Run(FStop.get_token()); });
    }

    // Whether the receiver hears the terminal `serial` now (its poll is answered).
    bool Hears(const std::string& serial)
    {
        sim::HttpClient client("127.0.0.1:" + std::to_string(FService->Port()));
        const auto answer = client.Get("/iclock/getrequest?SN=" + serial);
        return answer && answer->status == 200;
    }

    // Waits, within a bound, until `count` journal lines begin with `start`.
    bool WaitForLines(const std::string& start, std::size_t count)
    {
        return WaitForLines([&](const std::string& line) { return line.starts_with(start); }, count);
    }

    // Waits, within a bound, until `count` journal lines are such that `is(line)`.
    bool WaitForLines(const std::function<bool(const std::string&)>& is, std::size_t count)
    {
        std::unique_lock lock(FMutex);
        return FGrew.wait_for(lock, std::chrono::seconds{30}, [&] {
            return static_cast<std::size_t>(std::count_if(FJournal.begin(), FJournal.end(), is)) >= count;
        });
    }

private:
    test::TempDir FDir;
    test::ScopedEnv FAppData{"TARVIK_COMMON_APPDATA", FDir.path().string()};
    std::unique_ptr<PushService> FService;
    std::stop_source FStop;
    std::thread FServing;
    std::mutex FMutex;
    std::condition_variable FGrew;
    std::vector<std::string> FJournal;
};

void WritePushDevice(int32_t id, const std::string& serial)
{
    TEnrollDevicesList list;
    TEnrollDevice& device = list.AddDevice();
    device.DeviceId = id;
    device.DeviceConnSettings.ConnectionType = edcPush;
    device.DeviceSerialNo = serial;
    WriteDevicesFile(list);
}

// A copy of the device list that cannot be read is an error in the journal, and the terminals of
// the last copy read stay heard; a copy that can be read again is heard again.
TEST(PushService, AnUnreadableDeviceListIsAnErrorAndTheLastGoodListStays)
{
    ReceiverOfAFolder receiver;
    // A folder opens and fails to be read on POSIX systems; Windows refuses to open it.
    const auto unreadable = [](const std::string& line) {
        return (line.starts_with("error: Cannot read file ") || line.starts_with("error: Cannot open file ")) &&
               line.find('"' + PushDevicesFilePath() + '"') != std::string::npos;
    };
    // A folder in the copy's place cannot be read.
    std::filesystem::create_directories(PushDevicesFilePath());
    receiver.Start();
    EXPECT_TRUE(receiver.WaitForLines(unreadable, 1));
    EXPECT_FALSE(receiver.Hears("CQZ7"));

    std::filesystem::remove(PushDevicesFilePath());
    WritePushDevice(3, "CQZ7");
    ASSERT_TRUE(receiver.WaitForLines("receiving pushed records of 1 terminals", 1));
    EXPECT_TRUE(receiver.Hears("CQZ7"));

    std::filesystem::remove(PushDevicesFilePath());
    std::filesystem::create_directory(PushDevicesFilePath());
    ASSERT_TRUE(receiver.WaitForLines(unreadable, 2));
    EXPECT_TRUE(receiver.Hears("CQZ7"));

    std::filesystem::remove(PushDevicesFilePath());
    WritePushDevice(4, "FAR1");
    ASSERT_TRUE(receiver.WaitForLines("receiving pushed records of 1 terminals", 2));
    EXPECT_TRUE(receiver.Hears("FAR1"));
    EXPECT_FALSE(receiver.Hears("CQZ7"));

    // A change is heard though the copy's change time stays (a system that keeps it to the second).
    const auto changed = std::filesystem::last_write_time(PushDevicesFilePath());
    WritePushDevice(5, "NEAR");
    std::filesystem::last_write_time(PushDevicesFilePath(), changed);
    ASSERT_TRUE(receiver.WaitForLines("receiving pushed records of 1 terminals", 3));
    EXPECT_TRUE(receiver.Hears("NEAR"));
    EXPECT_FALSE(receiver.Hears("FAR1"));
}

} // namespace
} // namespace tarvik::push
