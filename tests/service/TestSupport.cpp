/*
 * Lets the test's own thread run work for other threads. A call made on that thread runs at once.
 * A call from any other thread is queued, then waits until runOne has run it and set done.
 */
#include "TestSupport.h"

namespace tarvik::test {

void QueueDispatcher::runAndWait(const std::function<void()>& proc)
{
    if (std::this_thread::get_id() == mainThread_) {
        proc();
        return;
    }
    // The job lives on the caller's stack. It stays valid because the caller does not return
    // before done is set.
    Job job{&proc};
    std::unique_lock lock(mutex_);
    pending_.push_back(&job);
    changed_.notify_all();
    changed_.wait(lock, [&] { return job.done; });
}

bool QueueDispatcher::runOne(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, timeout, [&] { return !pending_.empty(); }))
        return false;
    Job* job = pending_.front();
    pending_.pop_front();
    // The lock is released while the procedure runs, so other threads can still queue work.
    lock.unlock();
    (*job->proc)();
    lock.lock();
    job->done = true;
    changed_.notify_all();
    return true;
}

} // namespace tarvik::test
