#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include <condition_variable>
#include <csignal>
#include <sstream>
#include <thread>

#include "ChildProcess.h"
#include "HttpClient.h"
#include "PushingTerminal.h"
#include "TempFiles.h"
#include "push/PushAnswers.h"
#include "push/PushCommands.h"
#include "push/PushFiles.h"
#include "push/PushReceiver.h"
#include "push/PushStamp.h"

namespace tarvik::push {
namespace {

using test::ReadFile;
using test::TempDir;

// Two uploaded lines in the seven-field form. The spool keeps only their first five fields.
constexpr const char* kTwoPunches = "17\t2024-05-07 14:30:59\t0\t1\t0\t0\t0\n"
                                    "18\t2024-05-07 14:31:00\t1\t15\t0\t0\t0\n";

// A receiver on a port the system picks, serving from a thread of its own.
class PushReceiverTest : public ::testing::Test {
protected:
    // Start and Halt must alternate. The destructor halts, so every test must leave a started
    // receiver.
    PushReceiverTest() { Start(); }
    ~PushReceiverTest() override { Halt(); }

    void Start()
    {
        PushReceiverSettings settings;
        settings.Address = "127.0.0.1";
        settings.Port = 0;
        settings.Folder = folder;
        // 64 * 1024 is the 65536 named in the journal line of the body-too-large case.
        settings.Limits.MaxBodyBytes = 64 * 1024;
        settings.Limits.HeaderTimeout = std::chrono::seconds{1};
        settings.Resend = resend;
        settings.Limits.SpoolQuotaBytes = quota;
        // Called from the server thread while the test thread reads, hence the mutex. Warnings get
        // a "warning: " prefix, and each new line wakes WaitForJournalLineEnding.
        settings.Journal = [this](TEnrollLogType type, const std::string& text) {
            std::lock_guard lock(journalMutex);
            journal.push_back((type == eltWarn ? "warning: " : "") + text);
            journalGrew.notify_all();
        };
        receiver = std::make_unique<PushReceiver>(settings);
        receiver->SetDevices({{3, "CQZ7", ""}, {4, "FAR1", "127.0.0.2"}});
        // Run serves until Stop, so it gets its own thread. The client connects to Port(), the
        // port chosen for the requested 0.
        server = std::thread([this] { receiver->Run(); });
        client = std::make_unique<sim::HttpClient>("127.0.0.1:" + std::to_string(receiver->Port()));
    }
    void Halt()
    {
        receiver->Stop();
        server.join();
    }
    std::vector<std::string> Journal()
    {
        std::lock_guard lock(journalMutex);
        return journal;
    }
    // Waits until the journal holds a line that ends with `end`; false when none came in the bound.
    bool WaitForJournalLineEnding(const std::string& end)
    {
        std::unique_lock lock(journalMutex);
        // The predicate is checked again on each notify. The call returns false once 120 seconds
        // pass without a matching line.
        return journalGrew.wait_for(lock, std::chrono::seconds{120}, [&] {
            return std::any_of(journal.begin(), journal.end(), [&](const std::string& l) { return l.ends_with(end); });
        });
    }
    // The commands of a poll's answer: id and command of each line "C:<id>:<command>".
    std::vector<std::pair<int64_t, std::string>> Poll(const std::string& serial)
    {
        // "OK" as the body means nothing is queued. For "C:12:INFO" the colon search starts at
        // index 2, past the "C:", finds index 4, and gives id 12 and command "INFO".
        const auto answer = client->Get("/iclock/getrequest?SN=" + serial);
        EXPECT_TRUE(answer && answer->status == 200);
        std::vector<std::pair<int64_t, std::string>> commands;
        if (!answer || answer->body == "OK")
            return commands;
        std::istringstream lines(answer->body);
        for (std::string line; std::getline(lines, line);) {
            const std::size_t colon = line.find(':', 2);
            EXPECT_TRUE(line.starts_with("C:") && colon != std::string::npos) << line;
            commands.emplace_back(std::stoll(line.substr(2, colon - 2)), line.substr(colon + 1));
        }
        return commands;
    }

    TempDir dir;
    std::filesystem::path folder = dir.path() / "Push";
    std::unique_ptr<PushReceiver> receiver;
    std::thread server;
    std::unique_ptr<sim::HttpClient> client;
    CommandResend resend;
    // No practical limit unless a test lowers it before Start.
    uint64_t quota = UINT64_MAX;
    std::mutex journalMutex;
    std::condition_variable journalGrew;
    std::vector<std::string> journal;
};

TEST_F(PushReceiverTest, HandshakeGivesTheOptionsTheHeldStampTheZoneAndTheDate)
{
    auto answer = client->Get("/iclock/cdata?SN=CQZ7&options=all&pushver=2.4.1&language=69");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    // Before any upload the held stamp is 0. The date header may fall one second before now, since
    // the request can cross a second boundary.
    EXPECT_EQ(answer->body.rfind("GET OPTION FROM: CQZ7\nATTLOGStamp=0\n", 0), 0u) << answer->body;
    const auto now = std::chrono::system_clock::now();
    EXPECT_NE(answer->body.find("\nTimeZone=" + std::to_string(TerminalTimeZone(now)) + "\n"), std::string::npos);
    EXPECT_NE(answer->body.find("\nTransFlag=TransData AttLog\n"), std::string::npos);
    const std::string date = answer->date;
    EXPECT_TRUE(date == HttpDate(now) || date == HttpDate(now - std::chrono::seconds{1})) << date;

    // An upload with Stamp=77 that stores two records moves the held stamp to 77. After Halt and
    // Start the handshake still shows it, with the parameters given in another order.
    ASSERT_EQ(client->Post("/iclock/cdata?SN=CQZ7&table=ATTLOG&Stamp=77", kTwoPunches, "text/plain")->body, "OK: 2");
    EXPECT_NE(client->Get("/iclock/cdata?SN=CQZ7&options=all")->body.find("\nATTLOGStamp=77\n"), std::string::npos);
    Halt();
    Start(); // the stamp outlives the receiver
    EXPECT_NE(client->Get("/iclock/cdata?options=all&SN=CQZ7")->body.find("\nATTLOGStamp=77\n"), std::string::npos);
}

TEST_F(PushReceiverTest, UploadIsStoredOnceAndAnsweredWithItsCount)
{
    // The same upload is answered "OK: 2" both times, yet the spool holds each line once.
    for (int time = 0; time < 2; ++time) {
        const auto answer = client->Post("/iclock/cdata?SN=CQZ7&table=ATTLOG&Stamp=1", kTwoPunches, "text/plain");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
        EXPECT_EQ(answer->body, "OK: 2");
        EXPECT_FALSE(answer->date.empty());
    }
    // Only the terminal that uploaded is marked heard. Device 4 stays unheard.
    EXPECT_EQ(ReadFile(SpoolFile(folder, 3)), "17\t2024-05-07 14:30:59\t0\t1\t0\n18\t2024-05-07 14:31:00\t1\t15\t0\n");
    const auto heard = LastHeard(folder, 3);
    ASSERT_TRUE(heard);
    EXPECT_LT(std::chrono::system_clock::now() - *heard, std::chrono::minutes{1});
    EXPECT_FALSE(LastHeard(folder, 4));

    // These requests are answered OK without adding to the spool. The command result matches no
    // sent command, so it is journaled as a warning.
    for (const char* path : {"/iclock/getrequest?SN=CQZ7&INFO=Ver%206.60,2,4,12,10.0.0.7", "/iclock/ping?SN=CQZ7"})
        EXPECT_EQ(client->Get(path)->body, "OK") << path;
    for (const char* path :
         {"/iclock/cdata?SN=CQZ7&table=OPERLOG", "/iclock/registry?SN=CQZ7", "/iclock/cdata?SN=CQZ7&table=options"})
        EXPECT_EQ(client->Post(path, "OPLOG 4\t0\t2024-05-07 14:30:59\n", "text/plain")->body, "OK") << path;
    EXPECT_EQ(client->Post("/iclock/devicecmd?SN=CQZ7", "ID=5&Return=-1004&CMD=DATA QUERY", "text/plain")->body, "OK");
    const auto lines = Journal();
    EXPECT_NE(
        std::find(lines.begin(), lines.end(),
                  "warning: terminal \"CQZ7\" command 5 (DATA QUERY) returned -1004, a result no command waited for"),
        lines.end());
}

TEST_F(PushReceiverTest, PollHandsOutTheQueuedCommandsOnceAndOnlyToTheirTerminal)
{
    // Two commands are queued for terminal 3 and one for terminal 4.
    QueueCommand(folder, 3, AttendanceQueryLine("2024-05-07 00:00:00", "2024-05-07 23:59:59"));
    QueueCommand(folder, 3, "INFO");
    QueueCommand(folder, 4, "INFO");
    const std::string answer = client->Get("/iclock/getrequest?SN=CQZ7")->body;
    const std::size_t colon = answer.find(':', 2), end = answer.find('\n');
    ASSERT_TRUE(answer.starts_with("C:") && colon < end) << answer;
    // Ids are assigned by the receiver, so the first is read from the answer. The next command
    // gets the following id.
    const long first = std::stol(answer.substr(2, colon - 2));
    EXPECT_EQ(answer, "C:" + std::to_string(first) +
                          ":DATA QUERY ATTLOG StartTime=2024-05-07 00:00:00\tEndTime=2024-05-07 23:59:59\nC:" +
                          std::to_string(first + 1) + ":INFO\n");
    // Commands handed out once are not handed out again.
    EXPECT_EQ(client->Get("/iclock/getrequest?SN=CQZ7")->body, "OK");

    // The poll from the wrong address is refused. Terminal 4's command stays queued and nothing is
    // marked sent.
    EXPECT_EQ(client->Get("/iclock/getrequest?SN=FAR1")->status, 403); // from another address
    EXPECT_EQ(ReadFile(CommandsFile(folder, 4)), "INFO\n");
    EXPECT_TRUE(SentCommands(folder, 4).empty());
}

TEST_F(PushReceiverTest, SentCommandsWaitForTheirResultThroughARestartAndAreSentAgainAFewTimesAtMost)
{
    Halt();
    resend = {std::chrono::seconds{0}, 2}; // sent again at every poll without a result, twice in all
    Start();
    QueueCommand(folder, 3, "INFO");
    QueueCommand(folder, 3, "CLEAR LOG");
    QueueCommand(folder, 3, "CHECK");
    // All three queued commands go out in one poll and are recorded as sent.
    const auto sent = Poll("CQZ7");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1].second, "CLEAR LOG");
    EXPECT_EQ(SentCommands(folder, 3).size(), 3u);

    // Kept on disk: a receiver started again still waits for the results.
    Halt();
    Start();
    // Only INFO gets its result. At the next poll CHECK is sent a second time, and CLEAR LOG is
    // given up after its single send.
    const std::string result = "ID=" + std::to_string(sent[0].first) + "&Return=0&CMD=INFO\n";
    EXPECT_EQ(client->Post("/iclock/devicecmd?SN=CQZ7", result, "text/plain")->body, "OK");
    const std::string id = std::to_string(sent[2].first);
    // Clearing the log is never sent twice: its result may be lost after it ran.
    EXPECT_EQ(Poll("CQZ7"), (std::vector<std::pair<int64_t, std::string>>{{sent[2].first, "CHECK"}}));
    // This poll sends nothing: CHECK has used its two sends and is given up, which leaves no sent
    // command.
    EXPECT_TRUE(Poll("CQZ7").empty());
    EXPECT_TRUE(SentCommands(folder, 3).empty());

    const auto lines = Journal();
    for (const std::string& line :
         {"terminal \"CQZ7\" command " + std::to_string(sent[0].first) + " (INFO) returned 0",
          "command " + id + " (CHECK) sent to terminal \"CQZ7\" again, no result came (send 2)",
          "warning: command " + std::to_string(sent[1].first) +
              " (CLEAR LOG) of terminal \"CQZ7\" given up: no result after 1 send",
          "warning: command " + id + " (CHECK) of terminal \"CQZ7\" given up: no result after 2 sends"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    // A late result is still journaled.
    EXPECT_EQ(client->Post("/iclock/devicecmd?SN=CQZ7", "ID=" + id + "&Return=0&CMD=CHECK\n", "text/plain")->body,
              "OK");
    // A result arriving after its command was given up is journaled as one no command waited for.
    EXPECT_TRUE(WaitForJournalLineEnding("command " + id + " (CHECK) returned 0, a result no command waited for"));
}

TEST_F(PushReceiverTest, ABackfillWhoseResultIsLostIsRunAgainByTheSimulatedTerminal)
{
    Halt();
    // Up to three sends, with no wait between them.
    resend = {std::chrono::seconds{0}, 3};
    Start();
    QueueCommand(folder, 3, AttendanceQueryLine("2024-01-01 07:00:00", "2024-01-01 07:59:59"));
    // The "lost-results" fault makes the simulated terminal lose a command's result after running
    // it. untilDelivered false keeps it polling after its records are delivered.
    const auto pushing = test::StartPushingTerminal(receiver->Port(), "CQZ7", 100, "lost-results", false);
    test::ChildProcess& terminal = *pushing;
    std::vector<std::string> runs;
    while (runs.size() < 2) {
        const auto line = terminal.ReadLine();
        ASSERT_TRUE(line) << "the terminal stopped";
        if (line->starts_with("command "))
            runs.push_back(*line);
    }
    EXPECT_EQ(runs[0], runs[1]); // the same command, run again after its result was lost
    // For a report line "command 41 0" the id is the text between the first 8 characters and the
    // last space, here "41".
    const std::string id = runs[0].substr(8, runs[0].rfind(' ') - 8);
    EXPECT_TRUE(WaitForJournalLineEnding("command " + id + " (DATA) returned 0"));
    terminal.Signal(SIGTERM);
    EXPECT_EQ(terminal.Wait(), 0);
    EXPECT_TRUE(SentCommands(folder, 3).empty());
    const auto lines = Journal();
    // The backfill was sent exactly twice, and its sent entry is gone once a result came.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& l) {
                                return l.starts_with("command " + id + " ") && l.find(" sent to ") != std::string::npos;
                            }),
              2);
}

TEST_F(PushReceiverTest, RefusesWhatItMustNotStoreWithAClearAnswerAndAJournalLine)
{
    struct Case {
        const char* method;
        std::string path;
        std::string body;
        int status;
        const char* answer;
        const char* journal;
    };
    // Each case gives the answer's status, a text the answer body must hold, and a text some
    // journal line must hold.
    const Case cases[] = {
        {"POST", "/iclock/cdata?SN=NOPE&table=ATTLOG", kTwoPunches, 403, "unknown terminal",
         "warning: push from an unknown terminal \"NOPE\" at 127.0.0.1 refused: POST /iclock/cdata"},
        {"POST", "/iclock/cdata?table=ATTLOG", kTwoPunches, 403, "unknown terminal", "unknown terminal"},
        {"GET", "/iclock/cdata?SN=NOPE&options=all", "", 403, "unknown terminal", "unknown terminal"},
        {"POST", "/iclock/cdata?SN=FAR1&table=ATTLOG", kTwoPunches, 403, "not the terminal's address",
         "warning: push for terminal \"FAR1\" from 127.0.0.1, not its address 127.0.0.2, refused: POST /iclock/cdata"},
        {"POST", "/iclock/cdata?SN=CQZ7&table=ATTLOG", std::string(kTwoPunches) + "19\t2024-05-07 14:31:01\t0\n", 400,
         "line 3: too few fields",
         "warning: attendance upload of terminal \"CQZ7\" refused, nothing stored: line 3: too few fields"},
        {"POST", "/iclock/cdata?SN=CQZ7&table=ATTLOG", std::string(70 * 1024, '1'), 413, "body too large",
         "warning: push connection from 127.0.0.1 closed: its body is longer than 65536 bytes"},
        {"GET", "/iclock/other?SN=CQZ7", "", 404, "unknown path",
         "warning: push request for an unknown path from 127.0.0.1: GET /iclock/other"},
        {"GET", "/iclock/devicecmd?SN=CQZ7", "", 405, "method not allowed",
         "warning: push request with a wrong method from 127.0.0.1: GET /iclock/devicecmd"},
        {"PUT", "/iclock/cdata?SN=CQZ7&table=ATTLOG", kTwoPunches, 405, "method not allowed", "wrong method"},
        {"GET", "/iclock/cdata?SN=%zz", "", 400, "bad request target",
         "warning: push request with a broken target from 127.0.0.1: /iclock/cdata?SN=%zz"},
    };
    for (const Case& c : cases) {
        const std::string method = c.method;
        const auto answer = method == "GET"   ? client->Get(c.path)
                            : method == "PUT" ? client->Put(c.path, c.body, "text/plain")
                                              : client->Post(c.path, c.body, "text/plain");
        ASSERT_TRUE(answer) << c.path;
        EXPECT_EQ(answer->status, c.status) << c.path;
        EXPECT_NE(answer->body.find(c.answer), std::string::npos) << c.path << ": " << answer->body;
        // Refusals carry a date header too.
        EXPECT_FALSE(answer->date.empty()) << c.path;
    }
    // A line for each kind of refusal; the same kind again from the same address within a minute
    // is counted for a summary instead.
    const auto lines = Journal();
    for (const Case& c : cases)
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(c.journal) != std::string::npos;
        })) << c.journal;
    EXPECT_FALSE(std::filesystem::exists(SpoolFile(folder, 3)));
    EXPECT_FALSE(std::filesystem::exists(SpoolFile(folder, 4)));
    // A request from the wrong address does not mark the terminal as heard.
    EXPECT_FALSE(LastHeard(folder, 4)); // a forged address is not the terminal being heard
}

TEST_F(PushReceiverTest, TheStampMovesOnlyWithStoredRecordsAndNeverBeyondOneATerminalCanHold)
{
    // Reads the held stamp from the handshake answer: the text after "\nATTLOGStamp=" (13
    // characters) up to the next newline.
    const auto stamp = [&] {
        const std::string options = client->Get("/iclock/cdata?SN=CQZ7&options=all")->body;
        const std::size_t at = options.find("\nATTLOGStamp=") + 13;
        return options.substr(at, options.find('\n', at) - at);
    };
    // 1000 past the highest stamp a terminal can hold now.
    const std::string tooFar = std::to_string(StampCeiling(std::chrono::system_clock::now()) + 1000);
    struct Step {
        std::string stamp;
        std::string body;
        const char* answer;
        const char* held; // the stamp held afterwards
    };
    // The held stamp moves only when the upload stores a record it did not hold before, and then
    // only upward to a number within the ceiling. The records of a refused stamp are still stored,
    // and a stamp that is not a number is ignored.
    const Step steps[] = {
        {"9223372036854775807", "", "OK: 0", "0"},             // an empty upload changes nothing
        {tooFar, "1\t2024-05-07 08:00:00\t0\t1\n", "OK: 1", "0"}, // a stamp no terminal can hold
        {"500", "2\t2024-05-07 08:01:00\t0\t1\n", "OK: 1", "500"},
        {"900", "2\t2024-05-07 08:01:00\t0\t1\n", "OK: 1", "500"}, // nothing new stored
        {"400", "3\t2024-05-07 08:02:00\t0\t1\n", "OK: 1", "500"}, // never lowered
        {"x7", "4\t2024-05-07 08:03:00\t0\t1\n", "OK: 1", "500"},
    };
    for (const Step& s : steps) {
        const auto answer = client->Post("/iclock/cdata?SN=CQZ7&table=ATTLOG&Stamp=" + s.stamp, s.body, "text/plain");
        ASSERT_TRUE(answer) << s.stamp;
        EXPECT_EQ(answer->body, s.answer) << s.stamp;
        EXPECT_EQ(stamp(), s.held) << s.stamp;
    }
    const auto lines = Journal();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "warning: terminal \"CQZ7\" sent the stamp " + tooFar +
                            ", beyond any a terminal can hold now: the held stamp stays"),
              lines.end());
}

TEST_F(PushReceiverTest, ASpoolAtItsQuotaRefusesNewRecordsToBeSentAgainAndSaysSoOnce)
{
    Halt();
    // Going by the spool form, the two punches take 29 + 30 = 59 bytes. One more 29-byte line
    // would make 88, over 80.
    quota = 80; // the two punches' spool lines and no more
    Start();
    const std::string upload = "/iclock/cdata?SN=CQZ7&table=ATTLOG&Stamp=1";
    EXPECT_EQ(client->Post(upload, kTwoPunches, "text/plain")->body, "OK: 2");
    const std::string spool = ReadFile(SpoolFile(folder, 3));
    // Both new uploads are refused with 503, but the quota warning is journaled once.
    for (int time = 0; time < 2; ++time) {
        const auto refused = client->Post(upload, "19\t2024-05-07 14:32:00\t0\t1\n", "text/plain");
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 503);
        EXPECT_EQ(refused->body, "error: this terminal's spool is full, send again later\n");
    }
    // What the spool holds is still answered OK when sent again, and nothing is dropped.
    EXPECT_EQ(client->Post(upload, kTwoPunches, "text/plain")->body, "OK: 2");
    EXPECT_EQ(ReadFile(SpoolFile(folder, 3)), spool);
    const auto lines = Journal();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                return l.starts_with("warning: the spool of terminal \"CQZ7\" holds ") &&
                                       l.ends_with("its quota: its uploads are refused until an import takes its "
                                                   "records (the terminal keeps them and sends them again)");
                            }),
              1);
}

TEST_F(PushReceiverTest, ValuesFromCallersAreEscapedInTheJournal)
{
    const struct {
        std::string target;
        std::string line;
    } cases[] = {
        {"/iclock/cdata?SN=X%0A%3C3%3EFORGED&table=ATTLOG",
         "warning: push from an unknown terminal \"X\\n<3>FORGED\" at 127.0.0.1 refused: POST /iclock/cdata"},
        {"/iclock/%1B%5B31m%E2%80%A8%FF?SN=CQZ7",
         "warning: push request for an unknown path from 127.0.0.1: POST /iclock/\\x1b[31m\\u2028\\xff"},
        {"/iclock/cdata?SN=%zz" + std::string(300, 'A'),
         "warning: push request with a broken target from 127.0.0.1: /iclock/cdata?SN=%zz" + std::string(100, 'A') +
             "…"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(client->Post(c.target, kTwoPunches, "text/plain")) << c.target;
        const auto lines = Journal();
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << c.line;
    }
    // A command name with a DEL byte and a lone UTF-8 lead byte is escaped in the journal as well.
    EXPECT_TRUE(client->Post("/iclock/devicecmd?SN=CQZ7", "ID=5&Return=0&CMD=INFO\x7f\xc3\n", "text/plain"));
    const auto lines = Journal();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "terminal \"CQZ7\" command 5 (INFO\\x7f\\xc3) returned 0, a result no command waited for"),
              lines.end());
}

TEST_F(PushReceiverTest, ASlowClientIsCutOffByTheReadDeadlineWithNothingStored)
{
    namespace asio = boost::asio;
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(receiver->Port())});
    // The headers promise 100 body bytes but only the 27-byte line follows, so the receiver waits
    // for the rest until its deadline.
    const std::string start = "POST /iclock/cdata?SN=CQZ7&table=ATTLOG HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n"
                              "\r\n17\t2024-05-07 14:30:59\t0\t1\n";
    asio::write(socket, asio::buffer(start));
    // The receiver gives up on the missing rest and closes the connection: the read of all it sends
    // ends there, unless the bound passes first.
    bool closed = false;
    asio::steady_timer bound(io, std::chrono::seconds{60});
    std::string answer;
    // async_read asks for the buffer's full size, so it ends only when the receiver closes the
    // connection or an error occurs. Its handler cancels the timer so that io.run can return.
    asio::async_read(socket, asio::dynamic_buffer(answer), [&](boost::system::error_code error, std::size_t) {
        // Any end other than the cancel from the timer, such as end of file or a reset, means the
        // receiver closed the connection.
        closed = error != asio::error::operation_aborted;
        bound.cancel();
    });
    // After 60 s the socket is cancelled, which ends the read with operation_aborted and fails the
    // check.
    bound.async_wait([&](boost::system::error_code error) {
        if (!error)
            socket.cancel();
    });
    io.run();
    EXPECT_TRUE(closed) << "the connection stayed open";
    // The part of the body that did arrive is not stored.
    EXPECT_FALSE(std::filesystem::exists(SpoolFile(folder, 3)));
}

} // namespace
} // namespace tarvik::push
