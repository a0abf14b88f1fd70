// The receiver and pushing terminals as child processes over loopback, with real spool files.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <cctype>
#include <csignal>
#include <ctime>
#include <iomanip>
#include <map>
#include <set>
#include <sstream>

#include "ChildProcess.h"
#include "Platform.h"
#include "SimRecords.h"
#include "ProgramFolderFixture.h"
#include "PushingTerminal.h"
#include "TempFiles.h"
#include "core/EnrollDevicesList.h"
#include "env/DevicesFile.h"
#include "env/PackedFile.h"
#include "env/ProgramFolder.h"
#include "push/PushCommands.h"
#include "push/PushFiles.h"
#include "push/PushSpoolTake.h"
#include "sdk/RecordTime.h"
#include "sys/Clock.h"

namespace tarvik::push {
namespace {

using test::ChildProcess;
using test::ReadFile;
using test::TempDir;

// The spool lines of the first `count` records the simulator generates.
std::multiset<std::string> GeneratedSpoolLines(std::size_t count)
{
    // Mirrors the spool's line form: user id, time as "YYYY-MM-DD HH:MM:SS", in/out mode, verify
    // mode and work code, separated by tabs. A multiset compares without regard to order but
    // counts duplicates, so a record stored twice would differ.
    std::multiset<std::string> lines;
    for (std::size_t i = 0; i < count; ++i) {
        const auto r = sim::GeneratedRecord(i);
        const auto t = protocol::DecodeRecordTime(r.time);
        char time[64];
        std::snprintf(time, sizeof time, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                      t.second);
        lines.insert(r.userId + '\t' + time + '\t' + std::to_string(r.inOutMode) + '\t' + std::to_string(r.verifyMode) +
                     '\t' + std::to_string(r.workCode));
    }
    return lines;
}

// Each newline-ended line of the file becomes one entry without its newline. A missing file gives
// whatever ReadFile gives.
std::multiset<std::string> SpoolLines(const std::filesystem::path& file)
{
    std::multiset<std::string> lines;
    std::istringstream in(ReadFile(file));
    for (std::string line; std::getline(in, line);)
        lines.insert(line);
    return lines;
}

class PushEndToEnd : public ::testing::Test {
protected:
    // An empty address is what most tests give. UnknownSerialAndForgedAddressStoreNothing sets one
    // to test address checks.
    struct Terminal {
        int32_t id;
        std::string serial;
        std::string address;
    };
    // The device list file of the program folder, with these push devices.
    static void WriteDevices(const std::vector<Terminal>& terminals)
    {
        // Each terminal becomes a push device whose name and serial are both its serial.
        TEnrollDevicesList list;
        for (const Terminal& t : terminals) {
            TEnrollDevice& d = list.AddDevice();
            d.DeviceId = t.id;
            d.DeviceName = t.serial;
            d.DeviceConnSettings.ConnectionType = edcPush;
            d.DeviceConnSettings.IpAddress = t.address;
            d.DeviceSerialNo = t.serial;
        }
        WriteDevicesFile(list);
    }

    // The receiver of the program folder; `port` 0 lets the system pick one.
    std::unique_ptr<ChildProcess> StartReceiver(int port)
    {
        auto receiver =
            std::make_unique<ChildProcess>(std::vector<std::string>{TARVIK_RECEIVER_CHILD, std::to_string(port)});
        // Skips any other output until a line starting with a digit, which is taken as the
        // listening port. It is kept in `port`, so terminals started later and receivers restarted
        // with StartReceiver(port) use the same port. The call throws if the output ends before
        // that.
        while (true) {
            const auto line = receiver->ReadLine();
            if (!line)
                throw std::runtime_error("the receiver printed no port");
            // The cast keeps isdigit defined for bytes above 127.
            if (!line->empty() && std::isdigit(static_cast<unsigned char>(line->front()))) {
                this->port = std::stoi(*line);
                return receiver;
            }
        }
    }

    std::unique_ptr<ChildProcess> StartTerminal(const std::string& serial, std::size_t records,
                                                const std::string& fault = "none", bool untilDelivered = true) const
    {
        return test::StartPushingTerminal(port, serial, records, fault, untilDelivered);
    }

    // Reads the terminal's report to its end.
    static std::vector<std::string> ReportOf(ChildProcess& terminal)
    {
        // ReadLine gives nothing once the terminal's output ends, so this blocks until the
        // terminal closes its output.
        std::vector<std::string> lines;
        while (auto line = terminal.ReadLine())
            lines.push_back(*line);
        return lines;
    }

    // Declared before `folder`, so it is constructed before PushFolderPath() runs.
    test::ProgramFolderFixture programFolder;
    std::filesystem::path folder = PushFolderPath();
    int port = 0;
};

TEST_F(PushEndToEnd,
       ReceiverKilledTwiceWhileTenThousandRecordsArePushedKeepsEachOnceAndTheTerminalResendsOnlyTheUnanswered)
{
    constexpr std::size_t kRecords = 10000;
    WriteDevices({{7, "KILL1", ""}});
    auto receiver = StartReceiver(0);
    auto terminal = StartTerminal("KILL1", kRecords);
    // Each restart reuses the port, so the running terminal reconnects to the new receiver without
    // being told.
    for (int kill = 0; kill < 2; ++kill) {
        // Killed in the middle of the stream: after some uploads are stored, while more arrive.
        for (int stored = 0; stored < 15;) {
            const auto line = receiver->ReadLine();
            ASSERT_TRUE(line) << "the receiver stopped storing";
            // The bool adds 1 for each "stored " line.
            stored += line->starts_with("stored ");
        }
        receiver->Kill();
        EXPECT_EQ(receiver->Wait(), ChildProcess::kKilledStatus);
        receiver = StartReceiver(port);
    }
    const std::vector<std::string> report = ReportOf(*terminal);
    ASSERT_EQ(terminal->Wait(), 0);
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report.back(), "delivered");

    // Each record was sent until one upload holding it was answered OK, and never after.
    std::vector<int> answeredOk(kRecords, 0);
    std::size_t resent = 0;
    // Report lines of the form "upload FIRST COUNT OUTCOME" cover records FIRST to FIRST+COUNT-1;
    // other lines are skipped. For example, "upload 0 100 ok" marks records 0 to 99 answered.
    // Every record an unanswered or refused upload held counts once in `resent`.
    for (const std::string& line : report) {
        std::istringstream in(line);
        std::string word, outcome;
        std::size_t first = 0, count = 0;
        if (!(in >> word >> first >> count >> outcome) || word != "upload")
            continue;
        for (std::size_t i = first; i < first + count; ++i) {
            EXPECT_EQ(answeredOk[i], 0) << "record " << i << " sent again after its OK";
            answeredOk[i] += outcome == "ok";
            resent += outcome != "ok";
        }
    }
    // A count of 1 for every record means none was left unanswered and none answered twice.
    EXPECT_EQ(std::count(answeredOk.begin(), answeredOk.end(), 1), static_cast<long>(kRecords));
    EXPECT_EQ(SpoolLines(SpoolFile(folder, 7)), GeneratedSpoolLines(kRecords));
    // Recorded in the test's XML output, not checked.
    RecordProperty("records_sent_again", static_cast<int>(resent));
}

TEST_F(PushEndToEnd, TerminalsSendingEverythingAgainStoreNothingTwice)
{
    // Each fault starts from an empty spool and gets its own receiver on a new port. Both are
    // destroyed at the end of the iteration.
    for (const char* fault : {"stamp-reset", "duplicate-uploads"}) {
        const std::filesystem::path spool = SpoolFile(folder, 8);
        std::filesystem::remove(spool);
        WriteDevices({{8, "AGAIN", ""}});
        auto receiver = StartReceiver(0);
        auto terminal = StartTerminal("AGAIN", 1000, fault);
        const std::vector<std::string> report = ReportOf(*terminal);
        ASSERT_EQ(terminal->Wait(), 0) << fault;
        EXPECT_EQ(report.back(), "delivered") << fault;
        // With stamp-reset the report must show the reset once. With duplicate-uploads the first
        // upload of 100 must appear answered OK twice. In both cases the spool must hold the 1000
        // records exactly once.
        const std::string played = fault == std::string("stamp-reset") ? "stamp reset" : "upload 0 100 ok";
        EXPECT_EQ(std::count(report.begin(), report.end(), played), fault == std::string("stamp-reset") ? 1 : 2)
            << fault;
        EXPECT_EQ(SpoolLines(spool), GeneratedSpoolLines(1000)) << fault;
    }
}

TEST_F(PushEndToEnd, BackfillMakesTheTerminalSendAPeriodAgainAndTheSpoolStaysExact)
{
    WriteDevices({{6, "BACK", ""}});
    auto receiver = StartReceiver(0);
    // untilDelivered false keeps the terminal running after delivery, so it can still poll for the
    // command. Three uploads of 100 answered OK are all 300 records.
    auto terminal = StartTerminal("BACK", 300, "none", false);
    for (int delivered = 0; delivered < 3;) {
        const auto line = terminal->ReadLine();
        ASSERT_TRUE(line);
        delivered += line->starts_with("upload ") && line->ends_with(" 100 ok");
    }
    // Records 0 to 67 fall on the first hour of 2024-01-01 (one every 53 seconds from 07:00:00).
    QueueCommand(folder, 6, AttendanceQueryLine("2024-01-01 07:00:00", "2024-01-01 07:59:59"));
    std::vector<std::string> after;
    while (true) {
        const auto line = terminal->ReadLine();
        ASSERT_TRUE(line) << "the terminal never ran the command";
        after.push_back(*line);
        if (line->starts_with("command "))
            break;
    }
    terminal->Signal(SIGTERM);
    EXPECT_EQ(terminal->Wait(), 0);
    // The command line must end with 0 as its last field, and the resent period must come back as
    // one upload of records 0 to 67.
    EXPECT_TRUE(after.back().ends_with(" 0")) << after.back();
    EXPECT_NE(std::find(after.begin(), after.end(), "upload 0 68 ok"), after.end());
    // Resending the period adds no spool line.
    EXPECT_EQ(SpoolLines(SpoolFile(folder, 6)), GeneratedSpoolLines(300));
}

TEST_F(PushEndToEnd, RecordsPushedWhileImportsTakeAndCompactTheSpoolAreEachTakenOnce)
{
    // A system that refuses to replace the spool the receiver holds open leaves it whole instead.
    const bool compacts = test::ReplacesOpenFiles();
    constexpr std::size_t kRecords = 3000;
    WriteDevices({{5, "COMPACT", ""}});
    auto receiver = StartReceiver(0);
    auto terminal = StartTerminal("COMPACT", kRecords);
    std::multiset<std::string> taken;
    // What an import does with the spool, with a compaction that keeps few taken records.
    const auto import = [&] {
        const UntakenRecords untaken = ReadUntaken(folder, 5);
        for (const PushRecord& r : untaken.Records) {
            std::string line;
            AppendSpoolLine(line, r);
            line.pop_back();
            taken.insert(line);
        }
        BeginTake(folder, 5, untaken.To);
        CommitTake(folder, 5);
        ChildProcess compaction({TARVIK_COMPACT_CHILD, folder.string(), "5", "50"});
        EXPECT_EQ(compaction.Wait(), compacts ? 0 : 1) << compaction.Errors();
        if (!compacts)
            EXPECT_NE(compaction.Errors().find("Cannot replace file"), std::string::npos) << compaction.Errors();
    };
    std::size_t uploads = 0;
    while (const auto line = terminal->ReadLine()) {
        // An import runs on every third upload line while the terminal is still pushing.
        if (line->starts_with("upload ") && ++uploads % 3 == 0)
            import();
        if (*line == "delivered")
            break;
    }
    ASSERT_EQ(terminal->Wait(), 0);
    import();
    // Every generated record must have been taken exactly once across all imports.
    EXPECT_EQ(taken, GeneratedSpoolLines(kRecords));
    // Compaction leaves at most 50 lines only where it could replace the file.
    EXPECT_EQ(SpoolLines(SpoolFile(folder, 5)).size() <= 50u, compacts);
}

TEST_F(PushEndToEnd, TerminalSetsItsClockFromTheReceiversDateInTheComputersZone)
{
    WriteDevices({{9, "CLOCK", ""}});
    auto receiver = StartReceiver(0);
    auto terminal = StartTerminal("CLOCK", 1);
    const std::vector<std::string> report = ReportOf(*terminal);
    const auto clock =
        std::find_if(report.begin(), report.end(), [](const std::string& l) { return l.starts_with("clock "); });
    ASSERT_NE(clock, report.end());
    std::tm shown{};
    // Skips the 6-character "clock " prefix.
    std::istringstream in(clock->substr(6));
    in >> std::get_time(&shown, "%Y-%m-%d %H:%M:%S");
    ASSERT_FALSE(in.fail()) << *clock;
    const std::time_t now = std::time(nullptr);
    // The time shown is read as if UTC and compared with now shifted by the local UTC offset,
    // within two minutes. So the terminal must show local wall time.
    EXPECT_LT(std::abs(sys::UtcSeconds(shown) - (now + sys::UtcOffset(now))), 120) << *clock;
}

TEST_F(PushEndToEnd, UnknownSerialAndForgedAddressStoreNothing)
{
    // The known terminal is at 127.0.0.2; these come from 127.0.0.1.
    WriteDevices({{1, "KNOWN", "127.0.0.2"}});
    auto receiver = StartReceiver(0);
    for (const char* serial : {"STRANGER", "KNOWN"}) {
        auto terminal = StartTerminal(serial, 50);
        for (int refused = 0; refused < 3;) {
            const auto line = terminal->ReadLine();
            ASSERT_TRUE(line) << serial;
            ASSERT_FALSE(line->starts_with("upload ")) << serial;
            refused += *line == "handshake failed";
        }
        terminal->Signal(SIGTERM);
        EXPECT_EQ(terminal->Wait(), 0) << serial;
    }
    // Neither a spool nor a last-heard time is written for refused terminals.
    EXPECT_FALSE(std::filesystem::exists(SpoolFile(folder, 1)));
    EXPECT_FALSE(LastHeard(folder, 1));
}

// A receiver that takes the terminal's request and never answers: asked to stop, the terminal ends
// at once, not once it gives up waiting for the answer a minute later.
TEST_F(PushEndToEnd, TerminalWaitingForAnAnswerEndsAtOnceWhenAskedToStop)
{
    namespace ip = boost::asio::ip;
    boost::asio::io_context io;
    // Loopback on a port the system picks. The port is stored so that StartTerminal connects here.
    ip::tcp::acceptor silent(io, ip::tcp::endpoint(ip::address_v4::loopback(), 0));
    port = silent.local_endpoint().port();
    auto terminal = StartTerminal("SILENT", 10);
    ip::tcp::socket taken(io);
    char first = 0;
    std::size_t received = 0;
    // Accepts one connection and reads one byte of the request, never answering.
    silent.async_accept(taken, [&](boost::system::error_code error) {
        if (!error)
            taken.async_read_some(boost::asio::buffer(&first, 1),
                                  [&](boost::system::error_code, std::size_t count) { received = count; });
    });
    // Returns after kBound even if nothing arrived.
    io.run_for(ChildProcess::kBound);
    ASSERT_EQ(received, 1u) << "the terminal sent no request";
    terminal->Signal(SIGTERM);
    // 30 seconds is well under the minute the terminal would otherwise wait for an answer.
    EXPECT_EQ(terminal->Wait(std::chrono::seconds{30}), 0) << terminal->Errors();
}

TEST_F(PushEndToEnd, ReceiverHearsATerminalAddedToTheDeviceListWhileItRuns)
{
    WriteDevices({{1, "FIRST", ""}});
    auto receiver = StartReceiver(0);
    auto terminal = StartTerminal("LATER", 50);
    // LATER is refused twice while it is absent from the list.
    for (int refused = 0; refused < 2;) {
        const auto line = terminal->ReadLine();
        ASSERT_TRUE(line);
        refused += *line == "handshake failed";
    }
    // Rewriting the list while the receiver runs must let LATER deliver all 50 records without a
    // restart.
    WriteDevices({{1, "FIRST", ""}, {2, "LATER", ""}});
    const std::vector<std::string> report = ReportOf(*terminal);
    ASSERT_EQ(terminal->Wait(), 0);
    EXPECT_EQ(report.back(), "delivered");
    EXPECT_EQ(SpoolLines(SpoolFile(folder, 2)), GeneratedSpoolLines(50));
}

} // namespace
} // namespace tarvik::push
