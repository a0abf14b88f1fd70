#include "ui/EndRequests.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace tarvik {

namespace {

constexpr int kCloseAgainMs = 200;

// A modal window runs an event loop of its own inside the program's, which can end only after
// it: each is closed as by its close box (an import window once its run has ended).
void CloseModalWindows()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->isModal())
            window->close();
}

} // namespace

TEndRequests::TEndRequests() : FCloser(new QTimer(this))
{
    FCloser->setInterval(kCloseAgainMs);
    connect(FCloser, &QTimer::timeout, this, &CloseModalWindows);
}

void TEndRequests::Request()
{
    // Set before the hand-over, so that the windows' thread sees it once the call arrives, and
    // before it when it looks first.
    FRequested = true;
    QMetaObject::invokeMethod(this, &TEndRequests::Arrived, Qt::QueuedConnection);
}

void TEndRequests::Arrived()
{
    emit requested();
    // A window may refuse while it works (the devices window during a connection test), and a
    // window's closing may show a message (whose own event loop runs inside this call): asked
    // again for as long as the program runs.
    FCloser->start();
    CloseModalWindows();
}

} // namespace tarvik
