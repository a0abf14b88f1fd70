/*
 * Tests the "receive" command of the service program. Each test starts a receiver through
 * StartReceiver on a port the system picks, and then starts pushing terminals against it. It reads
 * the terminal's report and the receiver's error stream, whose lines carry a priority prefix such
 * as "<6>", and it checks the spool files in the push folder. The other tests stop a receiver as
 * it starts, make it meet a port that is already taken (status 1), and give it bad arguments in
 * this process (status 2).
 */
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <csignal>
#include <set>
#include <sstream>

#include "ServiceTestSupport.h"

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;

// The limit for each bounded wait on the receiver's lines and exit, 120 seconds.
constexpr std::chrono::seconds kBound{120};

// Splits at '\n' with getline, so a final newline adds no empty line: "a\nb\n" gives 2 lines, and
// empty text gives none. This is what lets a spool's line count stand for its record count.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Reads the terminal's report up to the first line that `match` takes; false when none came.
bool ReadUntil(ChildProcess& terminal, const std::function<bool(const std::string&)>& match,
               std::vector<std::string>* seen = nullptr)
{
    // The loop ends when ReadLine yields nothing. The matching line is also pushed to `seen`,
    // because the push comes before the test.
    while (const auto line = terminal.ReadLine()) {
        if (seen)
            seen->push_back(*line);
        if (match(*line))
            return true;
    }
    return false;
}

TEST_F(ServiceProgramTest, ReceiveStoresWhatItsTerminalPushesRefusesStrangersAndEndsCleanlyAtSigterm)
{
    // This is the first device, so it gets id 1, which names the "1.spool" and "1.seen" files
    // checked below.
    AddPushDevice("Gate P", "PUSH0001");
    WriteDevices();
    int port = 0;
    const auto receiver = StartReceiver(port);

    // The 250 passed here is matched by the 250 spool lines expected below.
    const auto terminal = StartPushingTerminal(port, "PUSH0001", 250, "none", true);
    EXPECT_TRUE(ReadUntil(*terminal, [](const std::string& line) { return line == "delivered"; }));
    EXPECT_EQ(terminal->Wait(), 0);
    const std::vector<std::string> spool = Lines(ReadFile(pushFolder() / "1.spool"));
    EXPECT_EQ(spool.size(), 250u);
    // Turning the lines into a set drops any repeats, so equal sizes mean no line occurs twice.
    EXPECT_EQ(std::set<std::string>(spool.begin(), spool.end()).size(), 250u) << "no record stored twice";
    EXPECT_TRUE(fs::exists(pushFolder() / "1.seen"));

    // "STRANGER" is in no device list, so the receiver must refuse it. The rfind(..., 0) == 0 test
    // checks that the line starts with the warning.
    const auto stranger = StartPushingTerminal(port, "STRANGER", 10, "none", false);
    EXPECT_TRUE(receiver->WaitForErrorLine(
        [](const std::string& line) { return line.rfind("<4>push from an unknown terminal \"STRANGER\"", 0) == 0; },
        kBound))
        << receiver->Errors();
    // The refused terminal is stopped by the test, and it must still exit with status 0.
    stranger->Signal(SIGTERM);
    EXPECT_EQ(stranger->Wait(), 0);

    receiver->Signal(SIGTERM);
    EXPECT_EQ(receiver->Wait(kBound), 0) << receiver->Errors();
    const std::string& journal = receiver->Errors();
    EXPECT_TRUE(Contains(journal, "<6>receiving pushed records of 1 terminals from the device list's copy " +
                                      (pushFolder() / "Devices.txt").string()))
        << journal;
    EXPECT_TRUE(Contains(journal, "<6>terminal \"PUSH0001\" at 127.0.0.1 connected")) << journal;
    EXPECT_TRUE(Contains(journal, "<6>Stopping\n")) << journal;
    EXPECT_TRUE(journal.ends_with("<6>Stopped\n")) << journal;
    // The spool still holds exactly 250 lines after the stranger's try and the stop.
    EXPECT_EQ(Lines(ReadFile(pushFolder() / "1.spool")).size(), 250u);
    // Only device 1's files and the device list's copy may be left; any other name would be
    // something kept from the stranger.
    for (const auto& entry : fs::directory_iterator(pushFolder()))
        EXPECT_TRUE(entry.path().filename().string().starts_with("1.") || entry.path().filename() == "Devices.txt")
            << "nothing of the stranger: " << entry.path();
}

// A stop that comes at once after the start still ends the receiver, by either signal.
TEST_F(ServiceProgramTest, ReceiveEndsAtOnceWhenStoppedAsItStarts)
{
    // A fresh receiver is started for each signal, and each is signalled before it can do any
    // work.
    for (const int signal : {SIGTERM, SIGINT}) {
        int port = 0;
        const auto receiver = StartReceiver(port);
        receiver->Signal(signal);
        EXPECT_EQ(receiver->Wait(kBound), 0) << signal << receiver->Errors();
        EXPECT_TRUE(Contains(receiver->Errors(), "<6>Stopped\n")) << receiver->Errors();
    }
}

TEST_F(ServiceProgramTest, ReceiveThatCannotListenSaysWhyWithStatusOne)
{
    // A port that another program listens on.
    namespace ip = boost::asio::ip;
    // Binding to port 0 gets a free port from the system; listening on it makes the receiver's own
    // bind fail.
    boost::asio::io_context context;
    ip::tcp::acceptor taken(context);
    const ip::tcp::endpoint loopback(ip::address_v4::loopback(), 0);
    taken.open(loopback.protocol());
    // Without the address's reuse, which on Windows would let the receiver listen on the same port.
    taken.bind(loopback);
    taken.listen(1);
    const std::string port = std::to_string(taken.local_endpoint().port());
    // Run starts a real child process, so the receiver really tries this port and must end with
    // status 1.
    WriteSettings("_PushAddress=127.0.0.1\n_PushPort=" + port + "\n");

    std::string errors;
    EXPECT_EQ(Run({"receive"}, nullptr, &errors), 1) << errors;
    EXPECT_TRUE(Contains(errors, "<3>No pushed records can be received: cannot listen on 127.0.0.1 port " + port))
        << errors;
}

TEST_F(ServiceProgramTest, ReceiveWithBadArgumentsSaysWhyWithStatusTwo)
{
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    // Each expected message is checked after the "tarvik-service receive: " prefix that the usage
    // errors carry.
    const Case cases[] = {
        {{"receive", "--port"}, "--port: 1 required PORT missing"},
        {{"receive", "--port", "65536"}, "--port: '65536' is not a port number (0 to 65535)"},
        {{"receive", "--port=-1"}, "--port: '-1' is not a port number"},
        {{"receive", "now"}, "The following argument was not expected: now"},
    };
    for (const Case& c : cases) {
        std::string errors;
        // Bad usage ends without any signal to wait for, so RunHere calls the program in this
        // process; it must give status 2.
        EXPECT_EQ(RunHere(c.args, nullptr, &errors), 2) << testing::PrintToString(c.args) << errors;
        EXPECT_TRUE(Contains(errors, "tarvik-service receive: " + c.says)) << errors;
    }
}

} // namespace
} // namespace tarvik::test
