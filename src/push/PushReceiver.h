#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "env/PushDevicesFile.h"
#include "push/PushCommands.h"

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace tarvik::push {

class PushSpool;
class PushStamp;

// A terminal the receiver takes records from: known by its serial number and, when an address
// is given, heard only from that address.
using PushDevice = TPushDevice;

enum class JournalLevel { Info, Warning, Error };
using PushJournal = std::function<void(JournalLevel, const std::string&)>;

struct PushReceiverSettings {
    std::string Address = "0.0.0.0";
    int Port = 8081;              // 0: the system picks one
    std::filesystem::path Folder; // the spools and the terminals' stamps
    std::size_t MaxBodyBytes = 4 * 1024 * 1024;
    std::chrono::seconds ReadTimeout{10};
    std::size_t Threads = 64; // a terminal keeps its connection open between requests
    CommandResend Resend;     // of commands whose result did not come
    PushJournal Journal;
    // Told after the records of an upload are durable and before the answer goes out.
    std::function<void(int32_t deviceId, std::size_t stored)> OnStored;
};

// The HTTP receiver of the terminals' pushed records. No upload is answered OK before its
// records are on disk; unknown terminals, forged addresses and malformed bodies get an error
// answer and a journal line, and nothing of them is stored.
class PushReceiver {
public:
    // Binds the address and port; throws std::runtime_error when it cannot.
    explicit PushReceiver(PushReceiverSettings settings);
    ~PushReceiver();
    PushReceiver(const PushReceiver&) = delete;
    PushReceiver& operator=(const PushReceiver&) = delete;

    int Port() const { return FPort; }
    // The terminals to take records from; may change while the receiver runs.
    void SetDevices(std::vector<PushDevice> devices);

    // Serves until Stop; call from one thread.
    void Run();
    // From any thread, before Run too: Run then returns at once.
    void Stop();

private:
    struct Terminal;
    struct Caller;

    void Handle(const httplib::Request& req, httplib::Response& res);
    std::optional<Caller> Identify(const httplib::Request& req, httplib::Response& res,
                                   const std::map<std::string, std::string, std::less<>>& params);
    Terminal& TerminalOf(int32_t deviceId);
    // Under the terminal's lock.
    PushStamp& StampOf(const Caller& caller);
    void AnswerPoll(const Caller& caller, httplib::Response& res);
    void TakeResults(const Caller& caller, const httplib::Request& req, httplib::Response& res);
    void Upload(const Caller& caller, std::string_view stamp, const httplib::Request& req, httplib::Response& res);
    void Journal(JournalLevel level, const std::string& text) const;

    PushReceiverSettings FSettings;
    std::unique_ptr<httplib::Server> FServer;
    int FPort = 0;

    std::mutex FMutex;
    std::vector<PushDevice> FDevices;
    std::map<int32_t, std::unique_ptr<Terminal>> FTerminals;
    std::atomic<int64_t> FNextCommandId;
    std::atomic<bool> FStopAsked = false;
    std::atomic<bool> FInRun = false;
};

} // namespace tarvik::push
