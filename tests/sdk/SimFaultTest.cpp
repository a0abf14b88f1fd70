// A misbehaving terminal gives false within the deadlines, never a hang or a crash.
#include <gtest/gtest.h>

#include <algorithm>

#include "Platform.h"
#include "SimTestSupport.h"
#include "sdk/Packet.h"
#include "sdk/ProtocolCodes.h"
#include "sdk/Transport.h"

namespace tarvik::test {
namespace {

using namespace std::chrono_literals;
using sim::Fault;
using sim::SendMode;
using Clock = std::chrono::steady_clock;

SdkTimeouts ShortTimeouts()
{
    SdkTimeouts t;
    t.connect = 400ms;
    t.answer = 300ms;
    t.transfer = 5000ms;
    return t;
}

struct FaultCase {
    Fault fault;
    SendMode mode;
    bool udp;      // the terminal refuses TCP, so the faults play on UDP
    bool connects; // whether the session opens before the fault shows
};

std::string FaultCaseName(const ::testing::TestParamInfo<FaultCase>& info)
{
    std::string name = sim::FaultName(info.param.fault);
    std::replace(name.begin(), name.end(), '-', '_');
    return name + (info.param.mode == SendMode::kDirect ? "_direct" : "_chunked") + (info.param.udp ? "_udp" : "_tcp");
}

class FaultyTerminal : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultyTerminal, ReadEndsInFalseWithinTheDeadlines)
{
    const auto& c = GetParam();
    auto options = SimWith(5000);
    options.fault = c.fault;
    options.sendMode = c.mode;
    options.refuseTcp = c.udp;
    options.slowDelay = 2000ms; // well beyond the answer deadline
    sim::TerminalSim sim(options);

    auto sdk = CreateNetworkSdk(ShortTimeouts());
    const auto start = Clock::now();
    const bool connected = sdk->Connect_Net("127.0.0.1", sim.Port());
    EXPECT_EQ(connected, c.connects);
    EXPECT_FALSE(sdk->ReadGeneralLogData(1));
    EXPECT_TRUE(FetchAll(*sdk).empty());
    sdk->Disconnect();
    // Connecting, one refused or late answer and a goodbye each wait at most their deadline.
    EXPECT_LT(Clock::now() - start, 3s);
}

std::vector<FaultCase> FaultCases()
{
    std::vector<FaultCase> cases;
    for (bool udp : {false, true}) {
        cases.push_back({Fault::kSilent, SendMode::kChunked, udp, false});
        for (SendMode mode : {SendMode::kDirect, SendMode::kChunked}) {
            for (Fault fault : {Fault::kCloseMidTransfer, Fault::kGarbage, Fault::kWrongReplyNumber, Fault::kSlow})
                cases.push_back({fault, mode, udp, true});
        }
        cases.push_back({Fault::kAbsurdSize, SendMode::kChunked, udp, true});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EachFault, FaultyTerminal, ::testing::ValuesIn(FaultCases()), FaultCaseName);

TEST(FaultyTerminal, CountingMoreThanItSendsAndRefusingTheClearShowThroughTheLayer)
{
    auto options = SimWith(7);
    options.fault = Fault::kShortCount;
    sim::TerminalSim shortCount(options);
    auto sdk = CreateNetworkSdk(GenerousTimeouts());
    ASSERT_TRUE(sdk->Connect_Net("127.0.0.1", shortCount.Port()));
    int32_t counted = 0;
    EXPECT_TRUE(sdk->GetDeviceStatus(1, 6, counted));
    EXPECT_EQ(counted, 8);
    EXPECT_EQ(FetchAll(*sdk).size(), 7u);

    options.fault = Fault::kRefuseClear;
    sim::TerminalSim refusing(options);
    ASSERT_TRUE(sdk->Connect_Net("127.0.0.1", refusing.Port()));
    EXPECT_FALSE(sdk->ClearGLog(1));
    sdk->Disconnect();
    EXPECT_EQ(refusing.RecordCount(), 7u);
    EXPECT_FALSE(refusing.Disabled());
}

TEST(FaultyTerminal, RefusedTcpFallsBackToUdp)
{
    auto options = SimWith(20);
    options.refuseTcp = true;
    sim::TerminalSim sim(options);
    auto sdk = CreateNetworkSdk(ShortTimeouts());
    ASSERT_TRUE(sdk->Connect_Net("127.0.0.1", sim.Port()));
    EXPECT_EQ(FetchAll(*sdk).size(), 20u);
}

TEST(FaultyTerminal, SlowTransferEndsAtTheWholeTransferDeadline)
{
    auto options = SimWith(10000); // 400 KB: seven chunks over TCP
    options.fault = Fault::kSlow;
    options.slowDelay = 100ms; // every answer is in time...
    sim::TerminalSim sim(options);

    SdkTimeouts timeouts = ShortTimeouts();
    timeouts.transfer = 450ms; // ...but the whole transfer is not
    auto sdk = CreateNetworkSdk(timeouts);
    ASSERT_TRUE(sdk->Connect_Net("127.0.0.1", sim.Port()));
    const auto start = Clock::now();
    EXPECT_FALSE(sdk->ReadGeneralLogData(1));
    EXPECT_LT(Clock::now() - start, 1500ms);
}

TEST(FaultyTerminal, NobodyListeningFailsFast)
{
    // A port that was just free: TCP is refused at once and UDP hears nothing.
    uint16_t port = 0;
    {
        sim::TerminalSim gone(SimWith(0));
        port = gone.Port();
    }
    auto sdk = CreateNetworkSdk(ShortTimeouts());
    const auto start = Clock::now();
    EXPECT_FALSE(sdk->Connect_Net("127.0.0.1", port));
    EXPECT_LT(Clock::now() - start, 2s);
}

// A closed UDP port answers with ICMP port unreachable, which a connected socket learns of
// (ECONNREFUSED on Linux, WSAECONNRESET on Windows): it is reported at once, not at the deadline.
TEST(FaultyTerminal, AClosedUdpPortIsReportedAtOnce)
{
    if (!kClosedUdpPortEndsAReceive)
        GTEST_SKIP() << "this system leaves a receive waiting after ICMP port unreachable";
    uint16_t port = 0;
    {
        sim::TerminalSim gone(SimWith(0));
        port = gone.Port();
    }
    constexpr auto kDeadline = 30s;
    constexpr auto kAtOnce = 10s;
    {
        SCOPED_TRACE("the UDP transport alone");
        const auto start = Clock::now();
        auto udp = protocol::OpenUdpTransport("127.0.0.1", port, start + kDeadline);
        ASSERT_TRUE(udp);
        ASSERT_TRUE(udp->Send(protocol::BuildPacket(protocol::kConnect, 0, 0, {}), start + kDeadline));
        std::vector<uint8_t> answer;
        EXPECT_FALSE(udp->Receive(answer, 1024, start + kDeadline));
        EXPECT_LT(Clock::now() - start, kAtOnce);
    }
    {
        SCOPED_TRACE("connecting, TCP refused and then UDP");
        SdkTimeouts timeouts;
        timeouts.connect = timeouts.answer = timeouts.transfer = kDeadline;
        auto sdk = CreateNetworkSdk(timeouts);
        const auto start = Clock::now();
        EXPECT_FALSE(sdk->Connect_Net("127.0.0.1", port));
        EXPECT_LT(Clock::now() - start, kAtOnce);
        EXPECT_EQ(sdk->LastConnectFailure(), TConnectFailure::Refused);
    }
}

} // namespace
} // namespace tarvik::test
