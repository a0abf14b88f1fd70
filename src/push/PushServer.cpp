#include "push/PushServer.h"

// Boost 1.74's awaitable.hpp uses std::exchange without including it.
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <list>
#include <stdexcept>
#include <unordered_map>

#include "push/PushAnswers.h"
#include "sys/Resources.h"

namespace tarvik::push {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using asio::awaitable;
using asio::use_awaitable;
using Clock = std::chrono::steady_clock;

namespace {

// Threads for the handler's work, which waits for the disk: uploads waiting together share a
// flush, so a few of them keep the disk busy.
constexpr std::size_t kWorkers = 16;
// How much of a body is asked for at a time.
constexpr std::size_t kBodyPiece = 64 * 1024;
// Open files the process needs beside its connections: spools, stamps, command files, its output.
constexpr std::size_t kOtherFiles = 128;
// Bodies handled at once, in bytes: a body takes several times its size while its records are
// read and stored, so large ones take turns (a larger one is handled alone).
constexpr std::size_t kHandledBodiesBytes = 4 * 1024 * 1024;
// A body at least this large has its memory given back to the system once handled: the worker
// threads' allocator arenas would each keep the most one of them ever needed.
constexpr std::size_t kTrimAfterBytes = 1024 * 1024;
// At a stop, answers under way are waited for this long at most.
constexpr std::chrono::seconds kStopGrace{3};
// After the process ran out of files, the next connection is taken this much later.
constexpr std::chrono::milliseconds kAcceptPause{100};

// The caller's address as the device list writes it: an IPv4 address over IPv6 in its plain form.
std::string AddressText(const asio::ip::address& address)
{
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).to_string();
    return address.to_string();
}

// What a caller's connections are counted under: its address, or an IPv6 caller's /64 network,
// all of whose addresses one machine may use.
std::string SlotKey(const asio::ip::address& address)
{
    if (!address.is_v6() || address.to_v6().is_v4_mapped())
        return AddressText(address);
    asio::ip::address_v6::bytes_type bytes = address.to_v6().to_bytes();
    std::fill(bytes.begin() + 8, bytes.end(), 0);
    return asio::ip::address_v6(bytes).to_string() + "/64";
}

// Runs `work` on `pool` and completes with its result on the caller's executor.
template <typename Result, typename Work, typename Token>
auto RunOn(asio::thread_pool& pool, Work work, Token&& token)
{
    return asio::async_initiate<Token, void(Result)>(
        [&pool](auto handler, Work work) {
            auto back = asio::make_work_guard(asio::get_associated_executor(handler));
            asio::post(pool, [handler = std::move(handler), work = std::move(work), back = std::move(back)]() mutable {
                Result result = work();
                auto executor = back.get_executor();
                asio::post(executor, [handler = std::move(handler), result = std::move(result)]() mutable {
                    std::move(handler)(std::move(result));
                });
            });
        },
        token, std::move(work));
}

} // namespace

struct PushServer::Impl {
    // A connection's place in the counts, given back when the connection ends.
    class Slot {
    public:
        Slot(Impl& server, std::string key) : FServer(&server), FKey(std::move(key))
        {
            ++FServer->FOpen;
            ++FServer->FPerAddress[FKey];
        }
        Slot(Slot&& other) noexcept : FServer(std::exchange(other.FServer, nullptr)), FKey(std::move(other.FKey)) {}
        Slot& operator=(Slot&&) = delete;
        ~Slot()
        {
            if (!FServer)
                return;
            --FServer->FOpen;
            const auto at = FServer->FPerAddress.find(FKey);
            if (--at->second == 0)
                FServer->FPerAddress.erase(at);
        }

    private:
        Impl* FServer;
        std::string FKey;
    };

    Impl(const PushLimits& limits, PushRequestHandler& handler) : FLimits(limits), FHandler(handler) {}
    ~Impl() { FWorkers.join(); }

    awaitable<void> Accept();
    awaitable<void> Ticks();
    awaitable<void> Serve(tcp::socket socket, std::string address, Slot slot);
    awaitable<bool> Send(beast::tcp_stream& stream, unsigned version, bool head, const PushAnswer& answer,
                         bool keepAlive);
    // Answers with an error and ends the connection. (Arguments of co_await calls are kept free of
    // temporaries that have destructors: GCC 12 destroys some of them twice.)
    awaitable<void> Refuse(beast::tcp_stream& stream, unsigned version, int status, const char* text);
    PushAnswer Handle(const PushRequestHead& head, std::string_view body);
    // Waits until a body of `bytes` may be handled beside the others; give the bytes back with Handled.
    awaitable<void> TurnToHandle(std::size_t bytes);
    void Handled(std::size_t bytes);
    // On the server's thread: no more requests; the answers under way go out, for a while.
    void BeginStop();
    // Ends the run once a stop has begun and no answer is under way.
    void EndIfStopped();

    PushLimits FLimits;
    PushRequestHandler& FHandler;
    // Touched on the server's thread only.
    std::size_t FOpen = 0;
    std::unordered_map<std::string, std::size_t> FPerAddress;
    std::size_t FBodiesHeld = 0;
    std::size_t FBodiesHandled = 0;
    std::list<asio::steady_timer*> FWaitingToHandle;
    // The open connections, and whether a request of each is being answered.
    struct Live {
        beast::tcp_stream* Stream;
        bool Answering = false;
    };
    std::list<Live> FLive;
    bool FStopping = false;
    // The connections' coroutines, which hold the counts above, end with the I/O context.
    asio::io_context FIo{1};
    tcp::acceptor FAcceptor{FIo};
    asio::steady_timer FTick{FIo};
    asio::steady_timer FGrace{FIo};
    asio::thread_pool FWorkers{kWorkers};
    int FPort = 0;
};

PushAnswer PushServer::Impl::Handle(const PushRequestHead& head, std::string_view body)
{
    try {
        return FHandler.Handle(head, body);
    } catch (...) {
        return {500, "error: internal error\n"};
    }
}

awaitable<void> PushServer::Impl::TurnToHandle(std::size_t bytes)
{
    while (FBodiesHandled != 0 && FBodiesHandled + bytes > kHandledBodiesBytes) {
        asio::steady_timer wake(FIo, Clock::time_point::max());
        const auto place = FWaitingToHandle.insert(FWaitingToHandle.end(), &wake);
        struct Leave {
            std::list<asio::steady_timer*>& List;
            std::list<asio::steady_timer*>::iterator Place;
            ~Leave() { List.erase(Place); }
        } leave{FWaitingToHandle, place};
        beast::error_code error;
        co_await wake.async_wait(asio::redirect_error(use_awaitable, error));
    }
    FBodiesHandled += bytes;
}

void PushServer::Impl::Handled(std::size_t bytes)
{
    FBodiesHandled -= bytes;
    if (bytes >= kTrimAfterBytes)
        sys::ReturnFreeMemory();
    for (asio::steady_timer* waiting : FWaitingToHandle)
        waiting->cancel();
}

awaitable<bool> PushServer::Impl::Send(beast::tcp_stream& stream, unsigned version, bool head,
                                       const PushAnswer& answer, bool keepAlive)
{
    http::response<http::string_body> response{static_cast<http::status>(answer.Status), version};
    response.set(http::field::date, HttpDate(std::chrono::system_clock::now()));
    response.set(http::field::content_type, "text/plain");
    response.keep_alive(keepAlive);
    if (head) {
        response.content_length(answer.Text.size());
    } else {
        response.body() = answer.Text;
        response.prepare_payload();
    }
    stream.expires_after(FLimits.HeaderTimeout);
    beast::error_code error;
    co_await http::async_write(stream, response, asio::redirect_error(use_awaitable, error));
    co_return !error;
}

awaitable<void> PushServer::Impl::Refuse(beast::tcp_stream& stream, unsigned version, int status, const char* text)
{
    const PushAnswer answer{status, text};
    co_await Send(stream, version, false, answer, false);
}

awaitable<void> PushServer::Impl::Serve(tcp::socket socket, std::string address, Slot)
{
    const PushLimits& limits = FLimits;
    beast::tcp_stream stream(std::move(socket));
    const auto live = FLive.insert(FLive.end(), Live{&stream});
    struct Leave {
        Impl& Server;
        std::list<Live>::iterator Place;
        ~Leave()
        {
            Server.FLive.erase(Place);
            Server.EndIfStopped();
        }
    } leave{*this, live};
    beast::flat_buffer buffer(limits.MaxHeaderBytes + 4096);
    beast::error_code error;
    const auto cut = [&](const char* kind, const std::string& why) {
        FHandler.Warn(kind, address, "push connection from " + address + " closed: " + why);
    };
    for (bool first = true;; first = false) {
        // The next request's first byte; an idle connection holds no buffer.
        if (buffer.size() == 0) {
            buffer.shrink_to_fit();
            stream.expires_after(first ? limits.HeaderTimeout : limits.IdleTimeout);
            const std::size_t n =
                co_await stream.async_read_some(buffer.prepare(512), asio::redirect_error(use_awaitable, error));
            if (error || FStopping)
                co_return; // closed by the caller, idle too long, or the server stops
            buffer.commit(n);
        }

        stream.expires_after(limits.HeaderTimeout);
        http::request_parser<http::buffer_body> parser;
        parser.header_limit(static_cast<std::uint32_t>(limits.MaxHeaderBytes));
        parser.body_limit(limits.MaxBodyBytes);
        co_await http::async_read_header(stream, buffer, parser, asio::redirect_error(use_awaitable, error));
        if (FStopping)
            co_return;
        if (error == beast::error::timeout) {
            cut("slow header",
                "its request's header did not come whole in " + std::to_string(limits.HeaderTimeout.count()) + " s");
            co_return;
        }
        if (error == http::error::header_limit || error == http::error::buffer_overflow) {
            cut("header too long", "its request line or header is longer than " +
                                       std::to_string(limits.MaxHeaderBytes) + " bytes");
            co_await Refuse(stream, 11, 431, "error: request line or header too long\n");
            co_return;
        }
        if (error == http::error::body_limit) {
            cut("body too large", "its body is longer than " + std::to_string(limits.MaxBodyBytes) + " bytes");
            co_await Refuse(stream, 11, 413, "error: body too large\n");
            co_return;
        }
        if (error == http::error::end_of_stream || error == asio::error::eof ||
            error == asio::error::connection_reset || error == http::error::partial_message)
            co_return;
        if (error) {
            cut("bad request", "a request that is not HTTP/1.1 (" + error.message() + ")");
            co_await Refuse(stream, 11, 400, "error: bad request\n");
            co_return;
        }

        auto& request = parser.get();
        const PushRequestHead head{std::string(request.method_string()), std::string(request.target()), address};
        const bool bodyComes = !parser.is_done();
        std::optional<PushAnswer> refusal;
        const beast::string_view encoding = request[http::field::content_encoding];
        const beast::string_view transfer = request[http::field::transfer_encoding];
        if ((!encoding.empty() && !beast::iequals(encoding, "identity")) ||
            (!transfer.empty() && !beast::iequals(transfer, "chunked"))) {
            FHandler.Warn("encoded body", address,
                          "push request from " + address + " with an encoded body refused: " + head.Method);
            refusal = PushAnswer{415, "error: encoded bodies are not accepted\n"};
        } else {
            refusal = FHandler.Screen(head);
        }

        // The body, read in pieces into memory that all connections share.
        std::string body;
        std::size_t held = 0;
        const auto giveBack = [&] {
            FBodiesHeld -= held;
            held = 0;
        };
        if (!refusal && bodyComes) {
            // Acknowledge the header now: a client that holds its body until then (Nagle's rule)
            // would otherwise wait for the delayed acknowledgement, some 40 ms an upload.
            sys::AcknowledgeAtOnce(static_cast<intptr_t>(stream.socket().native_handle()));
            if (beast::iequals(request[http::field::expect], "100-continue")) {
                http::response<http::empty_body> go{http::status::continue_, request.version()};
                stream.expires_after(limits.HeaderTimeout);
                co_await http::async_write(stream, go, asio::redirect_error(use_awaitable, error));
                if (error)
                    co_return;
            }
            if (const auto length = parser.content_length())
                body.reserve(static_cast<std::size_t>(*length));
            const auto bodyStart = Clock::now();
            std::size_t got = 0;
            while (!parser.is_done()) {
                const std::size_t piece = std::min(kBodyPiece, limits.MaxBodyBytes + 1 - got);
                body.resize(got + piece);
                if (body.capacity() > held) {
                    const std::size_t more = body.capacity() - held;
                    FBodiesHeld += more;
                    held += more;
                    if (FBodiesHeld > limits.MaxBodiesBytes) {
                        giveBack();
                        cut("busy", "the bodies being received fill the memory set aside for them");
                        co_await Refuse(stream, request.version(), 503, "error: busy, send again later\n");
                        co_return;
                    }
                }
                parser.get().body().data = body.data() + got;
                parser.get().body().size = piece;
                // At least the lowest rate, after a start as long as a header may take.
                stream.expires_at(bodyStart + limits.HeaderTimeout +
                                  std::chrono::seconds(got / std::max<std::size_t>(limits.MinBodyRate, 1)));
                co_await http::async_read_some(stream, buffer, parser, asio::redirect_error(use_awaitable, error));
                got += piece - parser.get().body().size;
                if (FStopping) {
                    giveBack();
                    co_return;
                }
                if (error == http::error::need_buffer)
                    error = {};
                if (error)
                    break;
            }
            body.resize(got);
            if (error) {
                giveBack();
                if (error == http::error::body_limit) {
                    cut("body too large", "its body is longer than " + std::to_string(limits.MaxBodyBytes) + " bytes");
                    co_await Refuse(stream, request.version(), 413, "error: body too large\n");
                } else if (error == beast::error::timeout) {
                    cut("slow body", "its body came slower than " + std::to_string(limits.MinBodyRate) +
                                         " bytes a second");
                } else if (error != http::error::partial_message && error != asio::error::eof &&
                           error != asio::error::connection_reset) {
                    cut("bad request", "a body that is not HTTP/1.1 (" + error.message() + ")");
                    co_await Refuse(stream, request.version(), 400, "error: bad request\n");
                }
                co_return;
            }
        }

        // (co_await stays out of conditional expressions: GCC 12 mistranslates them.)
        PushAnswer answer;
        if (refusal) {
            answer = std::move(*refusal);
        } else {
            live->Answering = true;
            const std::size_t bytes = body.size();
            co_await TurnToHandle(bytes);
            answer = co_await RunOn<PushAnswer>(FWorkers, [&] { return Handle(head, body); }, use_awaitable);
            Handled(bytes);
        }
        giveBack();
        body = {};
        // A body left unread ends the connection with the answer.
        const bool keepAlive = request.keep_alive() && parser.is_done();
        const bool sent = co_await Send(stream, request.version(), head.Method == "HEAD", answer, keepAlive);
        live->Answering = false;
        if (!sent || !keepAlive || FStopping) {
            stream.socket().shutdown(tcp::socket::shutdown_send, error);
            co_return;
        }
    }
}

void PushServer::Impl::BeginStop()
{
    FStopping = true;
    beast::error_code ignored;
    FAcceptor.close(ignored);
    FTick.cancel();
    for (Live& connection : FLive)
        if (!connection.Answering)
            connection.Stream->socket().close(ignored);
    FGrace.expires_after(kStopGrace);
    FGrace.async_wait([this](beast::error_code) { FIo.stop(); });
    EndIfStopped();
}

void PushServer::Impl::EndIfStopped()
{
    if (FStopping && std::none_of(FLive.begin(), FLive.end(), [](const Live& c) { return c.Answering; }))
        FIo.stop();
}

awaitable<void> PushServer::Impl::Accept()
{
    asio::steady_timer pause(FIo);
    for (;;) {
        beast::error_code error;
        tcp::socket socket = co_await FAcceptor.async_accept(asio::redirect_error(use_awaitable, error));
        if (error == asio::error::operation_aborted || !FAcceptor.is_open() || FStopping)
            co_return;
        if (error) {
            // Out of files or memory for the moment: others' connections end meanwhile.
            FHandler.Warn("accept", "", "push connection not taken: " + error.message());
            pause.expires_after(kAcceptPause);
            co_await pause.async_wait(asio::redirect_error(use_awaitable, error));
            continue;
        }
        const tcp::endpoint remote = socket.remote_endpoint(error);
        if (error)
            continue;
        const std::string address = AddressText(remote.address());
        std::string key = SlotKey(remote.address());
        if (FOpen >= FLimits.MaxConnections) {
            FHandler.Warn("connections in all", address,
                          "push connection from " + address + " refused: " + std::to_string(FOpen) +
                              " connections are open, the most in all");
            continue;
        }
        if (const auto at = FPerAddress.find(key); at != FPerAddress.end() && at->second >= FLimits.MaxConnectionsPerAddress) {
            FHandler.Warn("connections from one address", address,
                          "push connection from " + address + " refused: " + std::to_string(at->second) +
                              " connections from " + key + " are open, the most from one address");
            continue;
        }
        socket.set_option(tcp::no_delay(true), error);
        asio::co_spawn(FIo, Serve(std::move(socket), address, Slot(*this, std::move(key))), asio::detached);
    }
}

awaitable<void> PushServer::Impl::Ticks()
{
    for (;;) {
        FTick.expires_after(std::chrono::seconds{1});
        beast::error_code error;
        co_await FTick.async_wait(asio::redirect_error(use_awaitable, error));
        if (error || FStopping)
            co_return;
        FHandler.Tick();
    }
}

PushServer::PushServer(const std::string& address, int port, const PushLimits& limits, PushRequestHandler& handler)
    : F(std::make_unique<Impl>(limits, handler))
{
    const std::size_t files = sys::RaiseOpenFileLimit(limits.MaxConnections + kOtherFiles);
    F->FLimits.MaxConnections = std::max<std::size_t>(1, std::min(limits.MaxConnections, files - std::min(files, kOtherFiles)));

    beast::error_code error;
    const asio::ip::address ip = asio::ip::make_address(address, error);
    const auto fail = [&] {
        throw std::runtime_error("cannot listen on " + address + " port " + std::to_string(port) + ": " +
                                 error.message());
    };
    if (error)
        fail();
    const tcp::endpoint where(ip, static_cast<unsigned short>(port));
    F->FAcceptor.open(where.protocol(), error);
    if (!error)
        F->FAcceptor.set_option(tcp::acceptor::reuse_address(true), error);
    if (!error)
        F->FAcceptor.bind(where, error);
    // Terminals connecting together (a whole site's after a power cut) are not dropped.
    if (!error)
        F->FAcceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error)
        fail();
    F->FPort = F->FAcceptor.local_endpoint().port();
    asio::co_spawn(F->FIo, F->Accept(), asio::detached);
    asio::co_spawn(F->FIo, F->Ticks(), asio::detached);
}

PushServer::~PushServer() = default;

int PushServer::Port() const
{
    return F->FPort;
}

std::size_t PushServer::MaxConnections() const
{
    return F->FLimits.MaxConnections;
}

void PushServer::Run()
{
    F->FIo.run();
}

void PushServer::Stop()
{
    asio::post(F->FIo, [impl = F.get()] { impl->BeginStop(); });
}

} // namespace tarvik::push
