/*
 * Start runs the work on a new thread and throttles its progress reports. It posts those reports
 * and the work's finishing step back to the owner's thread as queued calls. FRunning changes only
 * on the owner's thread. The destructor sets the stop flag that the progress callback returns,
 * then joins the thread.
 */
#include "ui/BackgroundTask.h"

#include <QMetaObject>
#include <chrono>

namespace tarvik {

TBackgroundTask::~TBackgroundTask()
{
    // The work sees this only when it next calls its progress callback.
    FStop = true;
    if (FThread.joinable())
        FThread.join();
}

bool TBackgroundTask::Start(TWork work)
{
    if (FRunning)
        return false;
    // The previous thread has already returned from its work, since FRunning clears only in its
    // posted finish.
    if (FThread.joinable())
        FThread.join();
    FRunning = true;
    FThread = std::thread([this, work = std::move(work)] {
        // A report at most every 50 ms: enough for a progress line, few enough for the event queue.
        auto last = std::chrono::steady_clock::now() - std::chrono::seconds(1);
        const TProgress report = [this, &last](std::size_t done, std::size_t total) {
            const auto now = std::chrono::steady_clock::now();
            // The report with done equal to total always goes out, whatever the throttle; an
            // initial "last" one second back lets the first report through at once.
            if (now - last >= std::chrono::milliseconds(50) || done == total) {
                last = now;
                QMetaObject::invokeMethod(
                    this, [this, done, total] { emit progress(done, total); }, Qt::QueuedConnection);
            }
            return !FStop;
        };
        std::function<void()> finish = work(report);
        QMetaObject::invokeMethod(
            this,
            [this, finish = std::move(finish)] {
                // Cleared before finish runs, so finish or a finished slot may start the next
                // work.
                FRunning = false;
                if (finish)
                    finish();
                emit finished();
            },
            Qt::QueuedConnection);
    });
    return true;
}

} // namespace tarvik
