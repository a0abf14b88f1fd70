/*
 * Sends HTTP/1.1 requests to the one host and port taken from a URL and keeps one connection open
 * between requests. Each call starts asynchronous Beast operations and then runs the private
 * io_context on the calling thread until they finish, so every call blocks; a stop token cancels
 * the operations under way. If a request fails on a kept connection, it is sent once more on a new
 * connection. A failed exchange, or an answer that does not keep the connection alive, closes it.
 */
#include "HttpClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>

namespace tarvik::sim {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr std::chrono::seconds kConnectTimeout{5};
constexpr std::chrono::seconds kAnswerTimeout{60};

} // namespace

struct HttpClient::Connection {
    asio::io_context io;
    beast::tcp_stream stream{io};
    beast::flat_buffer buffer;
    std::string host;
    std::string port = "80";
    std::stop_token stop;
    bool open = false;

    // Runs the operations started on the stream to their end; a stop cancels those under way, on
    // the stream's own thread.
    void Run()
    {
        // restart is needed because the last run left the context stopped once it ran out of work.
        io.restart();
        // This callback lasts only for this run. If a stop was already requested, it fires when it
        // is built and posts the cancel before run starts.
        const std::stop_callback cancel(stop, [this] { asio::post(io, [this] { stream.cancel(); }); });
        io.run();
    }

    bool Connect()
    {
        beast::error_code error;
        const tcp::resolver::results_type addresses = tcp::resolver(io).resolve(host, port, error);
        if (error)
            return false;
        // The expiry makes the stream fail the connect with a timeout error after five seconds.
        stream.expires_after(kConnectTimeout);
        stream.async_connect(addresses, [&](beast::error_code e, const tcp::endpoint&) { error = e; });
        Run();
        // Bytes left in the buffer came from the old connection and would spoil the next read.
        buffer.clear();
        open = !error;
        return open;
    }

    void Close()
    {
        beast::error_code ignored;
        stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream.close();
        open = false;
    }

    std::optional<Answer> Exchange(http::request<http::string_body>& request)
    {
        beast::error_code error;
        http::response<http::string_body> response;
        stream.expires_after(kAnswerTimeout);
        http::async_write(stream, request, [&](beast::error_code e, std::size_t) {
            // A stop's cancel may have come between the write's end and this.
            error = !e && stop.stop_requested() ? asio::error::operation_aborted : e;
            // The read starts only from inside the write's handler, so one Run covers both steps.
            if (!error)
                http::async_read(stream, buffer, response, [&](beast::error_code e2, std::size_t) { error = e2; });
        });
        Run();
        if (error) {
            Close();
            return std::nullopt;
        }
        // The server asked to close, so the connection is closed here and the next request
        // connects anew.
        if (!response.keep_alive())
            Close();
        return Answer{static_cast<int>(response.result_int()), std::move(response.body()),
                      std::string(response[http::field::date])};
    }

    std::optional<Answer> Request(http::verb verb, const std::string& target, const std::string* body,
                                  const std::string& contentType)
    {
        http::request<http::string_body> request{verb, target, 11};
        request.set(http::field::host, host + ":" + port);
        request.keep_alive(true);
        if (body) {
            request.set(http::field::content_type, contentType);
            request.body() = *body;
        }
        request.prepare_payload();
        if (stop.stop_requested())
            return std::nullopt;
        // A kept connection that the server has closed meanwhile fails at once: once more on a new one.
        const bool reused = open;
        if (!open && !Connect())
            return std::nullopt;
        std::optional<Answer> answer = Exchange(request);
        // Only a reused connection is retried, and only once; a failure on a new connection is
        // returned as it is.
        if (!answer && reused && Connect())
            answer = Exchange(request);
        return answer;
    }
};

HttpClient::HttpClient(const std::string& url, std::stop_token stop) : FConnection(std::make_unique<Connection>())
{
    FConnection->stop = std::move(stop);
    std::string rest = url.rfind("http://", 0) == 0 ? url.substr(7) : url;
    rest = rest.substr(0, rest.find('/'));
    const std::size_t colon = rest.rfind(':');
    FConnection->host = rest.substr(0, colon);
    if (colon != std::string::npos)
        FConnection->port = rest.substr(colon + 1);
}

HttpClient::~HttpClient() = default;

std::optional<HttpClient::Answer> HttpClient::Get(const std::string& target)
{
    return FConnection->Request(http::verb::get, target, nullptr, {});
}

std::optional<HttpClient::Answer> HttpClient::Post(const std::string& target, const std::string& body,
                                                   const std::string& contentType)
{
    return FConnection->Request(http::verb::post, target, &body, contentType);
}

std::optional<HttpClient::Answer> HttpClient::Put(const std::string& target, const std::string& body,
                                                  const std::string& contentType)
{
    return FConnection->Request(http::verb::put, target, &body, contentType);
}

} // namespace tarvik::sim
