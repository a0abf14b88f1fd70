#pragma once
// TBackgroundTask: one piece of a window's work at a time on a thread of its own, so that the
// window keeps painting while files are read. The work reports how far it has come and ends with
// what the window is to do with its result; both arrive on the thread that owns this object.
// Destroying it asks the work to stop and waits for it.

#include <QObject>
#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>

namespace tarvik {

class TBackgroundTask : public QObject {
    Q_OBJECT

public:
    // Told how far the work has come; false when it is to stop.
    using TProgress = std::function<bool(std::size_t done, std::size_t total)>;
    // The work; what it returns runs on the owner's thread once it has ended.
    using TWork = std::function<std::function<void()>(const TProgress& progress)>;

    explicit TBackgroundTask(QObject* parent = nullptr) : QObject(parent) {}
    ~TBackgroundTask() override;

    bool isRunning() const { return FRunning; }
    // False, and nothing started, while a work runs.
    bool Start(TWork work);

signals:
    void progress(qulonglong done, qulonglong total);
    // After the work's end has been handled.
    void finished();

private:
    std::thread FThread;
    std::atomic<bool> FStop{false};
    bool FRunning = false;
};

} // namespace tarvik
