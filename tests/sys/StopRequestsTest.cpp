#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include "sys/windows/StopEvent.h"
#else
#include <csignal>
#include <unistd.h>
#endif

#include "sys/StopRequests.h"

namespace tarvik::sys {
namespace {

using namespace std::chrono_literals;

// Long enough for any loaded machine; it only keeps a broken watch from hanging the test.
constexpr auto kBound = 60s;

// A request to stop as the system sends it to this process; `send` is true when the system took it.
struct TRequestKind {
    std::string name;
    std::function<bool()> send;
};

std::vector<TRequestKind> RequestKinds()
{
#ifdef _WIN32
    // Ctrl+Break takes the same way as Ctrl+C, but Wine 8 refuses to send it (invalid handle).
    return {{"Ctrl+C", [] { return ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != 0; }},
            {"the stop event", [] { return windows::RequestStop(::GetCurrentProcessId()); }}};
#else
    const auto signal = [](int number) { return [number] { return ::kill(::getpid(), number) == 0; }; };
    return {{"SIGTERM", signal(SIGTERM)}, {"SIGINT", signal(SIGINT)}, {"SIGHUP", signal(SIGHUP)}};
#endif
}

// True when requests can be sent to this process. Windows: through a console of its own (Wine
// sends none through the console it starts a program with when its output is redirected).
bool MaySend()
{
#ifdef _WIN32
    ::FreeConsole();
    return ::AllocConsole() != 0;
#else
    return true;
#endif
}

// Counts the calls of a watch's onStop and lets the test wait for the first.
struct TCalls {
    std::function<void()> OnStop()
    {
        return [this] {
            if (++count == 1)
                first.set_value();
        };
    }
    bool CameWithin(std::chrono::seconds bound) { return first.get_future().wait_for(bound) == std::future_status::ready; }

    std::atomic<int> count = 0;
    std::promise<void> first;
};

TEST(StopRequestsTest, EachRequestOfTheSystemCallsOnStopAndEndsTheWait)
{
    if (!MaySend())
        GTEST_SKIP() << "no console to send requests through";
    for (const TRequestKind& kind : RequestKinds()) {
        SCOPED_TRACE(kind.name);
        TCalls calls;
        TStopRequests requests(calls.OnStop());
        ASSERT_TRUE(kind.send());
        ASSERT_TRUE(calls.CameWithin(kBound));
        requests.Wait(); // returns at once: the request came
        EXPECT_EQ(calls.count, 1);
    }
}

TEST(StopRequestsTest, AnEndedWatchHearsNothingAndANewOneHearsTheNextRequest)
{
    if (!MaySend())
        GTEST_SKIP() << "no console to send requests through";
    const TRequestKind kind = RequestKinds().front();
    TCalls ended;
    { const TStopRequests requests(ended.OnStop()); }
    TCalls current;
    TStopRequests requests(current.OnStop());
    ASSERT_TRUE(kind.send());
    ASSERT_TRUE(current.CameWithin(kBound));
    EXPECT_EQ(ended.count, 0);
}

TEST(StopRequestsTest, AWatchWithoutOnStopOnlyEndsTheWait)
{
    if (!MaySend())
        GTEST_SKIP() << "no console to send requests through";
    TStopRequests requests;
    std::future<void> waited = std::async(std::launch::async, [&requests] { requests.Wait(); });
    ASSERT_TRUE(RequestKinds().front().send());
    EXPECT_EQ(waited.wait_for(kBound), std::future_status::ready);
}

// The programs wait on a stop token while onStop requests the stop on the watch's thread: each such
// wait ends, however the two threads meet. (A C++ library without a futex may lose the wake-up of
// the callback's end that the waiting thread waits for, and that thread then hangs for good.)
TEST(StopRequestsTest, AStopRequestedOnAnotherThreadEndsEveryWaitOnItsToken)
{
    // Shared with the rounds' thread, which a lost wake-up leaves hanging past the test.
    const auto done = std::make_shared<std::promise<void>>();
    std::future<void> ended = done->get_future();
    std::thread([done] {
        for (int round = 0; round < 2000; ++round) {
            std::stop_source stop;
            std::thread waiting([token = stop.get_token()] {
                std::mutex lock;
                std::condition_variable_any wake;
                std::unique_lock held(lock);
                wake.wait(held, token, [] { return false; });
            });
            stop.request_stop();
            waiting.join();
        }
        done->set_value();
    }).detach();
    EXPECT_EQ(ended.wait_for(kBound), std::future_status::ready) << "a wait on a stopped token never ended";
}

#ifdef _WIN32
// The event is there while a watch is: with none, a request through it finds no process to ask.
TEST(StopRequestsTest, TheStopEventIsThereWhileAWatchIs)
{
    const DWORD self = ::GetCurrentProcessId();
    EXPECT_FALSE(windows::RequestStop(self));
    {
        TCalls calls;
        const TStopRequests first(calls.OnStop());
        {
            const TStopRequests second;
        }
        ASSERT_TRUE(windows::RequestStop(self)) << "the second watch's end took the first one's event away";
        EXPECT_TRUE(calls.CameWithin(kBound));
    }
    EXPECT_FALSE(windows::RequestStop(self));
}
#endif

} // namespace
} // namespace tarvik::sys
