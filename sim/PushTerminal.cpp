/*
 * Plays a terminal that pushes its attendance log to an HTTP receiver. It handshakes with a GET
 * that returns the receiver's options and stamp, uploads records in batches as ATTLOG POSTs, and
 * polls getrequest for commands, whose results it posts to devicecmd. PushTerminal owns the
 * records, the HttpClient and the progress counters, and Run loops through handshake, upload, the
 * chosen fault and poll until the stop token fires. Any failed request clears FHandshaken, so the
 * next turn handshakes again and resumes from the receiver's stamp, capped by the terminal's own.
 * Each event becomes one line for the report callback.
 */
#include "PushTerminal.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <ctime>
#include <iomanip>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

#include "HttpClient.h"
#include "SimRecords.h"
#include "sdk/RecordTime.h"
#include "sys/Clock.h"

namespace tarvik::sim {

namespace {

struct PushedRecord {
    std::string time; // "YYYY-MM-DD HH:MM:SS"
    std::string line; // the upload line
};

// The fixed-width, zero-padded form makes plain string comparison order moments by time; Execute
// depends on that when it picks records for a period.
std::string TimeText(const protocol::RecordTime& t)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

// Builds the same records on every run, because GeneratedRecord depends only on the index. Each
// line is tab-separated: user id, time, in/out mode, verify mode, work code, then two zero fields
// and a newline.
std::vector<PushedRecord> HeldRecords(std::size_t count)
{
    std::vector<PushedRecord> records;
    records.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const protocol::AttendanceRecord r = GeneratedRecord(i);
        PushedRecord p;
        p.time = TimeText(protocol::DecodeRecordTime(r.time));
        p.line = r.userId + '\t' + p.time + '\t' + std::to_string(r.inOutMode) + '\t' + std::to_string(r.verifyMode) +
                 '\t' + std::to_string(r.workCode) + "\t0\t0\n";
        records.push_back(std::move(p));
    }
    return records;
}

// Reads a leading decimal integer and ignores what follows it, so "30s" gives 30. Text that does
// not start with a digit or '-' gives `otherwise`, and so does a value out of range.
int64_t Number(std::string_view text, int64_t otherwise)
{
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} ? value : otherwise;
}

// The receiver's options, by name.
struct ServerOptions {
    // The receiver's stamp, taken as 0 for "None" or for a value that is not a number; the other
    // fields keep these defaults when the handshake omits their key.
    int64_t stamp = 0;
    int64_t errorDelaySecs = 30;
    int64_t delaySecs = 10;
    int64_t transIntervalMins = 1;
    bool realtime = false;
    int64_t timeZone = 0;
};

// Reads key=value lines with any CR removed; lines without '=' and unknown names are skipped, and
// a repeated name takes its last value. An unparsable ErrorDelay, Delay or TransInterval keeps the
// default.
ServerOptions ReadOptions(const std::string& body)
{
    ServerOptions o;
    std::istringstream in(body);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string name = line.substr(0, eq), value = line.substr(eq + 1);
        if (name == "ATTLOGStamp")
            o.stamp = value == "None" ? 0 : Number(value, 0);
        else if (name == "ErrorDelay")
            o.errorDelaySecs = Number(value, o.errorDelaySecs);
        else if (name == "Delay")
            o.delaySecs = Number(value, o.delaySecs);
        else if (name == "TransInterval")
            o.transIntervalMins = Number(value, o.transIntervalMins);
        else if (name == "Realtime")
            o.realtime = value == "1";
        else if (name == "TimeZone")
            o.timeZone = Number(value, 0);
    }
    return o;
}

// The terminal's local time from an HTTP Date header and the zone: hours, or minutes beyond 14.
std::string ClockFromDate(const std::string& date, int64_t timeZone)
{
    std::tm utc{};
    std::istringstream in(date);
    in.imbue(std::locale::classic());
    in >> std::get_time(&utc, "%a, %d %b %Y %H:%M:%S");
    if (in.fail())
        return {};
    // A zone of -14..14 counts in hours, so 2 gives 7200 s; a larger magnitude counts in minutes,
    // so 330 gives 19800 s.
    const int64_t offset = std::abs(timeZone) <= 14 ? timeZone * 3600 : timeZone * 60;
    const std::time_t local = sys::UtcSeconds(utc) + offset;
    const std::tm t = sys::UtcTime(local);
    return TimeText({t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec});
}

class PushTerminal {
public:
    // FClient is built with FStop, which works only because FStop is declared before FClient.
    // FOptions is a reference, so `options` must outlive the terminal.
    PushTerminal(const PushTerminalOptions& options, std::stop_token stop)
        : FOptions(options), FStop(std::move(stop)), FRecords(HeldRecords(options.records)), FClient(options.url, FStop)
    {
    }

    void Run()
    {
        // Already counted as played unless the stamp-reset fault is chosen, so the reset branch
        // runs at most once and only for that fault.
        bool faultPlayed = FOptions.fault != PushFault::kStampReset;
        // The epoch start makes the first upload due at once.
        auto lastUpload = std::chrono::steady_clock::time_point{};
        while (!FStop.stop_requested()) {
            if (!FHandshaken && !Handshake()) {
                Wait(ErrorDelay());
                continue;
            }
            // With TransInterval=1 and Realtime off, the next batch waits at least one minute
            // after the previous one, and the loop polls in between.
            const bool intervalDue = FServer.realtime || std::chrono::steady_clock::now() - lastUpload >=
                                                             std::chrono::minutes{FServer.transIntervalMins};
            if (FNext < FRecords.size() && intervalDue) {
                // With 250 records and a batch of 100, the uploads cover [0,100), [100,200) and
                // then [200,250).
                const std::size_t end = std::min(FRecords.size(), FNext + FOptions.batch);
                if (!Upload(FNext, end)) {
                    Fail();
                    continue;
                }
                // The copy goes out only after the first send is answered OK, and it carries the
                // same records and the same stamp.
                if (FOptions.fault == PushFault::kDuplicateUploads && !Upload(FNext, end)) {
                    Fail();
                    continue;
                }
                // Advances only after every send in this turn succeeded; a failure leaves FNext
                // unchanged for the retry after the new handshake.
                FOwnStamp = std::max(FOwnStamp, end);
                FNext = end;
                lastUpload = std::chrono::steady_clock::now();
                continue;
            }
            if (FNext >= FRecords.size() && !faultPlayed) {
                // The terminal forgets what it sent and sends everything it holds again.
                faultPlayed = true;
                FOwnStamp = FNext = 0;
                Report("stamp reset");
                continue;
            }
            if (FNext >= FRecords.size() && FOptions.untilDelivered) {
                Report("delivered");
                return;
            }
            if (!Poll()) {
                Fail();
                continue;
            }
            // A negative pollDelay means the receiver's Delay applies.
            Wait(FOptions.pollDelay.count() >= 0 ? FOptions.pollDelay : std::chrono::seconds{FServer.delaySecs});
        }
    }

private:
    std::string Query() const { return "?SN=" + FOptions.serialNumber; }

    void Report(const std::string& line) const
    {
        if (FOptions.report)
            FOptions.report(line);
    }

    // A negative errorDelay means the receiver's ErrorDelay applies, which is 30 s before any
    // handshake succeeds.
    std::chrono::milliseconds ErrorDelay() const
    {
        return FOptions.errorDelay.count() >= 0 ? FOptions.errorDelay : std::chrono::seconds{FServer.errorDelaySecs};
    }

    void Fail()
    {
        FHandshaken = false; // a failed request is followed by a new handshake
        Wait(ErrorDelay());
    }

    // A terminal's pause between requests; a stop ends it.
    void Wait(std::chrono::milliseconds duration) const
    {
        // The mutex and condition variable are local and never notified, and the predicate is
        // always false. The wait therefore ends only when the duration runs out or a stop is
        // requested.
        std::mutex lock;
        std::condition_variable_any wake;
        std::unique_lock held(lock);
        wake.wait_for(held, FStop, duration, [] { return false; });
    }

    bool Handshake()
    {
        // The answer counts only with status 200 and a body that begins with "GET OPTION FROM:".
        const auto answer = FClient.Get("/iclock/cdata" + Query() + "&options=all&pushver=2.4.1&language=69");
        if (!answer || answer->status != 200 || answer->body.rfind("GET OPTION FROM:", 0) != 0) {
            Report("handshake failed");
            return false;
        }
        FServer = ReadOptions(answer->body);
        // Records newer than the receiver's stamp, but never past what the receiver answered OK.
        FNext = std::min(FOwnStamp, static_cast<std::size_t>(std::max<int64_t>(0, FServer.stamp)));
        FHandshaken = true;
        Report("handshake " + std::to_string(FServer.stamp));
        const std::string clock = ClockFromDate(answer->date, FServer.timeZone);
        if (!clock.empty())
            Report("clock " + clock);
        return true;
    }

    // Sends records [first, end); the stamp of record i is i + 1.
    bool Upload(std::size_t first, std::size_t end)
    {
        std::string body;
        for (std::size_t i = first; i < end; ++i)
            body += FRecords[i].line;
        return Send(first, end - first, body, end);
    }

    bool Send(std::size_t first, std::size_t count, const std::string& body, std::size_t stamp)
    {
        const auto answer = FClient.Post("/iclock/cdata" + Query() + "&table=ATTLOG&Stamp=" + std::to_string(stamp),
                                         body, "text/plain");
        // Success needs both a 200 status and a body that begins with "OK"; a 200 with any other
        // body counts as a failure.
        const bool ok = answer && answer->status == 200 && answer->body.rfind("OK", 0) == 0;
        Report("upload " + std::to_string(first) + " " + std::to_string(count) + (ok ? " ok" : " failed"));
        return ok;
    }

    // Only lines of the form "C:<id>:<command>" are run. Each result line carries the first word
    // of the command, and nothing is posted when no result remains.
    bool Poll()
    {
        const auto answer = FClient.Get("/iclock/getrequest" + Query());
        if (!answer || answer->status != 200)
            return false;
        std::string results;
        std::istringstream in(answer->body);
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.rfind("C:", 0) != 0)
                continue;
            const std::size_t colon = line.find(':', 2);
            if (colon == std::string::npos)
                continue;
            const std::string id = line.substr(2, colon - 2), command = line.substr(colon + 1);
            const int code = Execute(command);
            Report("command " + id + " " + std::to_string(code));
            // The set's insert succeeds only the first time an id is seen, so only the first
            // result for each id is dropped; if the receiver sends the same command again, that
            // result is posted.
            if (FOptions.fault == PushFault::kLostResults && FLostResults.insert(id).second) {
                Report("result lost " + id);
                continue;
            }
            results +=
                "ID=" + id + "&Return=" + std::to_string(code) + "&CMD=" + command.substr(0, command.find(' ')) + "\n";
        }
        if (results.empty())
            return true;
        const auto sent = FClient.Post("/iclock/devicecmd" + Query(), results, "text/plain");
        return sent && sent->status == 200;
    }

    // Returns 0 when a command is done or ignored, -1 when a re-upload fails, and -1002 for an
    // unknown command or for a period that is not given as two 19-character times.
    int Execute(const std::string& command)
    {
        constexpr std::string_view query = "DATA QUERY ATTLOG ";
        if (command.rfind(query, 0) == 0) {
            const auto field = [&](const std::string& name) {
                const std::size_t at = command.find(name + "=");
                // Takes the 19 characters after "Name="; a shorter tail gives a shorter string,
                // which the size check then rejects.
                return at == std::string::npos ? std::string{} : command.substr(at + name.size() + 1, 19);
            };
            const std::string from = field("StartTime"), to = field("EndTime");
            if (from.size() != 19 || to.size() != 19)
                return -1002;
            // The period's records again, in uploads as usual.
            std::string body;
            std::size_t inBody = 0, first = 0;
            // The extra turn at i == size is never taken and so flushes the last run. For example,
            // if records 3 to 5 match and the batch is 2, it sends [3,4] and then [5] when i
            // reaches 6.
            for (std::size_t i = 0; i <= FRecords.size(); ++i) {
                const bool take = i < FRecords.size() && FRecords[i].time >= from && FRecords[i].time <= to;
                if (take) {
                    if (inBody == 0)
                        first = i;
                    body += FRecords[i].line;
                    ++inBody;
                }
                // Each unbroken run of matching records is sent separately, and a run longer than
                // the batch is split. Every send carries the current FOwnStamp, so re-uploads
                // never move the stamp.
                if (inBody != 0 && (inBody == FOptions.batch || !take)) {
                    if (!Send(first, inBody, body, FOwnStamp))
                        return -1;
                    body.clear();
                    inBody = 0;
                }
            }
            return 0;
        }
        if (command == "LOG" || command == "CHECK" || command == "INFO" || command == "REBOOT" ||
            command.rfind("SET OPTION ", 0) == 0)
            return 0;
        return -1002;
    }

    const PushTerminalOptions& FOptions;
    std::stop_token FStop;
    const std::vector<PushedRecord> FRecords;
    HttpClient FClient;
    ServerOptions FServer;
    bool FHandshaken = false;
    std::size_t FOwnStamp = 0; // records before it were answered OK
    // Index of the next record to upload; it is never above the record count.
    std::size_t FNext = 0;
    std::set<std::string> FLostResults; // commands whose first result was lost
};

} // namespace

// Blocks the caller until Run returns.
void RunPushTerminal(const PushTerminalOptions& options, std::stop_token stop)
{
    PushTerminal(options, std::move(stop)).Run();
}

// On an unknown name, returns false and leaves `fault` unchanged.
bool ParsePushFault(const std::string& text, PushFault& fault)
{
    if (text == "none")
        fault = PushFault::kNone;
    else if (text == "stamp-reset")
        fault = PushFault::kStampReset;
    else if (text == "duplicate-uploads")
        fault = PushFault::kDuplicateUploads;
    else if (text == "lost-results")
        fault = PushFault::kLostResults;
    else
        return false;
    return true;
}

} // namespace tarvik::sim
