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
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "env/PushDevicesFile.h"
#include "push/PushCommands.h"
#include "push/PushLimits.h"
#include "push/PushQuery.h"
#include "push/PushServer.h"
#include "push/WarningSummary.h"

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
    PushLimits Limits;
    CommandResend Resend; // of commands whose result did not come
    PushJournal Journal;
    // Told after the records of an upload are durable and before the answer goes out.
    std::function<void(int32_t deviceId, std::size_t stored)> OnStored;
};

// The receiver of the terminals' pushed records, on PushServer. No upload is answered OK before
// its records are on disk; unknown terminals and forged addresses are refused before their
// bodies are read, malformed bodies get an error answer, and nothing of them is stored. Values
// from callers are escaped in the journal, and repeated warnings about one caller summed up.
class PushReceiver : private PushRequestHandler {
public:
    // Binds the address and port; throws std::runtime_error when it cannot.
    explicit PushReceiver(PushReceiverSettings settings);
    ~PushReceiver() override;
    PushReceiver(const PushReceiver&) = delete;
    PushReceiver& operator=(const PushReceiver&) = delete;

    int Port() const { return FServer->Port(); }
    // The terminals to take records from; may change while the receiver runs.
    void SetDevices(std::vector<PushDevice> devices);

    // Serves until Stop; call from one thread.
    void Run();
    // From any thread, before Run too: Run then returns at once.
    void Stop();

private:
    struct Terminal;
    struct Caller;
    enum class Action { Options, Upload, Results, Poll, Plain };
    struct Routed {
        RequestTarget Target;
        PushDevice Device;
        Action What = Action::Plain;
    };

    std::optional<PushAnswer> Screen(const PushRequestHead& head) override;
    PushAnswer Handle(const PushRequestHead& head, std::string_view body) override;
    void Warn(std::string_view kind, const std::string& address, const std::string& text) override;
    void Tick() override;

    // What the request asks of which terminal, or the answer that refuses it.
    std::variant<PushAnswer, Routed> Route(const PushRequestHead& head);
    Terminal& TerminalOf(int32_t deviceId);
    void MarkHeard(const Caller& caller);
    // Under the terminal's lock.
    PushStamp& StampOf(const Caller& caller);
    PushAnswer Options(const Caller& caller, const PushRequestHead& head);
    PushAnswer AnswerPoll(const Caller& caller);
    PushAnswer TakeResults(const Caller& caller, const PushRequestHead& head, std::string_view body);
    PushAnswer Upload(const Caller& caller, const PushRequestHead& head, std::string_view stamp,
                      std::string_view body);
    void Journal(JournalLevel level, const std::string& text) const;

    PushReceiverSettings FSettings;
    WarningSummary FWarnings;

    std::mutex FMutex;
    std::vector<PushDevice> FDevices;
    std::map<int32_t, std::unique_ptr<Terminal>> FTerminals;
    std::atomic<int64_t> FNextCommandId;
    // Last: its connections and workers end before the state they use.
    std::unique_ptr<PushServer> FServer;
};

} // namespace tarvik::push
