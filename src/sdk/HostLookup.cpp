#include "sdk/HostLookup.h"

#include <netdb.h>
#include <sys/socket.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace tarvik::protocol {

namespace {

std::optional<asio::ip::address> SystemLookup(const std::string& host)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return std::nullopt;
    std::optional<asio::ip::address> address;
    if (found->ai_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
        asio::ip::address_v4::bytes_type bytes{};
        std::memcpy(bytes.data(), &in->sin_addr, bytes.size());
        address = asio::ip::address_v4(bytes);
    } else if (found->ai_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(found->ai_addr);
        asio::ip::address_v6::bytes_type bytes{};
        std::memcpy(bytes.data(), &in6->sin6_addr, bytes.size());
        address = asio::ip::address_v6(bytes, in6->sin6_scope_id);
    }
    ::freeaddrinfo(found);
    return address;
}

std::mutex lookupMutex;
HostLookup replacedLookup;

HostLookup CurrentLookup()
{
    std::lock_guard lock(lookupMutex);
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
