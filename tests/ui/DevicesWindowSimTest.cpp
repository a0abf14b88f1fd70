// The devices window with the real connection test against the terminal simulator on loopback:
// the answers of the test button, the question before saving a device that does not answer,
// and the window opened modally by its opener.
#include "DevicesWindowSupport.h"
#include "ModalDriver.h"
#include "SimTestSupport.h"
#include "device/DeviceConnection.h"
#include "device/SharedSdk.h"

namespace tarvik::test {
namespace {

using sim::TerminalSim;

const QString kConnected = QStringLiteral("تم الإتصال بنجاح");
const QString kNotConnected = QStringLiteral("فشل الإتصال");
const QString kSaveAnyway = QStringLiteral("الجهاز غير متصل. متأكد من الحفظ");

class DevicesWindowSimTest : public DevicesWindowFixture {
protected:
    void SetUp() override
    {
        SetSharedSdkFactory([] { return CreateNetworkSdk(GenerousTimeouts()); });
        {
            TerminalSim gone(SimWith(0));
            closedPort = gone.Port();
        }
        Open(TestConnection);
    }
    void TearDown() override
    {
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
        Type("edtIpAddress", QStringLiteral("127.0.0.1"));
        Type("edtIpPort", QString::number(port));
        Type("edtComPort", QStringLiteral("COM1"));
    }

    TerminalSim terminal{SimWith(0)};
    uint16_t closedPort = 0;
};

TEST_F(DevicesWindowSimTest, ATerminalThatAnswersIsSavedWithoutAQuestion)
{
    NewDevice("Gate", edtFingerPrint, edcEtherNet, terminal.Port());
    EXPECT_EQ(Press("btnConnectTest"), QStringList{kConnected});
    EXPECT_EQ(Press("btnSave"), QStringList());
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(devices.Count(), 1);
    EXPECT_EQ(devices[0].DeviceConnSettings.IpPort, terminal.Port());
    EXPECT_FALSE(terminal.RequestLog().empty());

    // The other kind with a connection of its own answers too.
    Click("btnEdit");
    Choose("cbDeviceType", edtZKVer3);
    EXPECT_EQ(Press("btnConnectTest"), QStringList{kConnected});
}

TEST_F(DevicesWindowSimTest, AHandPunchTerminalNeverConnects)
{
    NewDevice("Palm", edtHandPunch, edcEtherNet, terminal.Port());
    EXPECT_EQ(Press("btnConnectTest"), QStringList{kNotConnected});
    EXPECT_TRUE(terminal.RequestLog().empty()) << "no call reaches the terminal";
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
    EXPECT_EQ(Press("btnConnectTest"), QStringList{kNotConnected});
    EXPECT_EQ(Press("btnSave", false), QStringList{kSaveAnyway});
    EXPECT_EQ(devices.Count(), 0);
    EXPECT_EQ(Press("btnSave", true), QStringList{kSaveAnyway});
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(devices.Count(), 1);
    EXPECT_EQ(devices[0].DeviceName, "Far");
    EXPECT_EQ(window->DeviceIndex(), 0);
}

TEST_F(DevicesWindowSimTest, SerialAndUsbTerminalsAreNotReachableHere)
{
    for (const int connection : {edcSerial, edcUSB}) {
        NewDevice("Wired", edtFingerPrint, connection, terminal.Port());
        EXPECT_EQ(Press("btnConnectTest"), QStringList{kNotConnected}) << connection;
        Click("btnCancel");
    }
}

TEST(DevicesWindowOpener, ShowsTheWindowModallyUntilItCloses)
{
    TEnrollDevicesList devices;
    Store(devices, {.id = 1, .name = "Gate"});
    bool shown = false;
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
