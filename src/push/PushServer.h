#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "push/PushLimits.h"

namespace tarvik::push {

// A request as far as it is known before its body.
struct PushRequestHead {
    std::string Method;
    std::string Target;
    // The caller's address as text; an IPv4 caller's in its plain form, also over IPv6.
    std::string Address;
};

struct PushAnswer {
    int Status = 200;
    std::string Text; // sent as text/plain
};

// What the server asks of the code that decides on requests.
class PushRequestHandler {
public:
    virtual ~PushRequestHandler() = default;
    // On the server's thread, before any byte of the body is read: an answer refuses the
    // request, and its body is never read. Must not wait.
    virtual std::optional<PushAnswer> Screen(const PushRequestHead& head) = 0;
    // On a worker thread, with the whole body; may wait for the disk.
    virtual PushAnswer Handle(const PushRequestHead& head, std::string_view body) = 0;
    // A warning about a caller for the journal, `kind` naming what happened (for summaries).
    virtual void Warn(std::string_view kind, const std::string& address, const std::string& text) = 0;
    // About once a second, on the server's thread.
    virtual void Tick() = 0;
};

// The HTTP/1.1 server of the receiver, made for a port that anyone on the network reaches. Every
// connection is served by one thread without blocking; the handler's work runs on a few worker
// threads. It holds every resource a caller can take within PushLimits: connections in all and
// per address, the size of a request's header and body (read in pieces, whether sent with a
// length or chunked), bodies in memory together, and deadlines for a header, a body, an answer
// and an idle connection. A request's identity is screened before its body is read; bodies
// encoded otherwise than as they are (Content-Encoding) are refused with 415.
class PushServer {
public:
    // Binds the address and port (0: the system picks one); throws std::runtime_error when it
    // cannot. Raises the process's limit of open files to what the connections need, as far
    // as it may, and lowers the connection limit to what it got.
    PushServer(const std::string& address, int port, const PushLimits& limits, PushRequestHandler& handler);
    // Waits for the handler's work under way.
    ~PushServer();
    PushServer(const PushServer&) = delete;
    PushServer& operator=(const PushServer&) = delete;

    int Port() const;
    std::size_t MaxConnections() const;

    // Serves until Stop; call from one thread.
    void Run();
    // From any thread, before Run too. Takes no more requests and closes the connections; the
    // answers under way go out (for 3 s at most), then Run returns.
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> F;
};

} // namespace tarvik::push
