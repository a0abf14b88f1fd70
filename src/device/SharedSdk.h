#pragma once

#include <functional>
#include <memory>

#include "sdk/TerminalSdk.h"

namespace tarvik {

using TerminalSdkFactory = std::function<std::unique_ptr<TerminalSdk>()>;

// The one SDK object that every device object of the process connects through. The first
// connect makes it; it lives until the program ends. One device at a time uses it: each
// connection made through it is closed before the next device connects.
TerminalSdk* SharedSdk(); // none until the first connect
// The shared object, made now when it does not exist yet; an error in making it reaches the caller.
TerminalSdk& CreateSharedSdk();

// What makes the shared object (by default the network SDK layer, its waits from the
// environment). Releases the current object, so that the next connect makes a new one; an empty
// factory restores the default. Tests put in an SDK with their own deadlines or faults.
void SetSharedSdkFactory(TerminalSdkFactory factory);

} // namespace tarvik
