#pragma once
// The window program ends in order when it is asked to end from outside (SIGTERM at log-out or
// shutdown, SIGHUP when its terminal goes, SIGINT for Ctrl+C): the event loop ends as if the main
// window had been closed, so that the main window's clean-up runs (the background service starts
// again when the automatic import is on). Modal windows open at that moment are closed first, as soon as each allows.

#include <QObject>
#include <csignal>
#include <iterator>

class QEventLoop;
class QSocketNotifier;
class QTimer;

namespace tarvik {

class TEndOnSignals : public QObject {
public:
    // Ends `loop` at the first of the signals; the signals' earlier handling returns with the object.
    explicit TEndOnSignals(QEventLoop& loop);
    ~TEndOnSignals() override;
    TEndOnSignals(const TEndOnSignals&) = delete;
    TEndOnSignals& operator=(const TEndOnSignals&) = delete;

private:
    static constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
    struct sigaction FEarlier[std::size(kSignals)];
    QSocketNotifier* FNotifier = nullptr;
    QTimer* FCloser = nullptr;
};

} // namespace tarvik
