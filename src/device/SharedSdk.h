#pragma once

#include <functional>
#include <memory>
#include <stop_token>

#include "sdk/TerminalSdk.h"

namespace tarvik {

using TerminalSdkFactory = std::function<std::unique_ptr<TerminalSdk>()>;

// The SDK object that device objects connect through: the one of the whole process, or, on a
// thread that holds a TThreadSdk, that thread's own. The first connect makes it; the process's
// lives until the program ends. One device at a time uses an object: each connection made
// through it is closed before the next device connects.
TerminalSdk* SharedSdk(); // none until the first connect
// The object, made now when it does not exist yet; an error in making it reaches the caller.
TerminalSdk& CreateSharedSdk();

// An SDK object for the calling thread alone, while this lives, so that imports on several
// threads each have a connection of their own. Made by the factory at the thread's first connect;
// a stop requested through `stop` ends its dataset transfers.
class TThreadSdk {
public:
    explicit TThreadSdk(std::stop_token stop = {});
    ~TThreadSdk();
    TThreadSdk(const TThreadSdk&) = delete;
    TThreadSdk& operator=(const TThreadSdk&) = delete;

    struct Binding {
        std::unique_ptr<TerminalSdk> sdk;
        std::stop_token stop;
    };

private:
    Binding* FOuter; // the binding this one hides, restored at the end
    Binding FOwn;
};

// What makes the SDK objects (by default the network SDK layer, its waits from the
// environment). Releases the process's object, so that the next connect makes a new one; an empty
// factory restores the default. Tests put in an SDK with their own deadlines or faults.
void SetSharedSdkFactory(TerminalSdkFactory factory);

} // namespace tarvik
