#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "TempFiles.h"
#include "service/MainThreadDispatcher.h"

namespace tarvik::test {

// The test's own thread plays the main thread: work from other threads waits in a queue until
// the test runs it with runOne.
class QueueDispatcher : public MainThreadDispatcher {
public:
    void runAndWait(const std::function<void()>& proc) override;
    // Runs the next procedure handed over, waiting for one at most `timeout`; false if none came.
    bool runOne(std::chrono::milliseconds timeout);
    std::thread::id mainThread() const { return mainThread_; }

private:
    struct Job {
        const std::function<void()>* proc;
        bool done = false;
    };
    const std::thread::id mainThread_ = std::this_thread::get_id();
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job*> pending_;
};

} // namespace tarvik::test
