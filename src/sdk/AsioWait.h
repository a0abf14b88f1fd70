#pragma once

#include <asio.hpp>
#include <optional>
#include <string>

#include "sdk/Transport.h"

namespace tarvik::protocol {

// Runs `io` until `done` turns true or the deadline passes. At the deadline it calls `cancel`
// and lets the cancelled handlers finish, so nothing refers to the caller's state afterwards.
template <class Cancel> bool RunUntil(asio::io_context& io, const bool& done, Deadline deadline, Cancel cancel)
{
    io.restart();
    while (!done) {
        if (io.run_one_until(deadline) == 0 && !done) {
            cancel();
            io.restart();
            io.run();
            return false;
        }
    }
    return true;
}

// Starts one asynchronous operation on `socket` through `start(handler)` and waits for it
// until the deadline, which cancels it. Stores the bytes moved in `transferred` and the
// operation's error in `failure` when given.
template <class Socket, class Start>
bool RunOperation(asio::io_context& io, Socket& socket, Start start, Deadline deadline,
                  std::size_t* transferred = nullptr, std::error_code* failure = nullptr)
{
    bool done = false;
    std::error_code error;
    start([&](std::error_code ec, std::size_t n) {
        error = ec;
        if (transferred)
            *transferred = n;
        done = true;
    });
    const bool finished = RunUntil(io, done, deadline, [&] {
        std::error_code ignored;
        socket.cancel(ignored);
    });
    if (failure)
        *failure = error;
    return finished && !error;
}

} // namespace tarvik::protocol
