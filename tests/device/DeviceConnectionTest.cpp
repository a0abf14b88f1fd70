// Connecting device objects to the simulated terminal over loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <utility>

#include "DeviceTestSupport.h"
#include "ProgramFolderFixture.h"
#include "TempFiles.h"
#include "device/DeviceConnection.h"
#include "device/PushConnection.h"
#include "push/PushFiles.h"

namespace tarvik::test {
namespace {

using sim::TerminalSim;

// Each test gets the SharedSdkTest setup: a recording network SDK with generous deadlines, and the
// shared factory cleared when the test ends.
class DeviceConnection : public SharedSdkTest {};

struct ConnectCase {
    TEnrollDevType type;
    std::vector<LoggedLine> lines; // for "Gate A" at 127.0.0.1
};

// The two fingerprint kinds share wording with spaces around the colons, edtZKVer3 uses
// underscored wording, and all three end with the same disconnect line.
TEST_F(DeviceConnection, EachKindConnectsWithItsOwnWording)
{
    const ConnectCase cases[] = {
        {edtFingerPrint,
         {{" Connecting device : Gate A By network : 127.0.0.1", eltNormal},
          {" Connection successfully with : Gate A", eltOk},
          {"Disconnect_from : Gate A", eltNormal}}},
        {edtFingerPrintColored,
         {{" Connecting device : Gate A By network : 127.0.0.1", eltNormal},
          {" Connection successfully with : Gate A", eltOk},
          {"Disconnect_from : Gate A", eltNormal}}},
        {edtZKVer3,
         {{"Connecting_device: Gate A By_network): 127.0.0.1", eltNormal},
          {"Connection_successfully_with: Gate A", eltOk},
          {"Disconnect_from : Gate A", eltNormal}}},
    };
    // One simulator serves every case on the same port, so the call record grows to three connect,
    // serial and disconnect triples, which are checked after the loop.
    TerminalSim sim(SimWith(3));
    for (const ConnectCase& c : cases) {
        auto device = NetworkDevice(c.type, sim.Port());
        TLogStrings log;
        device->LogStrings = &log;
        int refreshed = 0;
        // The callback must be handed the device itself; the count below expects one refresh for
        // each of the three logged lines.
        device->FOnRefreshLog = [&](TEnrollDevice& sender) {
            EXPECT_EQ(&sender, device.get());
            ++refreshed;
        };

        EXPECT_EQ(CheckConnection(*device), ecrOk);
        EXPECT_EQ(LinesOf(log, 7), c.lines);
        EXPECT_EQ(refreshed, 3);
        EXPECT_TRUE(device->FConnected); // the disconnect leaves it
        EXPECT_EQ(device->LastConnectStatus, ecrOk);
        EXPECT_EQ(device->DeviceSerial, "TRVKSIM0000001");
        // FFingerPrintDevID takes the IP port, which is also the argument seen in the
        // GetSerialNumber call below.
        EXPECT_EQ(device->FFingerPrintDevID, sim.Port());
    }
    const std::string port = std::to_string(sim.Port());
    // No SetCommPassword call appears because the password is empty, and each device's calls come
    // in the order connect, serial, disconnect.
    EXPECT_EQ(*calls_, (std::vector<std::string>{
                           "Connect_Net(127.0.0.1," + port + ")", "GetSerialNumber(" + port + ")", "Disconnect()",
                           "Connect_Net(127.0.0.1," + port + ")", "GetSerialNumber(" + port + ")", "Disconnect()",
                           "Connect_Net(127.0.0.1," + port + ")", "GetSerialNumber(" + port + ")", "Disconnect()"}));
}

// Nothing answers on serial or USB here, so each attempt ends in ecrTimeout after at most one
// connect call built from the settings.
TEST_F(DeviceConnection, SerialAndUsbAreTriedWithTheirPortNumbersAndFailHere)
{
    struct Case {
        TEnrollDevType type;
        TEnrollDevConnectType connection;
        std::string comPort;
        std::vector<std::string> calls;
        std::vector<LoggedLine> lines;
    };
    // A ComPort that reads as a decimal number is passed on ("4" gives 4), while text such as
    // "COM3" or "USB" is sent as 1; the log line keeps the text as it was typed.
    const Case cases[] = {
        {edtFingerPrint,
         edcSerial,
         "COM3",
         {"Connect_Com(1,1,9600)"},
         {{"Connecting device : Gate A  By serial cable : COM3", eltNormal},
          {" Error connection with device : Gate A", eltError}}},
        {edtZKVer3,
         edcSerial,
         "4",
         {"Connect_Com(4,1,9600)"},
         {{"Connecting_device: Gate A By_serial_cable: 4", eltNormal},
          {"Error_connection_with_device: Gate A", eltError}}},
        {edtFingerPrintColored,
         edcUSB,
         "2",
         {"Connect_USB(2)"},
         {{" Connecting_device : Gate A By USB port : 2", eltNormal},
          {" Error connection with device : Gate A", eltError}}},
        {edtZKVer3,
         edcUSB,
         "USB",
         {"Connect_USB(1)"},
         {{"Connecting_device: Gate A USB_port: USB", eltNormal}, {"Error_connection_with_device: Gate A", eltError}}},
        // A connection type outside the known three: only the failure line, no connect call.
        {edtFingerPrint,
         static_cast<TEnrollDevConnectType>(7),
         "1",
         {},
         {{" Error connection with device : Gate A", eltError}}},
    };
    for (const Case& c : cases) {
        // calls_ belongs to the whole test, so it is emptied for each case.
        calls_->clear();
        // Port 4370 is given although these cases use serial or USB, so the last check can show
        // FFingerPrintDevID still takes it.
        auto device = NetworkDevice(c.type, 4370);
        device->DeviceConnSettings.ConnectionType = c.connection;
        device->DeviceConnSettings.ComPort = c.comPort;
        device->DeviceConnSettings.BaudRate = 9600;
        // A stale serial and a connected flag are preset so the test can see a failed attempt
        // clear both.
        device->DeviceSerial = "old";
        device->FConnected = true;
        TLogStrings log;
        device->LogStrings = &log;

        // The per-type routine is called directly rather than through CheckConnection: edtZKVer3
        // goes to ConnectZKVer3 and the other kinds to ConnectStandard.
        EXPECT_EQ(c.type == edtZKVer3 ? ConnectZKVer3(*device) : ConnectStandard(*device), ecrTimeout);
        EXPECT_EQ(LinesOf(log, 7), c.lines) << c.comPort;
        EXPECT_EQ(*calls_, c.calls) << c.comPort;
        EXPECT_TRUE(device->DeviceSerial.empty());
        EXPECT_FALSE(device->FConnected);
        EXPECT_EQ(device->FFingerPrintDevID, 4370); // the IP port, whatever the connection type
    }
}

// edtHandPunch and the out-of-range type value 9 have no connect routine: CheckConnection returns
// ecrUnknown, overwrites the earlier ecrTimeout status, logs nothing and makes no SDK call.
TEST_F(DeviceConnection, KindsWithoutConnectRoutineNeverTouchTheSdk)
{
    SetSharedSdkFactory({}); // releases any shared object made before
    // The recording factory is set again so any SDK use would be noted; SharedSdk() still being
    // null at the end shows no object was made.
    UseTimeouts(GenerousTimeouts());
    for (auto type : {edtHandPunch, static_cast<TEnrollDevType>(9)}) {
        auto device = NetworkDevice(type, 4370);
        device->LastConnectStatus = ecrTimeout;
        TLogStrings log;
        device->LogStrings = &log;
        EXPECT_EQ(CheckConnection(*device), ecrUnknown);
        EXPECT_EQ(device->LastConnectStatus, ecrUnknown);
        EXPECT_FALSE(device->FConnected);
        EXPECT_EQ(log.Count(), 0u);
    }
    EXPECT_TRUE(calls_->empty());
    EXPECT_EQ(SharedSdk(), nullptr);
}

// The simulator requires key 1234. The password text is read as a decimal and sent with
// SetCommPassword before connecting, with 0 sent for text that is not a number, so only the exact
// text "1234" connects.
TEST_F(DeviceConnection, CommunicationKeyIsSentAsItsDecimalValue)
{
    auto options = SimWith(0);
    options.commKey = 1234;
    TerminalSim sim(options);
    UseTimeouts(ShortTimeouts());
    struct Case {
        std::string password;
        TEnrollDevConnectResult result;
        std::vector<std::string> firstCalls;
    };
    const std::string connect = "Connect_Net(127.0.0.1," + std::to_string(sim.Port()) + ")";
    const Case cases[] = {
        {"1234", ecrOk, {"SetCommPassword(1234)", connect}},
        {"99", ecrTimeout, {"SetCommPassword(99)", connect}},
        {"key", ecrTimeout, {"SetCommPassword(0)", connect}},
        {" 1234", ecrTimeout, {"SetCommPassword(0)", connect}}, // untrimmed: not a number
    };
    for (const Case& c : cases) {
        calls_->clear();
        auto device = NetworkDevice(edtFingerPrint, sim.Port(), c.password);
        TLogStrings log;
        device->LogStrings = &log;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(CheckConnection(*device), c.result) << c.password;
        // Under the short deadlines a wrong key must fail within five seconds rather than hang.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        // Guards the slice below, which reads the first two calls.
        ASSERT_GE(calls_->size(), 2u);
        EXPECT_EQ(std::vector<std::string>(calls_->begin(), calls_->begin() + 2), c.firstCalls);
        // Only failures check the final log line; the lines of a success are covered by the first
        // test.
        if (c.result != ecrOk) {
            EXPECT_EQ(LinesOf(log, 7).back(), (LoggedLine{" Error connection with device : Gate A", eltError}));
        }
    }
}

// A password of only spaces sends no SetCommPassword at all, so the first call is the connect;
// this differs from " 1234" above, which sends 0.
TEST_F(DeviceConnection, BlankPasswordSetsNoKey)
{
    TerminalSim sim(SimWith(0));
    auto device = NetworkDevice(edtZKVer3, sim.Port(), "  ");
    EXPECT_EQ(CheckConnection(*device), ecrOk);
    EXPECT_EQ(calls_->front(), "Connect_Net(127.0.0.1," + std::to_string(sim.Port()) + ")");
}

TEST_F(DeviceConnection, SilentTerminalGivesTheFailureLineWithinTheDeadline)
{
    auto options = SimWith(5);
    // The simulator is set to stay silent, so the connection attempt has to end through the short
    // deadlines.
    options.fault = sim::Fault::kSilent;
    TerminalSim sim(options);
    UseTimeouts(ShortTimeouts());
    auto device = NetworkDevice(edtZKVer3, sim.Port());
    // Preset to show that a failed attempt clears the connected flag.
    device->FConnected = true;
    TLogStrings log;
    device->LogStrings = &log;
    const auto start = std::chrono::steady_clock::now();
    // edtZKVer3 logs its connecting line and then its error line, and the status is ecrTimeout.
    EXPECT_EQ(CheckConnection(*device), ecrTimeout);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(LinesOf(log, 7), (std::vector<LoggedLine>{{"Connecting_device: Gate A By_network): 127.0.0.1", eltNormal},
                                                        {"Error_connection_with_device: Gate A", eltError}}));
    EXPECT_FALSE(device->FConnected);
    EXPECT_EQ(device->LastConnectStatus, ecrTimeout);
}

TEST_F(DeviceConnection, TestConnectionGivesTheSerialOnlyWhenTheTerminalAnswers)
{
    auto options = SimWith(0);
    options.serialNumber = "SN-4242";
    uint16_t closedPort = 0;
    {
        TerminalSim gone(SimWith(0));
        closedPort = gone.Port();
    }
    TerminalSim sim(options);
    UseTimeouts(ShortTimeouts());

    // TestConnection takes the type, connection type, COM port, baud rate, address, IP port, key,
    // device number and serial; the ones unused here are blank or zero.
    const TConnectionTest answered =
        TestConnection(edtFingerPrint, edcEtherNet, "", 0, "127.0.0.1", sim.Port(), "", 0, "");
    EXPECT_TRUE(answered.connected);
    EXPECT_EQ(answered.failure, TConnectFailure::None);
    EXPECT_EQ(answered.serial, "SN-4242");

    // The closed port reads as Refused, and no serial is reported.
    const TConnectionTest closed = TestConnection(edtZKVer3, edcEtherNet, "", 0, "127.0.0.1", closedPort, "", 0, "");
    EXPECT_FALSE(closed.connected);
    EXPECT_EQ(closed.failure, TConnectFailure::Refused);
    EXPECT_EQ(closed.serial, "");
    // edtHandPunch is NotReachable even with a listening simulator, matching its lack of a connect
    // routine in the test above.
    const TConnectionTest handPunch =
        TestConnection(edtHandPunch, edcEtherNet, "", 0, "127.0.0.1", sim.Port(), "", 0, "");
    EXPECT_FALSE(handPunch.connected);
    EXPECT_EQ(handPunch.failure, TConnectFailure::NotReachable);
    EXPECT_EQ(handPunch.serial, "");
}

TEST_F(DeviceConnection, TestConnectionSaysWhyATerminalDidNotAnswerAndWhatOneThatAnsweredHolds)
{
    auto options = SimWith(30);
    options.commKey = 1234;
    // The simulator's clock runs 95 seconds behind, so the reported drift should be about -95
    // seconds; the 2-second tolerance allows for time passing during the call.
    options.clockOffset = std::chrono::seconds{-95};
    TerminalSim keyed(options);
    auto silentOptions = SimWith(0);
    silentOptions.fault = sim::Fault::kSilent;
    TerminalSim silent(silentOptions);
    UseTimeouts(ShortTimeouts());

    const TConnectionTest right =
        TestConnection(edtFingerPrint, edcEtherNet, "", 0, "127.0.0.1", keyed.Port(), "1234", 0, "");
    ASSERT_TRUE(right.connected);
    // The record count equals the 30 the simulator was built with, and the capacity must be at
    // least that.
    EXPECT_EQ(right.records, 30);
    ASSERT_TRUE(right.capacity.has_value());
    EXPECT_GE(*right.capacity, 30);
    ASSERT_TRUE(right.drift.has_value());
    EXPECT_NEAR(double(right.drift->count()), -95.0, 2.0);

    struct Case {
        const char* what;
        TEnrollDevConnectType connection;
        std::string address;
        uint16_t port;
        std::string key;
        TConnectFailure failure;
    };
    // A wrong key and an absent key both read as WrongKey, a silent terminal as NoAnswer, a host
    // under the reserved .invalid domain as NameNotFound, and serial and USB as NotReachable.
    const Case cases[] = {
        {"wrong key", edcEtherNet, "127.0.0.1", keyed.Port(), "4321", TConnectFailure::WrongKey},
        {"no key", edcEtherNet, "127.0.0.1", keyed.Port(), "", TConnectFailure::WrongKey},
        {"silent terminal", edcEtherNet, "127.0.0.1", silent.Port(), "", TConnectFailure::NoAnswer},
        {"name not found", edcEtherNet, "no-such-terminal.invalid", 4370, "", TConnectFailure::NameNotFound},
        {"serial cable", edcSerial, "", 0, "", TConnectFailure::NotReachable},
        {"USB", edcUSB, "", 0, "", TConnectFailure::NotReachable},
    };
    for (const Case& c : cases) {
        const TConnectionTest test =
            TestConnection(edtFingerPrint, c.connection, "1", 9600, c.address, c.port, c.key, 0, "");
        EXPECT_FALSE(test.connected) << c.what;
        EXPECT_EQ(test.failure, c.failure) << c.what;
        // A failed test carries no record count.
        EXPECT_FALSE(test.records.has_value()) << c.what;
    }
}

TEST_F(DeviceConnection, SdkObjectThatCannotBeMadeIsAnErrorForTheCaller)
{
    // A factory that yields a null SDK object must make both CheckConnection and TestConnection
    // throw std::runtime_error.
    SetSharedSdkFactory([] { return std::unique_ptr<TerminalSdk>(); });
    auto device = NetworkDevice(edtFingerPrint, 4370);
    device->DeviceSerial = "old";
    TLogStrings log;
    device->LogStrings = &log;
    EXPECT_THROW(CheckConnection(*device), std::runtime_error);
    // The stale serial has already been cleared before the throw, yet no log line was written.
    EXPECT_TRUE(device->DeviceSerial.empty());
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_THROW(TestConnection(edtZKVer3, edcEtherNet, "", 0, "127.0.0.1", 4370, "", 0, ""), std::runtime_error);
}

TEST_F(DeviceConnection, LinesWithoutAListAreDropped)
{
    TerminalSim sim(SimWith(0));
    auto device = NetworkDevice(edtFingerPrint, sim.Port());
    int refreshed = 0;
    // With no LogStrings list set, the device still connects but no line is stored, so
    // FOnRefreshLog is never called.
    device->FOnRefreshLog = [&](TEnrollDevice&) { ++refreshed; };
    EXPECT_EQ(CheckConnection(*device), ecrOk);
    EXPECT_EQ(refreshed, 0);
}

// Push devices make no SDK calls. The connection is judged from the write time of the receiver's
// seen file for the device number, where 170 seconds old counts as recent and 190 does not, and
// from a non-empty serial.
TEST_F(DeviceConnection, PushDeviceIsConnectedWhileTheReceiverHeardItsTerminalLately)
{
    const test::ProgramFolderFixture programFolder;
    const auto folder = push::PushFolderPath();
    std::filesystem::create_directories(folder);
    struct Case {
        const char* what;
        std::optional<std::chrono::seconds> heardAgo; // none: never heard
        std::string serial;
        TEnrollDevConnectResult result;
    };
    const Case cases[] = {
        {"never heard", std::nullopt, "CQZ7", ecrTimeout},
        {"heard just now", std::chrono::seconds{0}, "CQZ7", ecrOk},
        {"heard 2:50 ago", std::chrono::seconds{170}, "CQZ7", ecrOk},
        {"heard 3:10 ago", std::chrono::seconds{190}, "CQZ7", ecrTimeout},
        {"no serial number", std::chrono::seconds{0}, "", ecrTimeout},
    };
    for (const Case& c : cases) {
        // Device 7 matches the number NetworkDevice gives. The file is removed first so each case
        // starts out never heard.
        const auto seen = push::SeenFile(folder, 7);
        std::filesystem::remove(seen);
        if (c.heardAgo) {
            test::WriteFile(seen, "");
            // Backdates the file's write time by heardAgo, converting from the system clock to the
            // file clock.
            std::filesystem::last_write_time(
                seen, std::chrono::file_clock::from_sys(std::chrono::system_clock::now() - *c.heardAgo));
        }
        auto device = NetworkDevice(edtFingerPrint, 4370);
        device->DeviceConnSettings.ConnectionType = edcPush;
        // DeviceSerialNo is the configured serial; DeviceSerial is set to it only when the check
        // succeeds.
        device->DeviceSerialNo = c.serial;
        TLogStrings log;
        device->LogStrings = &log;
        EXPECT_EQ(CheckConnection(*device), c.result) << c.what;
        EXPECT_EQ(device->LastConnectStatus, c.result) << c.what;
        EXPECT_EQ(device->FConnected, c.result == ecrOk) << c.what;
        EXPECT_EQ(device->DeviceSerial, c.result == ecrOk ? c.serial : "") << c.what;
        const std::vector<LoggedLine> connected{
            {" Connecting device : Gate A By push receiver : " + c.serial, eltNormal},
            {" Connection successfully with : Gate A", eltOk},
            {"Disconnect_from : Gate A", eltNormal}};
        const std::vector<LoggedLine> failed{{" Connecting device : Gate A By push receiver : " + c.serial, eltNormal},
                                             {" Error connection with device : Gate A", eltError}};
        EXPECT_EQ(LinesOf(log, 7), c.result == ecrOk ? connected : failed) << c.what;

        // The devices window's test asks the same record, by the device's number and serial number.
        const TConnectionTest test = TestConnection(edtFingerPrint, edcPush, "", 0, "", 0, "", 7, c.serial);
        EXPECT_EQ(test.connected, c.result == ecrOk) << c.what;
        EXPECT_EQ(test.failure, c.result == ecrOk ? TConnectFailure::None : TConnectFailure::NoAnswer) << c.what;
        EXPECT_EQ(test.serial, c.result == ecrOk ? c.serial : "") << c.what;
        // Device 8 has no seen file, so the same serial does not connect under another device
        // number.
        EXPECT_FALSE(TestConnection(edtFingerPrint, edcPush, "", 0, "", 0, "", 8, c.serial).connected)
            << c.what << ": another device's record";
    }
    EXPECT_TRUE(calls_->empty()); // no terminal is called
}

// Only numeric IPv4 or IPv6 addresses are accepted, and they come back normalised: IPv6 is
// lowercased and compressed, and an IPv4-mapped IPv6 address becomes plain IPv4. Spaces, a missing
// or out-of-range octet, a host name or an appended port all yield nullopt.
TEST(PushTerminalAddress, NumericAddressesInTheFormTheReceiverSeesCallersIn)
{
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"10.0.0.7", "10.0.0.7"},
        {"192.168.1.201", "192.168.1.201"},
        {"fe80::1", "fe80::1"},
        {"FE80:0:0:0:0:0:0:1", "fe80::1"},
        {"::ffff:10.0.0.7", "10.0.0.7"},
        {"::1", "::1"},
        {"", std::nullopt},
        {" 10.0.0.7", std::nullopt},
        {"10.0.0.7 ", std::nullopt},
        {"10.0.0", std::nullopt},
        {"10.0.0.256", std::nullopt},
        {"terminal.local", std::nullopt},
        {"10.0.0.7:8081", std::nullopt},
    };
    // The quotes in the failure message make leading and trailing spaces visible.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(PushTerminalAddress(text), expected) << '"' << text << '"';
}

} // namespace
} // namespace tarvik::test
