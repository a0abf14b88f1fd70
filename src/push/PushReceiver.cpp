#include "push/PushReceiver.h"

#include <charconv>
#include <fstream>
#include <httplib.h>
#include <optional>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>

#include "push/PushAnswers.h"
#include "push/PushBody.h"
#include "push/PushCommands.h"
#include "push/PushFiles.h"
#include "push/PushQuery.h"
#include "push/PushSpool.h"
#include "push/PushStamp.h"

namespace tarvik::push {

namespace {

constexpr const char* kText = "text/plain";
// The record of a terminal's last request is renewed at most this often.
constexpr std::chrono::seconds kSeenEvery{5};

void Answer(httplib::Response& res, int status, const std::string& text)
{
    res.status = status;
    res.set_content(text, kText);
}

int64_t ReadStamp(std::string_view text)
{
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && value >= 0 ? value : 0;
}

// "::ffff:10.0.0.7" and "10.0.0.7" are the same terminal.
std::string_view PlainAddress(std::string_view address)
{
    constexpr std::string_view mapped = "::ffff:";
    return address.starts_with(mapped) && address.find('.') != std::string_view::npos ? address.substr(mapped.size())
                                                                                      : address;
}

} // namespace

struct PushReceiver::Terminal {
    std::mutex Mutex;
    std::unique_ptr<PushSpool> Spool;
    std::unique_ptr<PushStamp> Stamp;
    std::chrono::steady_clock::time_point LastSeenWrite{};
};

struct PushReceiver::Caller {
    PushDevice Device;
    Terminal* State = nullptr;
};

PushStamp& PushReceiver::StampOf(const Caller& caller)
{
    if (!caller.State->Stamp)
        caller.State->Stamp = std::make_unique<PushStamp>(StampFile(FSettings.Folder, caller.Device.DeviceId));
    return *caller.State->Stamp;
}

PushReceiver::PushReceiver(PushReceiverSettings settings)
    : FSettings(std::move(settings)),
      // Numbers that keep growing across restarts, so that a result is never taken for an older command's.
      FNextCommandId(
          std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count())
{
    std::filesystem::create_directories(FSettings.Folder);
    FServer = std::make_unique<httplib::Server>();
    const std::size_t threads = FSettings.Threads;
    FServer->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    FServer->set_read_timeout(static_cast<time_t>(FSettings.ReadTimeout.count()));
    FServer->set_write_timeout(static_cast<time_t>(FSettings.ReadTimeout.count()));
    FServer->set_keep_alive_timeout(static_cast<time_t>(FSettings.ReadTimeout.count()));
    FServer->set_payload_max_length(FSettings.MaxBodyBytes);
    // The answer's header and body are written apart: without this the body waits for the
    // terminal's delayed acknowledgement of the header, some 40 ms an upload.
    FServer->set_tcp_nodelay(true);
    int listening = -1;
    FServer->set_socket_options([&listening](socket_t socket) {
        httplib::default_socket_options(socket);
        listening = socket;
    });

    const auto handle = [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); };
    FServer->Get(".*", handle);
    FServer->Post(".*", handle);
    FServer->Put(".*", handle);
    FServer->Delete(".*", handle);
    FServer->Patch(".*", handle);
    FServer->Options(".*", handle);
    FServer->set_error_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (!res.body.empty())
            return; // refused by a handler, which said why
        if (res.status == 413)
            Journal(eltWarn, "push body too large from " + req.remote_addr + ": " + req.target);
        else
            Journal(eltWarn, "push request refused (" + std::to_string(res.status) + ") from " + req.remote_addr +
                                 ": " + req.method + " " + req.target);
        res.set_content("error " + std::to_string(res.status) + "\n", kText);
    });
    FServer->set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
        res.set_header("Date", HttpDate(std::chrono::system_clock::now()));
    });
    FServer->set_exception_handler([this](const httplib::Request& req, httplib::Response& res, std::exception_ptr e) {
        std::string what = "unknown error";
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& error) {
            what = error.what();
        } catch (...) {
        }
        Journal(eltError, "push request failed: " + req.target + ": " + what);
        Answer(res, 503, "error: " + what + "\n");
    });

    if (FSettings.Port == 0) {
        FPort = FServer->bind_to_any_port(FSettings.Address);
    } else if (FServer->bind_to_port(FSettings.Address, FSettings.Port)) {
        FPort = FSettings.Port;
    }
    if (FPort <= 0)
        throw std::runtime_error("cannot listen on " + FSettings.Address + " port " + std::to_string(FSettings.Port));
    // The library listens with a queue of 5 connections: more terminals connecting at once (all of
    // a site's after a power cut) would be dropped and wait a second to try again.
    ::listen(listening, SOMAXCONN);
    FServer->set_socket_options(httplib::default_socket_options);
}

PushReceiver::~PushReceiver() = default;

void PushReceiver::SetDevices(std::vector<PushDevice> devices)
{
    std::lock_guard lock(FMutex);
    FDevices = std::move(devices);
}

void PushReceiver::Run()
{
    FInRun = true;
    if (!FStopAsked)
        FServer->listen_after_bind();
    FInRun = false;
}

void PushReceiver::Stop()
{
    FStopAsked = true;
    // The server's stop does nothing before it listens, which Run may be about to do.
    while (FInRun && !FServer->is_running())
        std::this_thread::yield();
    FServer->stop();
}

void PushReceiver::Journal(TEnrollLogType type, const std::string& text) const
{
    if (FSettings.Journal)
        FSettings.Journal(type, text);
}

PushReceiver::Terminal& PushReceiver::TerminalOf(int32_t deviceId)
{
    std::lock_guard lock(FMutex);
    auto& terminal = FTerminals[deviceId];
    if (!terminal)
        terminal = std::make_unique<Terminal>();
    return *terminal;
}

std::optional<PushReceiver::Caller>
PushReceiver::Identify(const httplib::Request& req, httplib::Response& res,
                       const std::map<std::string, std::string, std::less<>>& params)
{
    const auto sn = params.find("SN");
    const std::string serial = sn == params.end() ? std::string{} : sn->second;
    std::optional<PushDevice> device;
    {
        std::lock_guard lock(FMutex);
        for (const PushDevice& d : FDevices)
            if (!serial.empty() && d.Serial == serial)
                device = d;
    }
    if (!device) {
        Journal(eltWarn, "push from an unknown terminal \"" + serial + "\" at " + req.remote_addr +
                             " refused: " + req.method + " " + req.path);
        Answer(res, 403, "error: unknown terminal\n");
        return std::nullopt;
    }
    if (!device->Address.empty() && PlainAddress(req.remote_addr) != device->Address) {
        Journal(eltWarn, "push for terminal \"" + serial + "\" from " + req.remote_addr + ", not its address " +
                             device->Address + ", refused: " + req.method + " " + req.path);
        Answer(res, 403, "error: not the terminal's address\n");
        return std::nullopt;
    }

    Caller caller{*device, &TerminalOf(device->DeviceId)};
    std::lock_guard lock(caller.State->Mutex);
    const auto now = std::chrono::steady_clock::now();
    if (now - caller.State->LastSeenWrite >= kSeenEvery) {
        // The file's time is the record of the terminal's last request.
        const auto seen = SeenFile(FSettings.Folder, device->DeviceId);
        if (::utimensat(AT_FDCWD, seen.c_str(), nullptr, 0) != 0)
            std::ofstream{seen, std::ios::trunc};
        caller.State->LastSeenWrite = now;
    }
    return caller;
}

void PushReceiver::Handle(const httplib::Request& req, httplib::Response& res)
{
    const std::optional<RequestTarget> target = ParseTarget(req.target);
    if (!target) {
        Journal(eltWarn, "push request with a broken target from " + req.remote_addr);
        Answer(res, 400, "error: bad request target\n");
        return;
    }
    const std::string& path = target->Path;
    const bool get = req.method == "GET" || req.method == "HEAD";
    const bool post = req.method == "POST";
    const bool known = path == "/iclock/cdata" || path == "/iclock/getrequest" || path == "/iclock/devicecmd" ||
                       path == "/iclock/ping" || path == "/iclock/registry";
    if (!known) {
        Journal(eltWarn, "push request for an unknown path from " + req.remote_addr + ": " + req.method + " " + path);
        Answer(res, 404, "error: unknown path\n");
        return;
    }
    const bool allowed = path == "/iclock/cdata" || (get && (path == "/iclock/getrequest" || path == "/iclock/ping")) ||
                         (post && (path == "/iclock/devicecmd" || path == "/iclock/registry"));
    if (!allowed || !(get || post)) {
        Journal(eltWarn, "push request with a wrong method from " + req.remote_addr + ": " + req.method + " " + path);
        Answer(res, 405, "error: method not allowed\n");
        return;
    }

    const std::optional<Caller> caller = Identify(req, res, target->Params);
    if (!caller)
        return;
    const std::string& serial = caller->Device.Serial;

    if (path == "/iclock/cdata" && get) {
        int64_t stamp = 0;
        {
            std::lock_guard lock(caller->State->Mutex);
            stamp = StampOf(*caller).Value();
        }
        Journal(eltInfo, "terminal \"" + serial + "\" at " + req.remote_addr + " connected");
        Answer(res, 200, OptionsAnswer(serial, stamp, TerminalTimeZone(std::chrono::system_clock::now())));
    } else if (path == "/iclock/cdata" && target->Param("table") == "ATTLOG") {
        Upload(*caller, target->Param("Stamp"), req, res);
    } else if (path == "/iclock/devicecmd") {
        TakeResults(*caller, req, res);
    } else if (path == "/iclock/getrequest") {
        AnswerPoll(*caller, res);
    } else {
        // Heartbeats, the terminal's description of itself, and the
        // tables that are not wanted here.
        Answer(res, 200, "OK");
    }
}

void PushReceiver::AnswerPoll(const Caller& caller, httplib::Response& res)
{
    const std::string& serial = caller.Device.Serial;
    const CommandPoll poll = PollCommands(FSettings.Folder, caller.Device.DeviceId, std::chrono::system_clock::now(),
                                          FSettings.Resend, [this] { return FNextCommandId++; });
    for (const SentCommand& c : poll.GivenUp)
        Journal(eltWarn, "command " + std::to_string(c.Id) + " (" + c.Command + ") of terminal \"" + serial +
                             "\" given up: no result after " + std::to_string(c.Sends) +
                             (c.Sends == 1 ? " send" : " sends"));
    std::string commands;
    for (const SentCommand& c : poll.Send) {
        const std::string id = std::to_string(c.Id);
        Journal(eltInfo, "command " + id + " (" + c.Command + ") sent to terminal \"" + serial + "\"" +
                             (c.Sends == 1 ? "" : " again, no result came (send " + std::to_string(c.Sends) + ")"));
        commands += "C:" + id + ":" + c.Command + "\n";
    }
    Answer(res, 200, commands.empty() ? "OK" : commands);
}

void PushReceiver::TakeResults(const Caller& caller, const httplib::Request& req, httplib::Response& res)
{
    const std::string& serial = caller.Device.Serial;
    const CommandResults results = ParseCommandResults(req.body);
    if (results.ErrorLine != 0) {
        Journal(eltWarn, "command results of terminal \"" + serial + "\" refused: line " +
                             std::to_string(results.ErrorLine) + ": " + results.Error);
        Answer(res, 400, "error: line " + std::to_string(results.ErrorLine) + ": " + results.Error + "\n");
        return;
    }
    for (const CommandResult& r : results.Results) {
        int64_t id = 0;
        const auto [end, error] = std::from_chars(r.Id.data(), r.Id.data() + r.Id.size(), id);
        const bool awaited = error == std::errc{} && end == r.Id.data() + r.Id.size() &&
                             CommandAnswered(FSettings.Folder, caller.Device.DeviceId, id);
        Journal(r.Return == 0 ? eltInfo : eltWarn, "terminal \"" + serial + "\" command " + r.Id + " (" + r.Command +
                                                       ") returned " + std::to_string(r.Return) +
                                                       (awaited ? "" : ", a result no command waited for"));
    }
    Answer(res, 200, "OK");
}

void PushReceiver::Upload(const Caller& caller, std::string_view stamp, const httplib::Request& req,
                          httplib::Response& res)
{
    const std::string& serial = caller.Device.Serial;
    const AttendanceBody body = ParseAttendanceBody(req.body);
    if (body.ErrorLine != 0) {
        const std::string where = "line " + std::to_string(body.ErrorLine) + ": " + body.Error;
        Journal(eltWarn, "attendance upload of terminal \"" + serial + "\" refused, nothing stored: " + where);
        Answer(res, 400, "error: " + where + "\n");
        return;
    }

    Terminal& state = *caller.State;
    PushSpool* spool = nullptr;
    {
        std::lock_guard lock(state.Mutex);
        if (!state.Spool)
            state.Spool = std::make_unique<PushSpool>(SpoolFile(FSettings.Folder, caller.Device.DeviceId));
        spool = state.Spool.get();
    }
    const PushSpool::Appended appended = spool->Append(body.Records);
    spool->MakeDurable(appended.Ticket);
    if (FSettings.OnStored)
        FSettings.OnStored(caller.Device.DeviceId, appended.Stored);

    if (!stamp.empty()) {
        std::lock_guard lock(state.Mutex);
        StampOf(caller).Raise(ReadStamp(stamp));
    }
    if (appended.Duplicates != 0)
        Journal(eltInfo,
                "terminal \"" + serial + "\" sent " + std::to_string(appended.Duplicates) + " records already held");
    Answer(res, 200, "OK: " + std::to_string(body.Records.size()));
}

} // namespace tarvik::push
