#include "device/SharedSdk.h"

#include <mutex>
#include <stdexcept>

#include "sdk/NetworkSdk.h"

namespace tarvik {

namespace {

struct SharedState {
    std::mutex mutex;
    TerminalSdkFactory factory;
    std::unique_ptr<TerminalSdk> sdk;
};

SharedState& State()
{
    static SharedState state;
    return state;
}

} // namespace

TerminalSdk* SharedSdk()
{
    SharedState& s = State();
    std::lock_guard lock(s.mutex);
    return s.sdk.get();
}

TerminalSdk& CreateSharedSdk()
{
    SharedState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.sdk) {
        s.sdk = s.factory ? s.factory() : CreateNetworkSdk();
        if (!s.sdk)
            throw std::runtime_error("The terminal SDK object could not be created");
    }
    return *s.sdk;
}

void SetSharedSdkFactory(TerminalSdkFactory factory)
{
    SharedState& s = State();
    std::unique_ptr<TerminalSdk> old;
    {
        std::lock_guard lock(s.mutex);
        s.factory = std::move(factory);
        old = std::move(s.sdk);
    }
    // Released outside the lock: closing a connection may wait for the terminal.
}

} // namespace tarvik
