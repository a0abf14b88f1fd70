/*
 * Turns SIGTERM, SIGINT and SIGHUP into calls to the owner's Requested, made from a thread that
 * waits for them with sigwait.
 */
#include "sys/StopRequests.h"

#include <pthread.h>

#include <csignal>
#include <thread>

namespace tarvik::sys {

namespace {

// Sent by the watch's owner to end the watch.
constexpr int kEndWatch = SIGUSR1;

} // namespace

struct TStopRequests::TWatch {
    explicit TWatch(TStopRequests& owner)
    {
        sigemptyset(&signals);
        for (const int signal : {SIGTERM, SIGINT, SIGHUP, kEndWatch})
            sigaddset(&signals, signal);
        // The signals are blocked before the thread starts, so the thread inherits the mask that
        // sigwait needs.
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);
        thread = std::thread([this, &owner] {
            for (;;) {
                int signal = 0;
                // A failed wait is simply retried.
                if (sigwait(&signals, &signal) != 0)
                    continue;
                if (signal == kEndWatch)
                    return;
                owner.Requested();
            }
        });
    }

    ~TWatch()
    {
        // SIGUSR1 sent to the watch thread ends its loop, so join can return.
        pthread_kill(thread.native_handle(), kEndWatch);
        thread.join();
    }

    sigset_t signals;
    std::thread thread;
};

TStopRequests::TStopRequests(std::function<void()> onStop)
    : FOnStop(std::move(onStop)), FWatch(std::make_unique<TWatch>(*this))
{
}

TStopRequests::~TStopRequests() = default;

} // namespace tarvik::sys
