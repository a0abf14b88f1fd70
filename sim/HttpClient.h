#pragma once

#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace tarvik::sim {

// A plain HTTP/1.1 client of one server that keeps its connection open between requests, as a
// terminal's firmware does: connecting may take 5 seconds, an answer 60. A stop of `stop` ends the
// request under way at once, as one that failed, and fails every later one.
class HttpClient {
public:
    struct Answer {
        int status = 0;
        std::string body;
        std::string date; // the Date header
    };

    // `url`: "http://host:port" (port 80 without one).
    explicit HttpClient(const std::string& url, std::stop_token stop = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Nothing when the server could not be reached or did not answer in time.
    std::optional<Answer> Get(const std::string& target);
    std::optional<Answer> Post(const std::string& target, const std::string& body, const std::string& contentType);
    // No terminal sends one; a server's refusal of it is tested with it.
    std::optional<Answer> Put(const std::string& target, const std::string& body, const std::string& contentType);

private:
    struct Connection;
    std::unique_ptr<Connection> FConnection;
};

} // namespace tarvik::sim
