#include "push/PushService.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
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
    // The copy is read whole each time rather than judged by its change time, which some systems
    // keep to the second only (Windows' C runtime): two writes within a second are both heard.
    const std::string file = PushDevicesFilePath();
    std::vector<PushDevice> devices;
    try {
        devices = ReadPushDevicesFile().value_or(std::vector<PushDevice>{});
    } catch (const std::exception& e) {
        // A copy that cannot be read must not turn every terminal away until it can.
        if (FDevicesError != e.what())
            Journal(eltError, std::string(e.what()) + "; the terminals of the last copy read are heard meanwhile");
        FDevicesError = e.what();
        return;
    }
    if (FHeardDevices == devices && FDevicesError.empty())
        return;
    FDevicesError.clear();
    FHeardDevices = devices;
    const std::size_t count = devices.size();
    // Heard before it is said: whoever reads the line may call at once.
    FReceiver->SetDevices(std::move(devices));
    Journal(eltInfo, "receiving pushed records of " + std::to_string(count) +
                         " terminals from the device list's copy " + file);
}

void PushService::Journal(TEnrollLogType type, const std::string& text) const
{
    if (FOptions.Journal)
        FOptions.Journal(type, text);
}

void PushService::Run(std::stop_token stop)
{
    std::jthread watcher([this](std::stop_token ended) {
        std::mutex lock;
        std::condition_variable_any wake;
        std::unique_lock held(lock);
        while (!wake.wait_for(held, ended, kDevicesCheckEvery, [&] { return ended.stop_requested(); }))
            LoadDevices();
    });
    const std::stop_callback stopping(stop, [this] { FReceiver->Stop(); });
    FReceiver->Run();
}

} // namespace tarvik::push
