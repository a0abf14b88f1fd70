// The devices window with the real connection test against the terminal simulator on loopback:
// the answers of the test button (what a terminal that answered holds, why one did not answer),
// the question before saving a device that does not answer, and the window opened modally by its
// opener.
#include "DevicesWindowSupport.h"
#include "ModalDriver.h"
#include "SimTestSupport.h"
#include "device/DeviceConnection.h"
#include "device/SharedSdk.h"

namespace tarvik::test {
namespace {

using sim::TerminalSim;

// The question asked before saving a device that did not answer; Press returns it whether the
// answer is no or yes.
const QString kSaveAnyway = QStringLiteral("الجهاز غير متصل. متأكد من الحفظ");

class DevicesWindowSimTest : public DevicesWindowFixture {
protected:
    void SetUp() override
    {
        // Set before the window opens, so the window's connection test goes over the network SDK,
        // with the short timeouts, to the simulators on loopback.
        SetSharedSdkFactory([] { return CreateNetworkSdk(TestTimeouts()); });
        {
            // A simulator started and destroyed inside this block leaves a port with no listener,
            // used for the refused-connection cases.
            TerminalSim gone(SimWith(0));
            closedPort = gone.Port();
        }
        Open(TestConnection);
    }
    void TearDown() override
    {
        // The base teardown runs first, so the factory is still set while it does; the factory is
        // cleared afterwards.
        DevicesWindowFixture::TearDown();
        SetSharedSdkFactory({});
    }

    // A new device of this kind and connection, its number proposed, named `name`.
    void NewDevice(const char* name, int type, int connection, uint16_t port)
    {
        Click("btnAdd");
        Type("edtDeviceName", QString::fromLatin1(name));
        Choose("cbDeviceType", type);
        Choose("cbConnectType", connection);
        // All three address fields are filled whatever the connection, so one helper serves the
        // network, serial and USB cases alike.
        Type("edtIpAddress", QStringLiteral("127.0.0.1"));
        Type("edtIpPort", QString::number(port));
        Type("edtComPort", QStringLiteral("COM1"));
    }

    // Short enough that a silent terminal is given up soon, long enough for a loaded machine.
    static SdkTimeouts TestTimeouts()
    {
        SdkTimeouts timeouts = GenerousTimeouts();
        // Only the connect limit is cut, to 1.5 s; the silent-port case waits that long before the
        // failure is reported.
        timeouts.connect = std::chrono::milliseconds(1500);
        return timeouts;
    }

    // The first line of the answer to a test that connected.
    static QString Connected(const QStringList& texts)
    {
        // An empty string comes back unless there is exactly one text, so an extra message or
        // question fails the comparison.
        return texts.size() == 1 ? texts[0].section(QChar('\n'), 0, 0) : QString();
    }

    TerminalSim terminal{SimWith(0)};
    uint16_t closedPort = 0;
};

TEST_F(DevicesWindowSimTest, ATerminalThatAnswersTellsItsSerialNumberRecordsAndClock)
{
    // SimWith(120) is what makes the third line report 120 records.
    auto options = SimWith(120);
    options.serialNumber = "SIM-0042";
    options.commKey = 5150;
    options.clockOffset = std::chrono::seconds{-(3 * 60 + 20)};
    TerminalSim keyed(options);
    NewDevice("Gate", edtFingerPrint, edcEtherNet, keyed.Port());
    Type("edtCommPassword", QStringLiteral("5150"));
    const QStringList texts = Press("btnConnectTest");
    ASSERT_EQ(texts.size(), 1);
    // One fact a line, each unwrapped.
    const QStringList lines = QString(texts[0]).replace(QChar(0x00A0), QChar(' ')).split(QChar('\n'));
    ASSERT_EQ(lines.size(), 4) << texts[0].toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("تم الإتصال بنجاح"));
    EXPECT_EQ(lines[1], QStringLiteral("الرقم التسلسلي : SIM-0042"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("الحركات في الجهاز : 120 من "))) << lines[2].toStdString();
    // Behind by 3:20, give or take the second that the test's own steps take.
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("ساعة الجهاز متأخرة عن هذا الحاسب 3 دقيقة و ")))
        << lines[3].toStdString();
}

TEST_F(DevicesWindowSimTest, AFailedTestSaysWhy)
{
    auto keyedOptions = SimWith(0);
    keyedOptions.commKey = 5150;
    TerminalSim keyed(keyedOptions);
    auto silentOptions = SimWith(0);
    silentOptions.fault = sim::Fault::kSilent;
    TerminalSim silent(silentOptions);
    const struct {
        const char* what;
        int connection;
        uint16_t port;
        const char* key;
        TConnectFailure why;
    } cases[] = {
        {"wrong key", edcEtherNet, keyed.Port(), "5151", TConnectFailure::WrongKey},
        {"no key", edcEtherNet, keyed.Port(), "", TConnectFailure::WrongKey},
        {"refused port", edcEtherNet, closedPort, "", TConnectFailure::Refused},
        {"silent port", edcEtherNet, silent.Port(), "", TConnectFailure::NoAnswer},
        {"serial cable", edcSerial, 0, "", TConnectFailure::NotReachable},
    };
    for (const auto& c : cases) {
        NewDevice("Gate", edtFingerPrint, c.connection, c.port);
        Type("edtCommPassword", QString::fromLatin1(c.key));
        EXPECT_EQ(Press("btnConnectTest"), QStringList{NotConnectedText(c.why)}) << c.what;
        // The new device is cancelled so the next case starts again from btnAdd.
        Click("btnCancel");
    }
}

TEST_F(DevicesWindowSimTest, ATerminalThatAnswersIsSavedWithoutAQuestion)
{
    NewDevice("Gate", edtFingerPrint, edcEtherNet, terminal.Port());
    EXPECT_EQ(Connected(Press("btnConnectTest")), QStringLiteral("تم الإتصال بنجاح"));
    // No question appears because the test connected, and the device is saved on the first press.
    EXPECT_EQ(Press("btnSave"), QStringList());
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(devices.Count(), 1);
    EXPECT_EQ(devices[0].DeviceConnSettings.IpPort, terminal.Port());
    // A non-empty request log shows the simulator really was asked.
    EXPECT_FALSE(terminal.RequestLog().empty());

    // The other kind with a connection of its own answers too.
    Click("btnEdit");
    // The device type is changed during the edit, and the test still reaches the same simulator.
    Choose("cbDeviceType", edtZKVer3);
    EXPECT_EQ(Connected(Press("btnConnectTest")), QStringLiteral("تم الإتصال بنجاح"));
}

TEST_F(DevicesWindowSimTest, AHandPunchTerminalNeverConnects)
{
    NewDevice("Palm", edtHandPunch, edcEtherNet, terminal.Port());
    EXPECT_EQ(Press("btnConnectTest"), QStringList{NotConnectedText(TConnectFailure::NotReachable)});
    // With a hand-punch device the test fails without sending anything, so the simulator logs no
    // request.
    EXPECT_TRUE(terminal.RequestLog().empty()) << "no call reaches the terminal";
    // Refusing the question saves nothing and keeps the window adding; a second press answered yes
    // saves the device.
    EXPECT_EQ(Press("btnSave", false), QStringList{kSaveAnyway});
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(window->EditMode(), emAdd);
    EXPECT_EQ(Press("btnSave", true), QStringList{kSaveAnyway});
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(devices.Count(), 1);
    EXPECT_EQ(devices[0].DeviceType, edtHandPunch);
}

TEST_F(DevicesWindowSimTest, AnUnreachableTerminalIsSavedAfterOk)
{
    NewDevice("Far", edtFingerPrint, edcEtherNet, closedPort);
    EXPECT_EQ(Press("btnConnectTest"), QStringList{NotConnectedText(TConnectFailure::Refused)});
    EXPECT_EQ(Press("btnSave", false), QStringList{kSaveAnyway});
    EXPECT_EQ(devices.Count(), 0);
    EXPECT_EQ(Press("btnSave", true), QStringList{kSaveAnyway});
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(devices.Count(), 1);
    EXPECT_EQ(devices[0].DeviceName, "Far");
    // After saving, the window selects the new device, the only one in the list.
    EXPECT_EQ(window->DeviceIndex(), 0);
}

TEST_F(DevicesWindowSimTest, SerialAndUsbTerminalsAreNotReachableHere)
{
    for (const int connection : {edcSerial, edcUSB}) {
        NewDevice("Wired", edtFingerPrint, connection, terminal.Port());
        EXPECT_EQ(Press("btnConnectTest"), QStringList{NotConnectedText(TConnectFailure::NotReachable)}) << connection;
        Click("btnCancel");
    }
}

TEST(DevicesWindowOpener, ShowsTheWindowModallyUntilItCloses)
{
    TEnrollDevicesList devices;
    Store(devices, {.id = 1, .name = "Gate"});
    bool shown = false;
    // The callback runs once the window shows modally; reject closes it, so OpenDevicesWindow
    // returns and the list stays as stored.
    WhenModalShows<TFrmDevices>([&](TFrmDevices* window) {
        shown = true;
        EXPECT_TRUE(window->isModal());
        EXPECT_EQ(window->DeviceIndex(), 0);
        window->reject();
    });
    OpenDevicesWindow(devices);
    EXPECT_TRUE(shown);
    EXPECT_EQ(devices.Count(), 1);
}

} // namespace
} // namespace tarvik::test
