// tarvik-service receive under the attacks of a caller on the terminals' network, on loopback:
// each bounded in bytes and time, each asserting the figure that matters.
#include <zlib.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "Processes.h"
#include "ServiceTestSupport.h"
#include "sys/Resources.h"

namespace tarvik::test {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using boost::system::error_code;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kPunch = "17\t2024-05-07 14:30:59\t0\t1\t0\t0\t0\n";

// What the attacks may add to the receiver's peak memory, over the peak it had once listening (that
// start is some 6 MiB on Linux, over 100 MiB under Wine, which counts its own libraries; they add
// some 8). Under AddressSanitizer its shadow memory and the quarantine of freed blocks (up to 256
// MiB) are in every figure, so the tight bound holds for the real build only.
#ifdef __SANITIZE_ADDRESS__
constexpr long kPeakGrowthBoundMiB = 512;
#else
constexpr long kPeakGrowthBoundMiB = 64;
#endif

// A connection that the receiver neither takes nor refuses within this long fails.
constexpr Clock::duration kConnectBound = 10s;
// A send that the receiver takes nothing of for this long fails: it stopped reading.
constexpr Clock::duration kSendBound = 1s;
// How long a cancelled operation may take to end.
constexpr Clock::duration kCancelBound = 10s;

// A TCP connection to the receiver from a loopback address of the test's choosing. Every operation
// on it is bounded: at its bound it is cancelled, so that a receiver that stops answering fails the
// test instead of holding it.
class Connection {
public:
    Connection(asio::io_context& io, int port, const std::string& from) : FIo(io), FSocket(io)
    {
        error_code error;
        FSocket.open(tcp::v4(), error);
        if (!error)
            FSocket.set_option(tcp::no_delay(true), error);
        if (!error)
            FSocket.bind({asio::ip::make_address_v4(from), 0}, error);
        if (!error) {
            const tcp::endpoint to(asio::ip::address_v4::loopback(), static_cast<unsigned short>(port));
            error = Await(
                [&](auto done) { FSocket.async_connect(to, [done](error_code e) mutable { done(e, 0); }); },
                kConnectBound);
        }
        if (error) {
            error_code ignored;
            FSocket.close(ignored);
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool Open() const { return FSocket.is_open(); }
    // False once the receiver closed the connection or took nothing for a second.
    bool Send(std::string_view bytes)
    {
        while (!bytes.empty()) {
            std::size_t n = 0;
            const error_code error = Await(
                [&](auto done) { FSocket.async_write_some(asio::buffer(bytes.data(), bytes.size()), done); },
                kSendBound, &n);
            if (error)
                return false;
            bytes.remove_prefix(n);
        }
        return true;
    }
    // The status line of the answer; nothing when none came within `bound`.
    std::optional<std::string> StatusLine(Clock::duration bound)
    {
        std::string got;
        const error_code error = Await(
            [&](auto done) { asio::async_read_until(FSocket, asio::dynamic_buffer(got), "\r\n", done); }, bound);
        if (error)
            return std::nullopt;
        return got.substr(0, got.find("\r\n"));
    }
    // Whether the receiver closed the connection within `bound`: the read of all it sends ends there,
    // unless the bound cuts it off first.
    bool Closed(Clock::duration bound)
    {
        if (!Open())
            return false;
        std::string sink;
        const error_code error =
            Await([&](auto done) { asio::async_read(FSocket, asio::dynamic_buffer(sink), done); }, bound);
        return error && error != asio::error::operation_aborted;
    }

private:
    // Runs the operation that `start` begins with the handler it is given until the operation ends
    // or `bound` passes, which cancels it: its error (operation_aborted when the bound cut it off),
    // and the bytes it moved in `moved`. Once an operation failed otherwise, the connection is over
    // and each later one fails at once with the same error, as a POSIX socket's calls do (Boost
    // 1.74's reactor would wait instead for a readiness that a dead socket reports only once).
    template <class Start> error_code Await(Start start, Clock::duration bound, std::size_t* moved = nullptr)
    {
        if (FFailure)
            return FFailure;
        bool done = false;
        error_code result;
        start([&](error_code error, std::size_t n) {
            result = error;
            if (moved)
                *moved = n;
            done = true;
        });
        FIo.restart();
        FIo.run_for(bound); // ends with the operation, the one work of the context
        if (!done) {
            error_code ignored;
            FSocket.cancel(ignored);
            FIo.restart();
            FIo.run_for(kCancelBound);
        }
        if (!done) {
            // The handler refers to this frame: the test cannot go on without it.
            std::fprintf(stderr, "a cancelled socket operation did not end within its bound\n");
            std::abort();
        }
        if (result != asio::error::operation_aborted)
            FFailure = result;
        return result;
    }

    asio::io_context& FIo;
    tcp::socket FSocket;
    error_code FFailure;
};

std::string Upload(const std::string& serial, const std::string& body)
{
    return "POST /iclock/cdata?SN=" + serial + "&table=ATTLOG&Stamp=1 HTTP/1.1\r\nHost: t\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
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
        // A thousand connections here, and as many in the receiver, which inherits the limit.
        ASSERT_GE(sys::RaiseOpenFileLimit(2500), 2500u) << "the tests need 2,500 open files";
        AddPushDevice("Gate P", "PUSH0001");
        WriteDevices();
        receiver = StartReceiver(port);
    }
    void TearDown() override
    {
        receiver->Signal(SIGTERM);
        EXPECT_EQ(receiver->Wait(120s), 0) << receiver->Errors();
    }

    std::unique_ptr<Connection> Connect(const std::string& from)
    {
        return std::make_unique<Connection>(io, port, from);
    }
    // How long an upload of one record from `from` took to be answered OK; a failure when it was not.
    Clock::duration TimedUpload(const std::string& from)
    {
        const auto start = Clock::now();
        const auto c = Connect(from);
        EXPECT_TRUE(c->Open()) << from;
        EXPECT_TRUE(c->Send(Upload("PUSH0001", kPunch))) << from;
        EXPECT_EQ(c->StatusLine(10s), "HTTP/1.1 200 OK") << from;
        return Clock::now() - start;
    }

    asio::io_context io; // runs the connections' operations, one at a time
    int port = 0;
    std::unique_ptr<ChildProcess> receiver;
};

TEST_F(ReceiveAttackTest, EndlessBodiesCompressedBodiesAndEndlessLinesAddUnder64MBToItsPeakMemory)
{
    const std::string records = [] {
        std::string text;
        while (text.size() < 64 * 1024)
            text += kPunch;
        return text;
    }();
    const std::string chunk = [&] {
        char size[24];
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
    const std::optional<long> start = PeakMemoryMiB(receiver->Pid());
    ASSERT_TRUE(start) << "the system does not tell the receiver's peak memory";
    for (const auto& c : cases) {
        const auto attacker = Connect("127.0.0.1");
        ASSERT_TRUE(attacker->Open());
        std::size_t sent = 0;
        if (attacker->Send(c.head) && !c.piece.empty())
            while (sent < 256u * 1024 * 1024 && attacker->Send(c.piece))
                sent += c.piece.size();
        EXPECT_LT(sent, 16u * 1024 * 1024) << c.attack << ": the receiver went on reading";
        EXPECT_TRUE(attacker->Closed(10s)) << c.attack;
        const std::optional<long> peak = PeakMemoryMiB(receiver->Pid());
        ASSERT_TRUE(peak);
        EXPECT_LT(*peak - *start, kPeakGrowthBoundMiB) << c.attack << ": " << *peak << " MiB at its peak";
    }
    // Nothing of it was stored, and the terminal is still served.
    TimedUpload("127.0.0.2");
    EXPECT_EQ(ReadFile(pushFolder() / "1.spool"), "17\t2024-05-07 14:30:59\t0\t1\t0\n");
}

TEST_F(ReceiveAttackTest, SixHundredSlowClientsOfOneAddressLeaveTerminalsAtOthersAnsweredWithinASecond)
{
    std::vector<std::unique_ptr<Connection>> slow;
    for (int i = 0; i < 600; ++i) {
        slow.push_back(Connect("127.0.0.1"));
        slow.back()->Send("G"); // a header begun, to be trickled
    }
    for (int round = 0; round < 3; ++round) {
        for (auto& c : slow)
            c->Send("E");
        for (int i = 0; i < 5; ++i) {
            const std::string from = "127.0.0." + std::to_string(2 + i);
            EXPECT_LT(TimedUpload(from), 1s) << from;
        }
    }
}

TEST_F(ReceiveAttackTest, AThousandTerminalsKeepingTheirConnectionsOpenDoNotSlowANewUpload)
{
    const auto alone = TimedUpload("127.0.9.9");
    std::vector<std::unique_ptr<Connection>> terminals;
    for (int i = 0; i < 1000; ++i) {
        const std::string from = "127.0." + std::to_string(1 + i / 250) + "." + std::to_string(1 + i % 250);
        auto c = Connect(from);
        ASSERT_TRUE(c->Open()) << from;
        ASSERT_TRUE(c->Send("GET /iclock/ping?SN=PUSH0001 HTTP/1.1\r\nHost: t\r\n\r\n")) << from;
        ASSERT_EQ(c->StatusLine(10s), "HTTP/1.1 200 OK") << from;
        terminals.push_back(std::move(c));
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_LT(TimedUpload("127.0.9.9"), alone + 500ms);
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
        attackers.push_back(Connect(from));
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
        const auto stranger = Connect("127.0.0.1");
        for (int i = 0; i < 100; ++i) {
            ASSERT_TRUE(stranger->Send("GET /iclock/cdata?SN=X%0A%3C3%3EFORGED" + std::to_string(i) +
                                      " HTTP/1.1\r\nHost: t\r\n\r\n"));
            ASSERT_EQ(stranger->StatusLine(10s), "HTTP/1.1 403 Forbidden");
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
