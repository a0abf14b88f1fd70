#pragma once
// The service manager's polling timer over Qt's event loop: its handler runs on the thread that
// created it (the window's thread), between the window's own events.

#include <QTimer>

#include "service/ServiceTimer.h"

namespace tarvik {

class TQtServiceTimer : public ServiceTimer {
public:
    TQtServiceTimer();

    void setInterval(std::chrono::milliseconds interval) override;
    void setHandler(std::function<void()> handler) override;
    void setEnabled(bool enabled) override;
    bool isEnabled() const override;

private:
    QTimer FTimer;
    std::function<void()> FHandler;
};

} // namespace tarvik
