/*
 * Runs produce on a thread of its own and consume on the caller's, joined by a Channel under one
 * mutex. Emit blocks while depth pieces wait, and the consumer blocks until a piece waits or
 * production has ended. Emptied pieces return to spare, so emit hands their capacity back to the
 * producer. Setting stopped makes a waiting emit throw Stopped; the producer's own error is kept
 * in error and rethrown after the thread is joined.
 */
#include "env/PiecePipeline.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace tarvik {
namespace {

// Thrown on the producing thread once the consuming side has given up.
struct Stopped {};

struct Channel {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> waiting;
    std::vector<std::string> spare; // emptied pieces, kept for their room
    bool produced = false;
    bool stopped = false;
    std::exception_ptr error;
};

} // namespace

void RunPipelined(const std::function<void(const TPieceEmitter& emit)>& produce,
                  const std::function<void(std::string_view piece)>& consume, std::size_t depth)
{
    Channel channel;
    const TPieceEmitter emit = [&](std::string& piece) {
        std::unique_lock lock(channel.mutex);
        channel.changed.wait(lock, [&] { return channel.waiting.size() < depth || channel.stopped; });
        if (channel.stopped)
            throw Stopped{};
        std::string room;
        if (!channel.spare.empty()) {
            room = std::move(channel.spare.back());
            channel.spare.pop_back();
        }
        // The piece moves into the queue, and the caller's string becomes a spare, empty but with
        // its room.
        channel.waiting.push_back(std::exchange(piece, std::move(room)));
        channel.changed.notify_all();
    };
    std::thread producer([&] {
        std::exception_ptr error;
        try {
            produce(emit);
        } catch (const Stopped&) {
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(channel.mutex);
        channel.error = error;
        // Set even when produce threw, so the consumer's wait always ends.
        channel.produced = true;
        channel.changed.notify_all();
    });

    const auto stop = [&] {
        {
            std::lock_guard lock(channel.mutex);
            channel.stopped = true;
            channel.changed.notify_all();
        }
        // Joined before returning or rethrowing, because a joinable std::thread's destructor would
        // terminate the program.
        producer.join();
    };
    try {
        for (;;) {
            std::string piece;
            {
                std::unique_lock lock(channel.mutex);
                channel.changed.wait(lock, [&] { return !channel.waiting.empty() || channel.produced; });
                // Ends only when production is over and nothing waits, so every emitted piece is
                // consumed.
                if (channel.waiting.empty())
                    break;
                piece = std::move(channel.waiting.front());
                channel.waiting.pop_front();
                channel.changed.notify_all();
            }
            consume(piece);
            piece.clear();
            std::lock_guard lock(channel.mutex);
            channel.spare.push_back(std::move(piece));
        }
    } catch (...) {
        stop();
        throw;
    }
    stop();
    if (channel.error)
        std::rethrow_exception(channel.error);
}

} // namespace tarvik
