#pragma once
// Requests that the window program end from outside (at log-out or shutdown, when its terminal
// goes, Ctrl+C): the window program ends in order, as if the main window had been closed, so that
// the main window's clean-up runs (the background service starts again when the automatic import
// is on). Modal windows open at that moment are closed first, as soon as each allows.

#include <QObject>
#include <atomic>

class QTimer;

namespace tarvik {

class TEndRequests : public QObject {
    Q_OBJECT
public:
    // Made in the thread of the windows, before or after the application object.
    TEndRequests();

    // Asks the window program to end. From any thread: the system's requests to stop come on a
    // thread of their own, and the windows are handed the request through their event loop.
    void Request();

    // Whether an end has been asked for.
    bool Requested() const { return FRequested; }

signals:
    // In the thread of the windows, at each request, before its modal windows are asked to close.
    void requested();

private:
    void Arrived();

    std::atomic<bool> FRequested = false;
    QTimer* FCloser = nullptr;
};

} // namespace tarvik
