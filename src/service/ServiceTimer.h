#pragma once

#include <chrono>
#include <functional>

namespace tarvik {

// The timer that the service manager polls with: an interval, a handler and an enabled switch.
// The window program gives one over its event loop; tests use ManualServiceTimer.
class ServiceTimer {
public:
    virtual ~ServiceTimer() = default;

    virtual void setInterval(std::chrono::milliseconds interval) = 0;
    virtual void setHandler(std::function<void()> handler) = 0;
    // Enabling a disabled timer starts a fresh interval; enabling an enabled one changes nothing.
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
};

} // namespace tarvik
