/*
 * Adapts QTimer to the ServiceTimer interface. Each timeout calls whatever handler was last set,
 * or nothing if none is set, and enabling a timer that is already running leaves its current
 * countdown untouched.
 */
#include "ui/QtServiceTimer.h"

namespace tarvik {

TQtServiceTimer::TQtServiceTimer()
{
    QObject::connect(&FTimer, &QTimer::timeout, &FTimer, [this] {
        if (FHandler)
            FHandler();
    });
}

void TQtServiceTimer::setInterval(std::chrono::milliseconds interval)
{
    FTimer.setInterval(interval);
}

void TQtServiceTimer::setHandler(std::function<void()> handler)
{
    FHandler = std::move(handler);
}

void TQtServiceTimer::setEnabled(bool enabled)
{
    if (!enabled)
        FTimer.stop();
    else if (!FTimer.isActive())
        FTimer.start();
}

bool TQtServiceTimer::isEnabled() const
{
    return FTimer.isActive();
}

} // namespace tarvik
