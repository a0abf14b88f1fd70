/*
 * Keeps one terminal SDK object for the process and lets a TThreadSdk give its thread a private
 * one, each made on first need by a replaceable factory. A thread-local pointer picks which slot
 * SharedSdk and CreateSharedSdk use; the process slot and the factory share one mutex.
 */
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

// The calling thread's own object, while a TThreadSdk binds one.
thread_local TThreadSdk::Binding* ThreadBinding = nullptr;

std::unique_ptr<TerminalSdk> Make(const TerminalSdkFactory& factory)
{
    // An empty factory falls back to the network SDK; a null result from either throws.
    auto sdk = factory ? factory() : CreateNetworkSdk();
    if (!sdk)
        throw std::runtime_error("The terminal SDK object could not be created");
    return sdk;
}

} // namespace

TerminalSdk* SharedSdk()
{
    if (ThreadBinding)
        return ThreadBinding->sdk.get();
    SharedState& s = State();
    std::lock_guard lock(s.mutex);
    return s.sdk.get();
}

TerminalSdk& CreateSharedSdk()
{
    SharedState& s = State();
    std::lock_guard lock(s.mutex);
    // A thread's own object is made under the process mutex too, since it reads the shared
    // factory.
    std::unique_ptr<TerminalSdk>& sdk = ThreadBinding ? ThreadBinding->sdk : s.sdk;
    if (!sdk) {
        sdk = Make(s.factory);
        if (ThreadBinding)
            sdk->StopTransfersOn(ThreadBinding->stop);
    }
    return *sdk;
}

// Bindings nest: each keeps the one it hides and restores it when destroyed.
TThreadSdk::TThreadSdk(std::stop_token stop) : FOuter(ThreadBinding), FOwn{nullptr, std::move(stop)}
{
    ThreadBinding = &FOwn;
}

TThreadSdk::~TThreadSdk()
{
    ThreadBinding = FOuter;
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
