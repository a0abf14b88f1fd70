/*
 * Answers push terminals' requests as the handler of its PushServer. Route checks the request head
 * (target, method, the terminal's serial and address) and picks an Action. Screen returns only
 * Route's refusal, while Handle routes again, then dispatches to Options, Upload, TakeResults or
 * AnswerPoll and turns any exception into a 503. FMutex guards the device list and the map of
 * Terminal states. Each Terminal's own Mutex guards its lazily made spool and stamp objects and
 * its throttling times.
 */
#include "push/PushReceiver.h"

#include <charconv>
#include <optional>
#include <stdexcept>

#include "push/JournalText.h"
#include "push/PushAnswers.h"
#include "push/PushBody.h"
#include "push/PushCommands.h"
#include "push/PushFiles.h"
#include "push/PushSpool.h"
#include "push/PushStamp.h"
#include "sys/File.h"

namespace tarvik::push {

namespace {

// The record of a terminal's last request is renewed at most this often.
constexpr std::chrono::seconds kSeenEvery{5};
// A terminal whose spool is full is said to be so this often in the journal.
constexpr std::chrono::hours kFullSpoolEvery{1};

// A stamp as sent; nothing for one that is not a number.
std::optional<int64_t> ReadStamp(std::string_view text)
{
    // The whole text must be a non-negative decimal: "123" gives 123, while "", "12a" and "-5"
    // give nothing, so a missing Stamp parameter leaves the held stamp alone.
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

std::string Quoted(std::string_view value)
{
    return "\"" + JournalText(value) + "\"";
}

} // namespace

struct PushReceiver::Terminal {
    // Guards the fields below; only the spool's creation is guarded, and the spool itself is used
    // after this lock is released.
    std::mutex Mutex;
    std::unique_ptr<PushSpool> Spool;
    std::unique_ptr<PushStamp> Stamp;
    std::chrono::steady_clock::time_point LastSeenWrite{};
    // Empty until the first full-spool warning, so that first warning is always written.
    std::optional<std::chrono::steady_clock::time_point> LastFullSpoolLine;
};

struct PushReceiver::Caller {
    PushDevice Device;
    // Stays at a fixed address as the map grows, because the map holds each Terminal through a
    // unique_ptr.
    Terminal* State = nullptr;
};

PushStamp& PushReceiver::StampOf(const Caller& caller)
{
    // Callers hold State->Mutex; the PushStamp is made from the device's stamp file path on first
    // use and then shared by later calls.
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
    // create_directories throws when the folder cannot be made, so the receiver is never built
    // without it.
    std::filesystem::create_directories(FSettings.Folder);
    FServer = std::make_unique<PushServer>(FSettings.Address, FSettings.Port, FSettings.Limits,
                                           static_cast<PushRequestHandler&>(*this));
    // The server may grant fewer connections than were asked for; the shortfall is journaled once,
    // here.
    if (FServer->MaxConnections() < FSettings.Limits.MaxConnections)
        Journal(eltWarn, "at most " + std::to_string(FServer->MaxConnections()) +
                             " push connections at once instead of " + std::to_string(FSettings.Limits.MaxConnections) +
                             ": the process may open no more files");
}

PushReceiver::~PushReceiver() = default;

void PushReceiver::SetDevices(std::vector<PushDevice> devices)
{
    // The list is replaced whole under FMutex, and Route copies the matching device under the same
    // lock, so it sees either the old list or the new one.
    std::lock_guard lock(FMutex);
    FDevices = std::move(devices);
}

void PushReceiver::Run()
{
    FServer->Run();
}

void PushReceiver::Stop()
{
    FServer->Stop();
}

void PushReceiver::Journal(TEnrollLogType type, const std::string& text) const
{
    if (FSettings.Journal)
        FSettings.Journal(type, text);
}

void PushReceiver::Warn(std::string_view kind, const std::string& address, const std::string& text)
{
    // The line is journaled only when FWarnings.Take accepts this kind and address at this moment;
    // lines that FWarnings.Due later returns are journaled only by Tick.
    if (FWarnings.Take(kind, address, std::chrono::steady_clock::now()))
        Journal(eltWarn, text);
}

void PushReceiver::Tick()
{
    for (const std::string& line : FWarnings.Due(std::chrono::steady_clock::now()))
        Journal(eltWarn, line);
}

PushReceiver::Terminal& PushReceiver::TerminalOf(int32_t deviceId)
{
    std::lock_guard lock(FMutex);
    // operator[] inserts an empty pointer for a new device, which is then filled in.
    auto& terminal = FTerminals[deviceId];
    if (!terminal)
        terminal = std::make_unique<Terminal>();
    return *terminal;
}

std::variant<PushAnswer, PushReceiver::Routed> PushReceiver::Route(const PushRequestHead& head)
{
    const std::string from = JournalText(head.Address);
    std::optional<RequestTarget> target = ParseTarget(head.Target);
    if (!target) {
        Warn("broken target", head.Address,
             "push request with a broken target from " + from + ": " + JournalText(head.Target));
        return PushAnswer{400, "error: bad request target\n"};
    }
    const std::string& path = target->Path;
    const std::string request = JournalText(head.Method, 16) + " " + JournalText(path);
    // HEAD counts as GET here, so it reaches the same actions, including Options.
    const bool get = head.Method == "GET" || head.Method == "HEAD";
    const bool post = head.Method == "POST";
    const bool known = path == "/iclock/cdata" || path == "/iclock/getrequest" || path == "/iclock/devicecmd" ||
                       path == "/iclock/ping" || path == "/iclock/registry";
    if (!known) {
        Warn("unknown path", head.Address, "push request for an unknown path from " + from + ": " + request);
        return PushAnswer{404, "error: unknown path\n"};
    }
    // /iclock/cdata passes this test for any method, so a PUT there gets its 405 from the check
    // for GET or POST below.
    const bool allowed = path == "/iclock/cdata" || (get && (path == "/iclock/getrequest" || path == "/iclock/ping")) ||
                         (post && (path == "/iclock/devicecmd" || path == "/iclock/registry"));
    if (!allowed || !(get || post)) {
        Warn("wrong method", head.Address, "push request with a wrong method from " + from + ": " + request);
        return PushAnswer{405, "error: method not allowed\n"};
    }

    const std::string_view serial = target->Param("SN");
    std::optional<PushDevice> device;
    {
        std::lock_guard lock(FMutex);
        // An empty or missing SN matches no device. When two devices share a serial, the later one
        // in the list wins, because the loop does not stop at the first match.
        for (const PushDevice& d : FDevices)
            if (!serial.empty() && d.Serial == serial)
                device = d;
    }
    if (!device) {
        Warn("unknown terminal", head.Address,
             "push from an unknown terminal " + Quoted(serial) + " at " + from + " refused: " + request);
        return PushAnswer{403, "error: unknown terminal\n"};
    }
    // A device without an address is accepted from any address.
    if (!device->Address.empty() && head.Address != device->Address) {
        Warn("not the terminal's address", head.Address,
             "push for terminal " + Quoted(serial) + " from " + from + ", not its address " +
                 JournalText(device->Address) + ", refused: " + request);
        return PushAnswer{403, "error: not the terminal's address\n"};
    }

    Action what = Action::Plain; // heartbeats, the terminal's description of itself, unwanted tables
    // A GET or HEAD of cdata asks for options, and a cdata POST is an upload only for table
    // ATTLOG. Any other table, ping and registry fall to Plain and get a bare "OK".
    if (path == "/iclock/cdata" && get)
        what = Action::Options;
    else if (path == "/iclock/cdata" && target->Param("table") == "ATTLOG")
        what = Action::Upload;
    else if (path == "/iclock/devicecmd")
        what = Action::Results;
    else if (path == "/iclock/getrequest")
        what = Action::Poll;
    return Routed{std::move(*target), std::move(*device), what};
}

std::optional<PushAnswer> PushReceiver::Screen(const PushRequestHead& head)
{
    auto routed = Route(head);
    if (auto* refusal = std::get_if<PushAnswer>(&routed))
        return std::move(*refusal);
    return std::nullopt;
}

void PushReceiver::MarkHeard(const Caller& caller)
{
    std::lock_guard lock(caller.State->Mutex);
    const auto now = std::chrono::steady_clock::now();
    // The seen file is touched at most once per kSeenEvery for each terminal, under its lock so
    // that two requests at once do not both write. LastSeenWrite moves only after the touch
    // succeeds, so after a failed touch the next request tries again.
    if (now - caller.State->LastSeenWrite < kSeenEvery)
        return;
    // The file's time is the record of the terminal's last request.
    const auto seen = SeenFile(FSettings.Folder, caller.Device.DeviceId);
    sys::TouchFile(seen);
    caller.State->LastSeenWrite = now;
}

PushAnswer PushReceiver::Handle(const PushRequestHead& head, std::string_view body)
{
    auto routed = Route(head); // again: the device list may have changed since the screening
    if (auto* refusal = std::get_if<PushAnswer>(&routed))
        return std::move(*refusal);
    const Routed& request = std::get<Routed>(routed);
    // MarkHeard is inside the try, so a seen file that cannot be touched fails the request with
    // 503, like any other error.
    try {
        const Caller caller{request.Device, &TerminalOf(request.Device.DeviceId)};
        MarkHeard(caller);
        switch (request.What) {
        case Action::Options:
            return Options(caller, head);
        case Action::Upload:
            return Upload(caller, head, request.Target.Param("Stamp"), body);
        case Action::Results:
            return TakeResults(caller, head, body);
        case Action::Poll:
            return AnswerPoll(caller);
        case Action::Plain:
            break;
        }
        return {200, "OK"};
    } catch (const std::exception& error) {
        Journal(eltError, "push request failed: " + JournalText(head.Target) + ": " + error.what());
        return {503, "error: " + std::string(error.what()) + "\n"};
    }
}

PushAnswer PushReceiver::Options(const Caller& caller, const PushRequestHead& head)
{
    int64_t stamp = 0;
    {
        std::lock_guard lock(caller.State->Mutex);
        // Only reading the stamp needs the lock; the journal line and the answer are built after
        // it is released.
        stamp = StampOf(caller).Value();
    }
    Journal(eltInfo, "terminal " + Quoted(caller.Device.Serial) + " at " + JournalText(head.Address) + " connected");
    return {200, OptionsAnswer(caller.Device.Serial, stamp, TerminalTimeZone(std::chrono::system_clock::now()))};
}

PushAnswer PushReceiver::AnswerPoll(const Caller& caller)
{
    // The commands are this system's own, from its queue, and stand as written.
    const std::string serial = Quoted(caller.Device.Serial);
    const CommandPoll poll = PollCommands(FSettings.Folder, caller.Device.DeviceId, std::chrono::system_clock::now(),
                                          FSettings.Resend, [this] { return FNextCommandId++; });
    for (const SentCommand& c : poll.GivenUp)
        Journal(eltWarn, "command " + std::to_string(c.Id) + " (" + c.Command + ") of terminal " + serial +
                             " given up: no result after " + std::to_string(c.Sends) +
                             (c.Sends == 1 ? " send" : " sends"));
    std::string commands;
    for (const SentCommand& c : poll.Send) {
        const std::string id = std::to_string(c.Id);
        Journal(eltInfo, "command " + id + " (" + c.Command + ") sent to terminal " + serial +
                             (c.Sends == 1 ? "" : " again, no result came (send " + std::to_string(c.Sends) + ")"));
        // Each command becomes one line, "C:<id>:<command>"; for example, REBOOT numbered 7 gives
        // "C:7:REBOOT\n". With no command to send, the answer is "OK".
        commands += "C:" + id + ":" + c.Command + "\n";
    }
    return {200, commands.empty() ? "OK" : commands};
}

PushAnswer PushReceiver::TakeResults(const Caller& caller, const PushRequestHead& head, std::string_view body)
{
    const std::string serial = Quoted(caller.Device.Serial);
    // One malformed line refuses the whole body with 400, and nothing is removed from the sent
    // commands.
    const CommandResults results = ParseCommandResults(body);
    if (results.ErrorLine != 0) {
        const std::string where = "line " + std::to_string(results.ErrorLine) + ": " + results.Error;
        Warn("malformed results", head.Address, "command results of terminal " + serial + " refused: " + where);
        return {400, "error: " + where + "\n"};
    }
    for (const CommandResult& r : results.Results) {
        int64_t id = 0;
        const auto [end, error] = std::from_chars(r.Id.data(), r.Id.data() + r.Id.size(), id);
        // The id must be a whole decimal number before CommandAnswered is asked: "12x" stops at
        // 'x', so it is journaled as a result no command waited for, and the sent commands stay as
        // they were.
        const bool awaited = error == std::errc{} && end == r.Id.data() + r.Id.size() &&
                             CommandAnswered(FSettings.Folder, caller.Device.DeviceId, id);
        // Results are journaled whether awaited or not, and the body is answered "OK" either way;
        // a nonzero return is journaled as a warning.
        Journal(r.Return == 0 ? eltInfo : eltWarn,
                "terminal " + serial + " command " + JournalText(r.Id) + " (" + JournalText(r.Command) + ") returned " +
                    std::to_string(r.Return) + (awaited ? "" : ", a result no command waited for"));
    }
    return {200, "OK"};
}

PushAnswer PushReceiver::Upload(const Caller& caller, const PushRequestHead& head, std::string_view stamp,
                                std::string_view body)
{
    const std::string serial = Quoted(caller.Device.Serial);
    const AttendanceBody parsed = ParseAttendanceBody(body);
    if (parsed.ErrorLine != 0) {
        const std::string where = "line " + std::to_string(parsed.ErrorLine) + ": " + parsed.Error;
        Warn("malformed upload", head.Address,
             "attendance upload of terminal " + serial + " refused, nothing stored: " + where);
        return {400, "error: " + where + "\n"};
    }

    Terminal& state = *caller.State;
    PushSpool* spool = nullptr;
    {
        std::lock_guard lock(state.Mutex);
        // The spool is made once under the terminal's lock, then used outside it through a raw
        // pointer, which stays valid because Spool is only ever set when it is empty.
        if (!state.Spool)
            state.Spool = std::make_unique<PushSpool>(SpoolFile(FSettings.Folder, caller.Device.DeviceId));
        spool = state.Spool.get();
    }
    const PushSpool::Appended appended = spool->Append(parsed.Records, FSettings.Limits.SpoolQuotaBytes);
    if (appended.OverQuota) {
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard lock(state.Mutex);
        // The full-spool line is written at most once per kFullSpoolEvery for each terminal, yet
        // every refused upload still gets a 503.
        if (!state.LastFullSpoolLine || now - *state.LastFullSpoolLine >= kFullSpoolEvery) {
            state.LastFullSpoolLine = now;
            Journal(eltWarn,
                    "the spool of terminal " + serial + " holds " +
                        std::to_string(FSettings.Limits.SpoolQuotaBytes >> 20) +
                        " MB, its quota: its uploads are refused until an import takes its records (the terminal keeps "
                        "them and sends them again)");
        }
        return {503, "error: this terminal's spool is full, send again later\n"};
    }
    // MakeDurable receives the append's ticket before OnStored is called and before the terminal
    // gets its 200.
    spool->MakeDurable(appended.Ticket);
    if (FSettings.OnStored)
        FSettings.OnStored(caller.Device.DeviceId, appended.Stored);

    // The stamp moves with stored records only, and never beyond a stamp a terminal can hold.
    if (const auto value = ReadStamp(stamp); value && appended.Stored != 0) {
        // The ceiling is taken at the current time; a stamp at or below it is raised under the
        // terminal's lock, while one above it only raises a warning.
        if (*value <= StampCeiling(std::chrono::system_clock::now())) {
            std::lock_guard lock(state.Mutex);
            StampOf(caller).Raise(*value);
        } else {
            Warn("stamp out of range", head.Address,
                 "terminal " + serial + " sent the stamp " + std::to_string(*value) +
                     ", beyond any a terminal can hold now: the held stamp stays");
        }
    }
    // Duplicates are only journaled and still count in the answer, which gives all parsed records:
    // five lines, two of them already held, are answered "OK: 5".
    if (appended.Duplicates != 0)
        Journal(eltInfo,
                "terminal " + serial + " sent " + std::to_string(appended.Duplicates) + " records already held");
    return {200, "OK: " + std::to_string(parsed.Records.size())};
}

} // namespace tarvik::push
