#pragma once

#include "service/ServiceTimer.h"

namespace tarvik {

// A ServiceTimer driven by hand: time passes only through advance(). For tests, and for
// programs without an event loop.
class ManualServiceTimer : public ServiceTimer {
public:
    void setInterval(std::chrono::milliseconds interval) override;
    void setHandler(std::function<void()> handler) override;
    void setEnabled(bool enabled) override;
    bool isEnabled() const override;

    std::chrono::milliseconds interval() const;
    // Moves the clock on by `time`: the handler runs once for every full interval that passes
    // while the timer is enabled (a handler may disable it).
    void advance(std::chrono::milliseconds time);

private:
    std::chrono::milliseconds interval_{0};
    std::chrono::milliseconds elapsed_{0};
    std::function<void()> handler_;
    bool enabled_ = false;
};

} // namespace tarvik
