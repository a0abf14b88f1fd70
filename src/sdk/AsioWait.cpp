/*
 * Turns a host into one address: numeric text is taken directly, and anything else gets an
 * asynchronous UDP lookup on `io` that RunUntil drives, cancelling it at the deadline.
 */
#include "sdk/AsioWait.h"

namespace tarvik::protocol {

std::optional<asio::ip::address> ResolveAddress(asio::io_context& io, const std::string& host, Deadline deadline)
{
    std::error_code ec;
    const auto numeric = asio::ip::make_address(host, ec);
    if (!ec)
        return numeric;

    asio::ip::udp::resolver resolver(io);
    bool done = false;
    std::optional<asio::ip::address> found;
    resolver.async_resolve(host, "", [&](std::error_code error, auto results) {
        // Only the first result is kept; none leaves `found` empty.
        if (!error && !results.empty())
            found = results.begin()->endpoint().address();
        done = true;
    });
    if (!RunUntil(io, done, deadline, [&] { resolver.cancel(); }))
        return std::nullopt;
    return found;
}

} // namespace tarvik::protocol
