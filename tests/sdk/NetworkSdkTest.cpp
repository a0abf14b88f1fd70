// The SDK layer against the simulated terminal over loopback TCP and UDP.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <future>
#include <unistd.h>

#include "SimRecords.h"
#include "SimTestSupport.h"
#include "sdk/ByteOrder.h"
#include "sdk/FreeSizes.h"
#include "sdk/HostLookup.h"
#include "sdk/Packet.h"
#include "sdk/ProtocolCodes.h"

namespace tarvik::test {
namespace {

using sim::SendMode;
using sim::TcpWrites;
using sim::TerminalSim;

// ---- every layout, sending mode and transport ----

struct TransferCase {
    // Layout in which the simulator stores and sends the records, and in which the expected fields
    // are compared.
    protocol::RecordLayout layout;
    SendMode mode;
    bool udp; // the simulator refuses TCP, so the layer falls back to UDP
    // How the simulator cuts its TCP packets into writes; only varied for TCP, so the UDP cases
    // always use kSeparate.
    TcpWrites writes;
    std::size_t records;
};

// Joins layout, sending mode, transport (with the TCP write pattern) and record count, so every
// generated case gets its own test name, as gtest requires names within a suite to be unique.
std::string CaseName(const ::testing::TestParamInfo<TransferCase>& info)
{
    const auto& c = info.param;
    return std::string(sim::RecordLayoutName(c.layout)) + "byte_" +
           (c.mode == SendMode::kDirect ? "direct" : "chunked") + "_" +
           (c.udp ? std::string("udp") : std::string("tcp_") + sim::TcpWritesName(c.writes)) + "_" +
           std::to_string(c.records);
}

std::vector<TransferCase> TransferCases()
{
    // Each layout gets 2 modes × 2 record counts × (3 TCP write patterns + 1 UDP) = 16 cases.
    std::vector<TransferCase> cases;
    for (protocol::RecordLayout layout : protocol::kRecordLayouts)
        for (SendMode mode : {SendMode::kDirect, SendMode::kChunked})
            for (std::size_t records : {std::size_t{7}, std::size_t{3000}}) { // one packet; many chunks
                // TCP with each packet written alone, several in one write, or one cut in pieces.
                for (TcpWrites writes : {TcpWrites::kSeparate, TcpWrites::kCoalesce, TcpWrites::kSplit})
                    cases.push_back({layout, mode, false, writes, records});
                cases.push_back({layout, mode, true, TcpWrites::kSeparate, records});
            }
    return cases;
}

class LogTransfer : public ::testing::TestWithParam<TransferCase> {};

TEST_P(LogTransfer, DeliversEveryRecordInOrderWithItsFields)
{
    const auto& c = GetParam();
    // SimWith fills the simulated terminal with that many generated records in the given layout;
    // the test then adjusts how the simulator answers.
    auto options = SimWith(c.records, c.layout);
    options.sendMode = c.mode;
    options.refuseTcp = c.udp;
    options.tcpWrites = c.writes;
    TerminalSim sim(options);

    auto sdk = CreateNetworkSdk(GenerousTimeouts());
    ASSERT_TRUE(sdk->Connect_Net("127.0.0.1", sim.Port()));
    int32_t count = -1;
    // Status 6 is the record count, read from the free-sizes answer, so the count must match
    // before the log is read.
    EXPECT_TRUE(sdk->GetDeviceStatus(sim.Port(), 6, count));
    EXPECT_EQ(count, static_cast<int32_t>(c.records));
    ASSERT_TRUE(sdk->ReadGeneralLogData(sim.Port()));
    // The fetched records must equal the generated ones as they come out of that layout, in the
    // same order.
    EXPECT_EQ(FetchAll(*sdk, sim.Port()), Expected(Generated(c.records), c.layout));
    sdk->Disconnect();

    // Every request the layer sent must have used the case's transport: with TCP refused, all
    // traffic went over UDP, and otherwise none did.
    const auto requests = sim.RequestLog();
    ASSERT_FALSE(requests.empty());
    EXPECT_TRUE(std::all_of(requests.begin(), requests.end(), [&](const auto& r) { return r.udp == c.udp; }));
}

INSTANTIATE_TEST_SUITE_P(AllLayouts, LogTransfer, ::testing::ValuesIn(TransferCases()), CaseName);

TEST(NetworkSdk, LargeLogArrivesWholeAndInOrder)
{
    // 200000 records need many chunks, far more than the 3000-record cases above.
    constexpr std::size_t kRecords = 200000;
    TerminalSim sim(SimWith(kRecords));
    auto sdk = CreateNetworkSdk(GenerousTimeouts());
    ASSERT_TRUE(sdk->Connect_Net("127.0.0.1", sim.Port()));
    // No layout is given to SimWith here; the records are compared as they come out of the 40-byte
    // layout.
    ASSERT_TRUE(sdk->ReadAllSLogData(1));
    const auto all = FetchAll(*sdk);
    ASSERT_EQ(all.size(), kRecords);
    for (std::size_t i = 0; i < kRecords; ++i) {
        if (all[i] != Fetched::Of(AsStored(sim::GeneratedRecord(i), protocol::RecordLayout::k40))) {
            // Stops at the first mismatch so a shifted log reports one failure, not thousands.
            ADD_FAILURE() << "record " << i << " differs";
            break;
        }
    }
}

// ---- the communication key ----

TEST(NetworkSdk, ConnectsWithTheRightKeyOnly)
{
    const struct {
        uint32_t terminalKey;
        int32_t clientKey;
        bool connects;
    } cases[] = {{0, 0, true}, {0, 777, true}, {12345, 12345, true}, {12345, 12346, false}, {12345, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.terminalKey) + " / " + std::to_string(c.clientKey));
        // Each key case is run over TCP and, with TCP refused, over UDP.
        for (bool udp : {false, true}) {
            auto options = SimWith(5);
            options.commKey = c.terminalKey;
            options.refuseTcp = udp;
            TerminalSim sim(options);
            auto sdk = CreateNetworkSdk(GenerousTimeouts());
            sdk->SetCommPassword(c.clientKey);
            ASSERT_EQ(sdk->Connect_Net("127.0.0.1", sim.Port()), c.connects);
            // After a refused connect the read fails too and nothing can be fetched.
            EXPECT_EQ(sdk->ReadGeneralLogData(1), c.connects);
            EXPECT_EQ(FetchAll(*sdk).size(), c.connects ? 5u : 0u);
        }
    }
}

// ---- the export's calls ----

TEST(NetworkSdk, SerialNumberAndStatusCome)
{
    auto options = SimWith(42);
    options.serialNumber = "ABC=123";
    TerminalSim sim(options);
    auto sdk = CreateNetworkSdk(GenerousTimeouts());
    // A failing call must overwrite its output, so the stale text has to become empty.
    std::string serial = "stale";
    EXPECT_FALSE(sdk->GetSerialNumber(1, serial)) << "not connected";
    EXPECT_EQ(serial, "");

    ASSERT_TRUE(sdk->Connect_Net("127.0.0.1", sim.Port()));
    EXPECT_TRUE(sdk->GetSerialNumber(1, serial));
    EXPECT_EQ(serial, "ABC=123") << "the value is the text after the first '='";
    int32_t value = -1;
    EXPECT_TRUE(sdk->GetDeviceStatus(1, 6, value));
    EXPECT_EQ(value, 42);
    // Status 9 reads the record capacity; an unknown status number such as 99 fails and sets the
    // value to 0.
    EXPECT_TRUE(sdk->GetDeviceStatus(1, 9, value));
    EXPECT_EQ(value, 100000) << "record capacity";
    EXPECT_FALSE(sdk->GetDeviceStatus(1, 99, value));
    EXPECT_EQ(value, 0);
}

TEST(NetworkSdk, FetchWithoutReadLoadsTheLogFirst)
{
    TerminalSim sim(SimWith(12, protocol::RecordLayout::k16));
    auto sdk = CreateNetworkSdk(GenerousTimeouts());
    ASSERT_TRUE(sdk->Connect_Net("127.0.0.1", sim.Port()));
    // FetchAll without a prior ReadGeneralLogData still delivers the whole log, because the layer
    // loads it on the first fetch.
    EXPECT_EQ(FetchAll(*sdk), Expected(Generated(12), protocol::RecordLayout::k16));
    // Once the end is reached, a further fetch does not reload the log; it stays empty.
    EXPECT_TRUE(FetchAll(*sdk).empty()) << "the end stays the end";
}

TEST(NetworkSdk, EachFetchCallGivesItsOutputs)
{
    // An empty terminal, so only the two punches below are in its log.
    auto options = SimWith(0);
    TerminalSim sim(options);
    protocol::AttendanceRecord text{7, "A-12", 15, 4, protocol::EncodeRecordTime({2024, 5, 7, 8, 5, 59}), 0};
    protocol::AttendanceRecord numeric{8, "654321", 1, 1, protocol::EncodeRecordTime({2023, 12, 31, 23, 59, 1}), 0};
    ASSERT_TRUE(sim.Punch(text));
    ASSERT_TRUE(sim.Punch(numeric));

    auto sdk = CreateNetworkSdk(GenerousTimeouts());
    ASSERT_TRUE(sdk->Connect_Net("127.0.0.1", sim.Port()));
    int32_t tm = 0, en = 0, em = 0, verify = 0, inOut = 0, y = 0, mo = 0, d = 0, h = 0, mi = 0;
    // GetGeneralLogData hands out only an integer enrolment number and no seconds; the first
    // record's text id "A-12" is not a number, so the user serial 7 is given instead.
    ASSERT_TRUE(sdk->GetGeneralLogData(3, tm, en, em, verify, inOut, y, mo, d, h, mi));
    EXPECT_EQ(en, 7) << "a text id falls back to the user serial";
    EXPECT_EQ(std::vector({verify, inOut, y, mo, d, h, mi}), std::vector({15, 4, 2024, 5, 7, 8, 5}));
    ASSERT_TRUE(sdk->GetGeneralLogData(3, tm, en, em, verify, inOut, y, mo, d, h, mi));
    EXPECT_EQ(en, 654321);
    // Two records, so the third call reaches the end and fails.
    EXPECT_FALSE(sdk->GetGeneralLogData(3, tm, en, em, verify, inOut, y, mo, d, h, mi));

    // ReadAllSLogData loads the log again, so the SSR calls start from the first record.
    ASSERT_TRUE(sdk->ReadAllSLogData(3));
    // Outputs are preset to non-empty or non-zero values so that the checks below prove the call
    // overwrites them.
    std::string enroll, temperature = "36.6";
    int32_t s = 0, work = 0, mask = -1;
    // The SSR call gives the text id as it is, and the seconds that the plain call leaves out.
    ASSERT_TRUE(
        sdk->SSR_GetGeneralLogDataWithMask(3, enroll, verify, inOut, y, mo, d, h, mi, s, work, mask, temperature));
    EXPECT_EQ(enroll, "A-12");
    EXPECT_EQ(s, 59);
    EXPECT_EQ(mask, 0);
    EXPECT_EQ(temperature, "");
    ASSERT_TRUE(
        sdk->SSR_GetGeneralLogDataWithMask(3, enroll, verify, inOut, y, mo, d, h, mi, s, work, mask, temperature));
    EXPECT_EQ(enroll, "654321");
    EXPECT_FALSE(
        sdk->SSR_GetGeneralLogDataWithMask(3, enroll, verify, inOut, y, mo, d, h, mi, s, work, mask, temperature));
}

// ---- disabling, clearing ----

int IndexOf(const std::vector<sim::LoggedRequest>& log, uint16_t code, int from = 0)
{
    // Scans from index `from` on; returns the first request with that code, or -1 when there is
    // none.
    for (int i = from; i < static_cast<int>(log.size()); ++i)
        if (log[i].code == code)
            return i;
    return -1;
}

TEST(NetworkSdk, NoPunchFallsBetweenReadAndClear)
{
    TerminalSim sim(SimWith(30));
    auto sdk = CreateNetworkSdk(GenerousTimeouts());
    ASSERT_TRUE(sdk->Connect_Net("127.0.0.1", sim.Port()));
    ASSERT_TRUE(sdk->ReadGeneralLogData(1));
    // Reading the log disables the terminal so that no punch lands between the read and the clear.
    EXPECT_TRUE(sim.Disabled());

    // Someone punches after the read: the terminal holds it back rather than recording it
    // where the clear would delete it unread.
    const auto late = sim::GeneratedRecord(999);
    // Punch returns false because the disabled terminal holds the punch back instead of recording
    // it.
    EXPECT_FALSE(sim.Punch(late));
    EXPECT_EQ(FetchAll(*sdk).size(), 30u);
    EXPECT_TRUE(sim.Disabled()) << "fetching does not enable the terminal";
    ASSERT_TRUE(sdk->ClearGLog(1));
    EXPECT_FALSE(sim.Disabled());
    sdk->Disconnect();

    const auto log = sim.RequestLog();
    const int disable = IndexOf(log, protocol::kDisableDevice);
    const int request = IndexOf(log, protocol::kDataRequest);
    const int clear = IndexOf(log, protocol::kClearAttLog);
    // The order must be disable, then the data request, then the clear.
    ASSERT_TRUE(disable >= 0 && request > disable && clear > request);
    const int enable = IndexOf(log, protocol::kEnableDevice);
    EXPECT_GT(enable, clear) << "enabled only after the clear";
    // A refresh request must follow the clear, searched from the clear's index on.
    EXPECT_GT(IndexOf(log, protocol::kRefreshData, clear), clear);

    // The punch was kept and is all that the next read sees.
    ASSERT_TRUE(sdk->Connect_Net("127.0.0.1", sim.Port()));
    // After reconnecting, the held-back punch is the only record left in the log.
    EXPECT_EQ(FetchAll(*sdk), Expected({late}, protocol::RecordLayout::k40));
}

TEST(NetworkSdk, DisconnectEnablesATerminalLeftDisabledByARead)
{
    TerminalSim sim(SimWith(5));
    auto sdk = CreateNetworkSdk(GenerousTimeouts());
    ASSERT_TRUE(sdk->Connect_Net("127.0.0.1", sim.Port()));
    ASSERT_TRUE(sdk->ReadGeneralLogData(1));
    ASSERT_TRUE(sim.Disabled());
    sdk->Disconnect();
    EXPECT_FALSE(sim.Disabled());
    const auto log = sim.RequestLog();
    // The layer re-enables the terminal before it sends the exit on disconnect.
    EXPECT_LT(IndexOf(log, protocol::kEnableDevice), IndexOf(log, protocol::kExit));
    EXPECT_EQ(sim.RecordCount(), 5u) << "nothing cleared";
}

TEST(NetworkSdk, ClearEmptiesTheLogAndALaterReadSeesNone)
{
    // The process id keeps parallel test runs from sharing one state file, and any file left from
    // an earlier run is removed so it cannot seed the simulator.
    const auto state =
        std::filesystem::temp_directory_path() / ("tarvik-sim-state-" + std::to_string(getpid()) + ".csv");
    std::filesystem::remove(state);
    auto options = SimWith(25, protocol::RecordLayout::k8);
    options.statePath = state.string();
    {
        TerminalSim sim(options);
        auto sdk = CreateNetworkSdk(GenerousTimeouts());
        ASSERT_TRUE(sdk->Connect_Net("127.0.0.1", sim.Port()));
        // Clearing works without a read first, so the layer must not require a loaded log before
        // ClearGLog.
        EXPECT_TRUE(sdk->ClearGLog(1)) << "clearing without a read first";
        EXPECT_EQ(sim.RecordCount(), 0u);
        ASSERT_TRUE(sdk->ReadGeneralLogData(1));
        EXPECT_TRUE(FetchAll(*sdk).empty());
    }
    // The clear persists into the next run of the simulator.
    TerminalSim again(options);
    EXPECT_EQ(again.RecordCount(), 0u);
    auto sdk = CreateNetworkSdk(GenerousTimeouts());
    ASSERT_TRUE(sdk->Connect_Net("127.0.0.1", again.Port()));
    int32_t count = -1;
    EXPECT_TRUE(sdk->GetDeviceStatus(1, 6, count));
    EXPECT_EQ(count, 0);
    // The session is ended before the state file is deleted.
    sdk.reset();
    std::filesystem::remove(state);
}

// ---- the clock ----

// What GetDeviceTime delivers, as a moment in the terminal's calendar.
std::chrono::local_seconds ReadClock(TerminalSdk& sdk)
{
    int32_t y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    EXPECT_TRUE(sdk.GetDeviceTime(1, y, mo, d, h, mi, s));
    using namespace std::chrono;
    // Combines the six fields into one local_seconds value so readings can be compared and given a
    // tolerance.
    return local_days{year{y} / mo / d} + hours{h} + minutes{mi} + seconds{s};
}

TEST(NetworkSdk, TheTerminalsClockIsReadAndSet)
{
    using namespace std::chrono;
    auto options = SimWith(3);
    // The terminal's clock runs two hours behind the host, so a reading before the set differs
    // from the value set.
    options.clockOffset = hours(-2);
    TerminalSim sim(options);
    auto sdk = CreateNetworkSdk(GenerousTimeouts());
    ASSERT_TRUE(sdk->Connect_Net("127.0.0.1", sim.Port()));

    // Set to 2024-05-07 14:30:59 and read back; a moment later the clock has moved on by as little.
    const auto before = ReadClock(*sdk);
    EXPECT_TRUE(sdk->SetDeviceTime(1, 2024, 5, 7, 14, 30, 59));
    EXPECT_TRUE(sdk->RefreshData(1));
    const auto set = local_days{2024y / 5 / 7} + 14h + 30min + 59s;
    const auto read = ReadClock(*sdk);
    EXPECT_GE(read, set);
    // Up to five seconds may pass between setting the clock and reading it back.
    EXPECT_LE(read, set + 5s);
    EXPECT_NE(before, read);
    EXPECT_GE(IndexOf(sim.RequestLog(), protocol::kSetTime), 0);

    // Outside what the terminal's time coding holds: refused before anything is sent.
    for (auto [y, mo, d, h, mi, s] : {std::array{1999, 12, 31, 23, 59, 59}, std::array{2100, 1, 1, 0, 0, 0},
                                      std::array{2024, 13, 1, 0, 0, 0}, std::array{2024, 5, 7, 24, 0, 0}}) {
        EXPECT_FALSE(sdk->SetDeviceTime(1, y, mo, d, h, mi, s)) << y << "-" << mo << "-" << d << " " << h;
    }
    // A day that the month lacks: the terminal refuses it, and its clock stays.
    EXPECT_FALSE(sdk->SetDeviceTime(1, 2024, 2, 31, 8, 0, 0));
    // The clock still shows the time set above, allowing ten seconds for everything since.
    EXPECT_LE(ReadClock(*sdk), set + 10s);
}

TEST(NetworkSdk, WithoutAConnectionTheClockCallsFail)
{
    auto sdk = CreateNetworkSdk(GenerousTimeouts());
    int32_t y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // With no connection, each clock call fails at once.
    EXPECT_FALSE(sdk->GetDeviceTime(1, y, mo, d, h, mi, s));
    EXPECT_FALSE(sdk->SetDeviceTime(1, 2024, 5, 7, 14, 30, 59));
    EXPECT_FALSE(sdk->RefreshData(1));
}

// ---- connections ----

TEST(NetworkSdk, ANewConnectClosesTheOldOne)
{
    TerminalSim first(SimWith(3));
    TerminalSim second(SimWith(9));
    auto sdk = CreateNetworkSdk(GenerousTimeouts());
    ASSERT_TRUE(sdk->Connect_Net("127.0.0.1", first.Port()));
    ASSERT_TRUE(sdk->ReadGeneralLogData(1));
    ASSERT_TRUE(first.Disabled());
    // Connecting again while the first session is open must end that session first.
    ASSERT_TRUE(sdk->Connect_Net("127.0.0.1", second.Port()));
    // Ending the old session re-enables the first terminal, which the read had disabled, and sends
    // it the exit code.
    EXPECT_FALSE(first.Disabled()) << "the old session was ended properly";
    EXPECT_GE(IndexOf(first.RequestLog(), protocol::kExit), 0);
    EXPECT_EQ(FetchAll(*sdk).size(), 9u) << "the log of the new terminal, read anew";
}

TEST(NetworkSdk, SerialAndUsbConnectionsFailCleanly)
{
    auto sdk = CreateNetworkSdk(GenerousTimeouts());
    // Only network connections are supported, so serial and USB connects fail and leave the layer
    // unconnected.
    EXPECT_FALSE(sdk->Connect_Com(1, 1, 115200));
    EXPECT_FALSE(sdk->Connect_USB(1));
    EXPECT_FALSE(sdk->ReadGeneralLogData(1));
    EXPECT_TRUE(FetchAll(*sdk).empty());
    EXPECT_FALSE(sdk->ClearGLog(1));
    // Disconnect without any connection must be harmless.
    sdk->Disconnect();
}

TEST(NetworkSdk, BadAddressesAndPortsFail)
{
    SdkTimeouts quick;
    // A short connect deadline keeps the failing attempts quick.
    quick.connect = std::chrono::milliseconds(300);
    auto sdk = CreateNetworkSdk(quick);
    // Port 0 and port 70000 are outside the usable TCP port range of 1 to 65535.
    EXPECT_FALSE(sdk->Connect_Net("127.0.0.1", 0));
    EXPECT_FALSE(sdk->Connect_Net("127.0.0.1", 70000));
    EXPECT_FALSE(sdk->Connect_Net("not an address", 4370));
}

// ---- sizes from the wire ----

// A terminal that counts `counted` records and sends one more, in whole (a DATA answer) or by
// announcing the size; it notes the longest packet the layer was ready to receive for the
// dataset, and refuses packets longer than the layer allows, as a real transport does.
class OneRecordTooMany final : public protocol::Transport {
public:
    OneRecordTooMany(int32_t counted, bool whole, std::shared_ptr<uint32_t> datasetLimit)
        : counted_(counted), whole_(whole), datasetLimit_(std::move(datasetLimit))
    {
    }

    // Any chunk size would do here; the test never gets as far as chunks.
    uint32_t MaxChunk() const override { return protocol::kMaxTcpChunk; }

    // Keeps the request's code and reply number so the next Receive can answer that request and
    // echo the number.
    bool Send(std::span<const uint8_t> packet, protocol::Deadline) override
    {
        const auto sent = protocol::ParsePacket(packet);
        lastCode_ = sent->header.code;
        lastReply_ = sent->header.replyNumber;
        return true;
    }

    bool Receive(std::vector<uint8_t>& packet, uint32_t maxLength, protocol::Deadline) override
    {
        using namespace protocol;
        std::vector<uint8_t> data;
        uint16_t code = kAckOk;
        // Room for one record of the largest layout more than counted, plus the 4-byte byte count:
        // 4 + L × 6 when five are counted.
        const auto size = static_cast<uint32_t>(4 + protocol::kLargestRecordSize * (counted_ + 1));
        // The free-sizes answer carries the counted records in its attendance-record field; one
        // byte is enough for the count of 5 used here.
        if (lastCode_ == kGetFreeSizes) {
            data.assign(free_sizes::kFaceSize, 0);
            data[free_sizes::kAttendanceRecords] = static_cast<uint8_t>(counted_);
        } else if (lastCode_ == kDataRequest) {
            *datasetLimit_ = maxLength;
            if (whole_) {
                // The whole dataset in one DATA packet, starting with its byte count.
                code = kData;
                data.assign(size, 0);
                WriteU32(data.data(), size - 4);
            } else {
                // Only announces the size, which would make the layer ask for the data in chunks.
                data = {0, static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8), 0, 0};
            }
        } else if (lastCode_ == kDataReady) {
            ADD_FAILURE() << "a chunk of a dataset larger than the count allows was asked for";
            return false;
        }
        packet = BuildPacket(code, 1, lastReply_, data);
        // Longer than the layer allows, the packet is refused, as a real transport would refuse
        // it.
        return packet.size() <= maxLength;
    }

private:
    int32_t counted_;
    bool whole_;
    std::shared_ptr<uint32_t> datasetLimit_;
    uint16_t lastCode_ = 0;
    uint16_t lastReply_ = 0;
};

TEST(NetworkSdk, DatasetLargerThanTheCountAllowsIsRefusedBeforeItArrives)
{
    for (const bool whole : {true, false}) {
        auto limit = std::make_shared<uint32_t>(0);
        // The factory replaces the network transport, so Connect_Net to port 4370 never opens a
        // socket.
        auto sdk = CreateNetworkSdk(GenerousTimeouts(), [&](const std::string&, uint16_t, protocol::Clock::duration) {
            return std::make_unique<OneRecordTooMany>(5, whole, limit);
        });
        ASSERT_TRUE(sdk->Connect_Net("127.0.0.1", 4370));
        // In both modes the read fails, and nothing can be fetched afterwards.
        EXPECT_FALSE(sdk->ReadGeneralLogData(1)) << whole;
        EXPECT_TRUE(FetchAll(*sdk).empty());
        if (whole) {
            // No more than the header and five records of the largest layout after the byte count.
            EXPECT_EQ(*limit, protocol::kHeaderSize + 4 + 5 * protocol::kLargestRecordSize);
        }
    }
}

// ---- host names ----

TEST(NetworkSdk, HostNameLookupEndsWithTheConnectDeadline)
{
    TerminalSim sim(SimWith(5));
    // A lookup that answers at once gives the terminal's address.
    protocol::SetHostLookup([](const std::string& host) -> std::optional<asio::ip::address> {
        if (host != "gate-1.example")
            return std::nullopt;
        return asio::ip::make_address("127.0.0.1");
    });
    auto sdk = CreateNetworkSdk(GenerousTimeouts());
    EXPECT_TRUE(sdk->Connect_Net("gate-1.example", sim.Port()));
    EXPECT_FALSE(sdk->Connect_Net("gate-2.example", sim.Port()));

    // A lookup that hangs until released: the connect gives up at its deadline all the same.
    auto release = std::make_shared<std::promise<void>>();
    // This lookup blocks until the promise is fulfilled, so only the connect deadline can end the
    // attempt.
    protocol::SetHostLookup([hang = release->get_future().share()](const std::string&) {
        hang.wait();
        return std::optional(asio::ip::make_address("127.0.0.1"));
    });
    SdkTimeouts quick = GenerousTimeouts();
    quick.connect = std::chrono::milliseconds(200);
    auto quickSdk = CreateNetworkSdk(quick);
    // With a 200 ms connect deadline the connect must fail although the lookup never answers in
    // time.
    EXPECT_FALSE(quickSdk->Connect_Net("gate-1.example", sim.Port()));
    // Releasing lets the hung lookup finish, and the empty function brings back the system's
    // lookup for the last check.
    release->set_value();
    protocol::SetHostLookup({});

    // The system's own lookup of a name it knows.
    EXPECT_TRUE(sdk->Connect_Net("localhost", sim.Port()));
}

} // namespace
} // namespace tarvik::test
