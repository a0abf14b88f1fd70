#pragma once

#include <functional>

namespace tarvik {

// Hands work to the program's main thread. The window program provides one over its event
// loop; tests provide their own.
class MainThreadDispatcher {
public:
    virtual ~MainThreadDispatcher() = default;

    // Runs proc on the main thread and returns once it has run. Called on the main thread
    // itself, it runs proc directly (waiting for the event loop there would never end).
    virtual void runAndWait(const std::function<void()>& proc) = 0;
};

} // namespace tarvik
