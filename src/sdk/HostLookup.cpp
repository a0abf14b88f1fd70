/*
 * Resolves host names on a detached thread per lookup so the caller can stop waiting at a
 * deadline. The thread and the caller share a PendingLookup through shared_ptr. A lookup function
 * set through SetHostLookup replaces the system resolver, guarded by a mutex.
 */
#include "sdk/HostLookup.h"

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace tarvik::protocol {

namespace {

std::optional<asio::ip::address> SystemLookup(const std::string& host)
{
    asio::io_context context;
    asio::ip::tcp::resolver resolver(context);
    asio::error_code error;
    const asio::ip::tcp::resolver::results_type found = resolver.resolve(host, "", error);
    if (error || found.empty())
        return std::nullopt;
    return found.begin()->endpoint().address();
}

std::mutex lookupMutex;
HostLookup replacedLookup;

HostLookup CurrentLookup()
{
    std::lock_guard lock(lookupMutex);
    // The lookup is copied out under the lock, so a SetHostLookup during a lookup affects only
    // later ones.
    return replacedLookup ? replacedLookup : HostLookup(SystemLookup);
}

// What the lookup thread and the waiting caller share; whichever ends last frees it.
struct PendingLookup {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::optional<asio::ip::address> address;
};

} // namespace

std::optional<asio::ip::address> ResolveAddress(const std::string& host, Deadline deadline)
{
    std::error_code ec;
    const auto numeric = asio::ip::make_address(host, ec);
    if (!ec)
        return numeric;

    auto pending = std::make_shared<PendingLookup>();
    try {
        // The thread captures its own copies of the host, the lookup and the shared state, so it
        // may outlive this call.
        std::thread([pending, host, lookup = CurrentLookup()] {
            auto address = lookup(host);
            const std::lock_guard lock(pending->mutex);
            pending->address = std::move(address);
            pending->done = true;
            pending->finished.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return std::nullopt; // no thread to be had: as a failed lookup
    }
    std::unique_lock lock(pending->mutex);
    // On timeout the thread keeps running and later writes into the shared state, which lives
    // until both sides release it.
    if (!pending->finished.wait_until(lock, deadline, [&] { return pending->done; }))
        return std::nullopt;
    return pending->address;
}

void SetHostLookup(HostLookup lookup)
{
    std::lock_guard lock(lookupMutex);
    replacedLookup = std::move(lookup);
}

} // namespace tarvik::protocol
