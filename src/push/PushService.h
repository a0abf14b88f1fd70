#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "push/PushReceiver.h"

namespace tarvik::push {

inline constexpr const char* kKeyPushPort = "_PushPort";
inline constexpr const char* kKeyPushAddress = "_PushAddress";
inline constexpr int kDefaultPushPort = 8081;

// Where the receiver listens, from the settings file: `_PushPort` (8081) and `_PushAddress` (all
// interfaces). A missing or malformed value, or a port out of range, gives the default.
struct PushListen {
    std::string Address = "0.0.0.0";
    int Port = kDefaultPushPort;
};
PushListen LoadPushListen();

struct PushServiceOptions {
    PushJournal Journal;
    std::function<void(int32_t deviceId, std::size_t stored)> OnStored;
    std::optional<int> Port; // instead of the setting
};

// The receiver of the program folder: it listens where the settings say and hears the push
// devices of its own copy of the device list (PushDevicesFile.h: serials and addresses, never
// the terminals' passwords), following the copy's changes while it runs.
class PushService {
public:
    // Loads the settings and the device list and binds; throws std::runtime_error when it cannot.
    explicit PushService(PushServiceOptions options);
    ~PushService();
    PushService(const PushService&) = delete;
    PushService& operator=(const PushService&) = delete;

    int Port() const { return FReceiver->Port(); }
    // Serves until a stop is requested through `stop` (at once when it came before), or until the
    // receiver stops listening; call from one thread.
    void Run(std::stop_token stop);

private:
    // Hears the push devices of the copy when they changed since it was last read, or when the
    // read before failed. A copy that cannot be read is logged as an error (once while the same
    // error lasts), and the devices of the last copy read stay.
    void LoadDevices();
    void Journal(TEnrollLogType type, const std::string& text) const;

    PushServiceOptions FOptions;
    std::unique_ptr<PushReceiver> FReceiver;
    std::optional<std::vector<PushDevice>> FHeardDevices; // those of the last copy read
    std::string FDevicesError;                            // why the last read failed, or empty
};

} // namespace tarvik::push
