// tarvik-service receive under the attacks of a caller on the terminals' network, on loopback:
// each bounded in bytes and time, each asserting the figure that matters.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <csignal>
#include <fstream>
#include <optional>

#include "ServiceTestSupport.h"

namespace tarvik::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kPunch = "17\t2024-05-07 14:30:59\t0\t1\t0\t0\t0\n";

// The receiver's peak memory under each attack. Under AddressSanitizer its shadow memory and the
// quarantine of freed blocks are in every figure, so the bound holds for the real build only.
#ifdef __SANITIZE_ADDRESS__
constexpr long kPeakBoundMiB = 1024;
#else
constexpr long kPeakBoundMiB = 100;
#endif

// Enough open files for a thousand connections here and in the receiver, which inherits it.
void RaiseOpenFiles()
{
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    limit.rlim_cur = limit.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    ASSERT_GE(limit.rlim_cur, 2500u) << "the tests need 2,500 open files";
}

// The peak resident memory of a process, in MiB.
long PeakMiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:"))
            return std::stol(line.substr(6)) / 1024;
    return -1;
}

// A TCP connection to the receiver from a loopback address of the test's choosing.
class Connection {
public:
    Connection(int port, const std::string& from)
    {
        FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        const timeval second{1, 0};
        ::setsockopt(FFd, SOL_SOCKET, SO_SNDTIMEO, &second, sizeof second);
        const int one = 1;
        ::setsockopt(FFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (::bind(FFd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
            ::connect(FFd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            ::close(FFd);
            FFd = -1;
        }
    }
    ~Connection()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool Open() const { return FFd >= 0; }
    // False once the receiver closed the connection or took nothing for a second.
    bool Send(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const ssize_t n = ::send(FFd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    // The status line of the answer; nothing when none came within `bound`.
    std::optional<std::string> StatusLine(Clock::duration bound)
    {
        const auto deadline = Clock::now() + bound;
        std::string got;
        while (got.find("\r\n") == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd p{FFd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) != 1)
                return std::nullopt;
            char buffer[4096];
            const ssize_t n = ::recv(FFd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return std::nullopt;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got.substr(0, got.find("\r\n"));
    }
    // Whether the receiver closed the connection within `bound`.
    bool Closed(Clock::duration bound)
    {
        const auto deadline = Clock::now() + bound;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd p{FFd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) != 1)
                return false;
            char buffer[4096];
            if (::recv(FFd, buffer, sizeof buffer, 0) <= 0)
                return true;
        }
    }

private:
    int FFd = -1;
};

std::string Upload(const std::string& serial, const std::string& body)
{
    return "POST /iclock/cdata?SN=" + serial + "&table=ATTLOG&Stamp=1 HTTP/1.1\r\nHost: t\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// How long an upload of one record from `from` took to be answered OK; a failure when it was not.
Clock::duration TimedUpload(int port, const std::string& from)
{
    const auto start = Clock::now();
    Connection c(port, from);
    EXPECT_TRUE(c.Open()) << from;
    EXPECT_TRUE(c.Send(Upload("PUSH0001", kPunch))) << from;
    EXPECT_EQ(c.StatusLine(10s), "HTTP/1.1 200 OK") << from;
    return Clock::now() - start;
}

std::string Gzipped(const std::string& text)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&z, text.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

class ReceiveAttackTest : public ServiceProgramTest {
protected:
    void SetUp() override
    {
        RaiseOpenFiles();
        AddPushDevice("Gate P", "PUSH0001");
        WriteDevices();
        receiver = StartReceiver(port);
    }
    void TearDown() override
    {
        receiver->Signal(SIGTERM);
        EXPECT_EQ(receiver->Wait(120s), 0) << receiver->Errors();
    }

    int port = 0;
    std::unique_ptr<ChildProcess> receiver;
};

TEST_F(ReceiveAttackTest, EndlessBodiesCompressedBodiesAndEndlessLinesKeepItsMemoryUnder100MB)
{
    const std::string records = [] {
        std::string text;
        while (text.size() < 64 * 1024)
            text += kPunch;
        return text;
    }();
    const std::string chunk = [&] {
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", records.size());
        return size + records + "\r\n";
    }();
    const std::string inflating = Gzipped(std::string(256 * 1024 * 1024, '1'));
    const struct {
        const char* attack;
        std::string head;
        std::string piece; // sent again and again after the head, up to 256 MiB
    } cases[] = {
        {"a stranger's endless chunked body",
         "POST /iclock/cdata?SN=NOPE&table=ATTLOG HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n", chunk},
        {"a stranger's body without a length",
         "POST /iclock/cdata?SN=NOPE&table=ATTLOG HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n", records},
        {"a compressed body that inflates to 256 MiB",
         "POST /iclock/cdata?SN=NOPE&table=ATTLOG HTTP/1.1\r\nHost: t\r\nContent-Encoding: gzip\r\nContent-Length: " +
             std::to_string(inflating.size()) + "\r\n\r\n" + inflating,
         ""},
        {"an endless request line", "GET /iclock/cdata?SN=", std::string(64 * 1024, 'A')},
        {"an endless header line", "GET /iclock/cdata?SN=PUSH0001 HTTP/1.1\r\nX-Long: ", std::string(64 * 1024, 'A')},
        {"the terminal's endless chunked body",
         "POST /iclock/cdata?SN=PUSH0001&table=ATTLOG HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n", chunk},
    };
    for (const auto& c : cases) {
        Connection attacker(port, "127.0.0.1");
        ASSERT_TRUE(attacker.Open());
        std::size_t sent = 0;
        if (attacker.Send(c.head) && !c.piece.empty())
            while (sent < 256u * 1024 * 1024 && attacker.Send(c.piece))
                sent += c.piece.size();
        EXPECT_LT(sent, 16u * 1024 * 1024) << c.attack << ": the receiver went on reading";
        EXPECT_TRUE(attacker.Closed(10s)) << c.attack;
        EXPECT_LT(PeakMiB(receiver->Pid()), kPeakBoundMiB) << c.attack;
    }
    // Nothing of it was stored, and the terminal is still served.
    TimedUpload(port, "127.0.0.2");
    EXPECT_EQ(ReadFile(pushFolder() / "1.spool"), "17\t2024-05-07 14:30:59\t0\t1\t0\n");
}

TEST_F(ReceiveAttackTest, SixHundredSlowClientsOfOneAddressLeaveTerminalsAtOthersAnsweredWithinASecond)
{
    std::vector<std::unique_ptr<Connection>> slow;
    for (int i = 0; i < 600; ++i) {
        slow.push_back(std::make_unique<Connection>(port, "127.0.0.1"));
        slow.back()->Send("G"); // a header begun, to be trickled
    }
    for (int round = 0; round < 3; ++round) {
        for (auto& c : slow)
            c->Send("E");
        for (int i = 0; i < 5; ++i) {
            const std::string from = "127.0.0." + std::to_string(2 + i);
            EXPECT_LT(TimedUpload(port, from), 1s) << from;
        }
    }
}

TEST_F(ReceiveAttackTest, AThousandTerminalsKeepingTheirConnectionsOpenDoNotSlowANewUpload)
{
    const auto alone = TimedUpload(port, "127.0.9.9");
    std::vector<std::unique_ptr<Connection>> terminals;
    for (int i = 0; i < 1000; ++i) {
        const std::string from = "127.0." + std::to_string(1 + i / 250) + "." + std::to_string(1 + i % 250);
        auto c = std::make_unique<Connection>(port, from);
        ASSERT_TRUE(c->Open()) << from;
        ASSERT_TRUE(c->Send("GET /iclock/ping?SN=PUSH0001 HTTP/1.1\r\nHost: t\r\n\r\n")) << from;
        ASSERT_EQ(c->StatusLine(10s), "HTTP/1.1 200 OK") << from;
        terminals.push_back(std::move(c));
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_LT(TimedUpload(port, "127.0.9.9"), alone + 500ms);
    // Each connection is still open for its terminal's next request.
    for (auto& c : terminals) {
        ASSERT_TRUE(c->Send("GET /iclock/ping?SN=PUSH0001 HTTP/1.1\r\nHost: t\r\n\r\n"));
        ASSERT_EQ(c->StatusLine(10s), "HTTP/1.1 200 OK");
    }
}

TEST_F(ReceiveAttackTest, SigtermUnderAttackEndsItWithinFiveSeconds)
{
    std::vector<std::unique_ptr<Connection>> attackers;
    for (int i = 0; i < 300; ++i) {
        const std::string from = "127.0.1." + std::to_string(1 + i % 5);
        attackers.push_back(std::make_unique<Connection>(port, from));
        // Half of them in the middle of a body, half in the middle of a header.
        attackers.back()->Send(i % 2 ? "POST /iclock/cdata?SN=PUSH0001&table=ATTLOG HTTP/1.1\r\nContent-Length: "
                                       "100000\r\n\r\n17\t"
                                     : "GET /iclock/cdata?SN=PUSH0001 HTTP/1.1\r\nHo");
    }
    const auto start = Clock::now();
    receiver->Signal(SIGTERM);
    EXPECT_EQ(receiver->Wait(5s), 0) << receiver->Errors();
    EXPECT_LT(Clock::now() - start, 5s);
    receiver = StartReceiver(port); // for the fixture's end
}

TEST_F(ReceiveAttackTest, AFloodOfStrangersAndForgedLinesLeaveAFewEscapedJournalLines)
{
    for (int connection = 0; connection < 20; ++connection) {
        Connection stranger(port, "127.0.0.1");
        for (int i = 0; i < 100; ++i) {
            ASSERT_TRUE(stranger.Send("GET /iclock/cdata?SN=X%0A%3C3%3EFORGED" + std::to_string(i) +
                                      " HTTP/1.1\r\nHost: t\r\n\r\n"));
            ASSERT_EQ(stranger.StatusLine(10s), "HTTP/1.1 403 Forbidden");
        }
    }
    receiver->Signal(SIGTERM);
    EXPECT_EQ(receiver->Wait(120s), 0);
    const std::string journal = receiver->Errors();
    EXPECT_FALSE(Contains(journal, "\n<3>FORGED")) << journal;
    EXPECT_TRUE(Contains(journal, "<4>push from an unknown terminal \"X\\n<3>FORGED0\" at 127.0.0.1 refused: GET "
                                  "/iclock/cdata\n"))
        << journal;
    // 2,000 refusals within a minute: one line, the rest counted for a line at the minute's end.
    std::size_t refusals = 0;
    for (std::size_t at = 0; (at = journal.find("unknown terminal", at)) != std::string::npos; ++at)
        ++refusals;
    EXPECT_EQ(refusals, 1u) << journal;
    receiver = StartReceiver(port);
}

} // namespace
} // namespace tarvik::test
