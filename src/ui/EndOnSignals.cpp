#include "ui/EndOnSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

namespace tarvik {

namespace {

// A signal handler may only write to a pipe; the event loop reads the other end.
int gSignalPipe[2] = {-1, -1};

void NoteSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(gSignalPipe[1], &byte, 1);
}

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

TEndOnSignals::TEndOnSignals(QEventLoop& loop)
{
    if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // no pipe: the signals keep their earlier handling
    FCloser = new QTimer(this);
    FCloser->setInterval(kCloseAgainMs);
    connect(FCloser, &QTimer::timeout, this, &CloseModalWindows);
    FNotifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, [this, &loop] {
        // Taken, or the notifier would fire again at once, round and round.
        char bytes[16];
        while (::read(gSignalPipe[0], bytes, sizeof bytes) > 0) {
        }
        loop.quit();
        CloseModalWindows();
        // A window may refuse while it works (the devices window during a connection test), and
        // a window's closing may show a message: asked again until `loop` has ended.
        FCloser->start();
    });
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &action, &FEarlier[i]);
}

TEndOnSignals::~TEndOnSignals()
{
    if (!FNotifier)
        return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &FEarlier[i], nullptr);
    delete FNotifier;
    ::close(gSignalPipe[0]);
    ::close(gSignalPipe[1]);
    gSignalPipe[0] = gSignalPipe[1] = -1;
}

} // namespace tarvik
