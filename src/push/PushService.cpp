#include "push/PushService.h"

#include <sys/stat.h>
#include <thread>

#include "env/IniFile.h"
#include "env/ProgramFolder.h"
#include "env/Settings.h"
#include "push/PushFiles.h"
#include "push/PushLimits.h"

namespace tarvik::push {

namespace {

// How often the device list file is looked at for changes.
constexpr std::chrono::seconds kDevicesCheckEvery{2};

int64_t ChangeStamp(const std::string& file)
{
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return 0;
    return static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

} // namespace

PushListen LoadPushListen()
{
    const IniDocument settings = ReadIniFile(GetSettingsFilePath());
    PushListen listen;
    const int32_t port = IniInteger(settings.Value(kSettingsSection, kKeyPushPort), kDefaultPushPort);
    listen.Port = port >= 1 && port <= 65535 ? port : kDefaultPushPort;
    listen.Address = IniString(settings.Value(kSettingsSection, kKeyPushAddress), listen.Address);
    if (listen.Address.empty())
        listen.Address = "0.0.0.0";
    return listen;
}

PushService::PushService(PushServiceOptions options) : FOptions(std::move(options))
{
    const PushListen listen = LoadPushListen();
    PushReceiverSettings settings;
    settings.Address = listen.Address;
    settings.Port = FOptions.Port.value_or(listen.Port);
    settings.Folder = PushFolderPath();
    settings.Limits = LoadPushLimits();
    settings.Journal = FOptions.Journal;
    settings.OnStored = FOptions.OnStored;
    FReceiver = std::make_unique<PushReceiver>(settings);
    LoadDevices();
}

PushService::~PushService() = default;

void PushService::LoadDevices()
{
    const std::string file = PushDevicesFilePath();
    const int64_t stamp = ChangeStamp(file);
    if (stamp == FDevicesStamp)
        return;
    FDevicesStamp = stamp;
    std::vector<PushDevice> devices;
    try {
        devices = ReadPushDevicesFile().value_or(std::vector<PushDevice>{});
    } catch (const std::exception& e) {
        if (FOptions.Journal)
            FOptions.Journal(JournalLevel::Error, e.what());
    }
    if (FOptions.Journal)
        FOptions.Journal(JournalLevel::Info, "receiving pushed records of " + std::to_string(devices.size()) +
                                                 " terminals from the device list's copy " + file);
    FReceiver->SetDevices(std::move(devices));
}

void PushService::Run()
{
    std::thread watcher([this] {
        std::unique_lock lock(FMutex);
        while (!FStopped.wait_for(lock, kDevicesCheckEvery, [this] { return FStop; }))
            LoadDevices();
    });
    FReceiver->Run();
    Stop();
    watcher.join();
}

void PushService::Stop()
{
    {
        std::lock_guard lock(FMutex);
        FStop = true;
    }
    FStopped.notify_all();
    FReceiver->Stop();
}

} // namespace tarvik::push
