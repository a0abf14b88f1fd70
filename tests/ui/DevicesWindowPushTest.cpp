// The devices window for terminals that send their own records: the push panel, what a save stores
// (the type and the serial number kept through opening, changing and saving), and the connection
// test answered from the receiver's record of the terminal's last request. The checks before such
// a device is saved are among the others in DevicesWindowTest.cpp.
#include <chrono>

#include "DevicesWindowSupport.h"
#include "EnvTestSupport.h"
#include "PushHeardSupport.h"
#include "device/DeviceConnection.h"

namespace tarvik::test {
namespace {

// A push terminal tells nothing of itself but the serial number it is known by.
const QString kConnected = QStringLiteral("تم الإتصال بنجاح\nالرقم\u00A0التسلسلي\u00A0:\u00A0CQZ7");
const QString kNotConnected = NotConnectedText(TConnectFailure::NoAnswer);
const QString kSaveAnyway = QStringLiteral("الجهاز غير متصل. متأكد من الحفظ");

class DevicesWindowPushTest : public DevicesWindowFixture {
protected:
    // 1 "Gate" network 10.0.0.1:4370; 2 "Push A" push CQZ7, taken only from 10.0.0.7; 3 "Push B"
    // push CQZ9, from any address; 4 "Net" network with a stray serial number CQZ8.
    void StorePushDevices()
    {
        Store(devices, {.id = 1, .name = "Gate", .ipAddress = "10.0.0.1"});
        Store(devices, {.id = 2, .name = "Push A", .connection = edcPush, .ipAddress = "10.0.0.7", .serialNo = "CQZ7"});
        Store(devices, {.id = 3, .name = "Push B", .connection = edcPush, .serialNo = "CQZ9"});
        Store(devices, {.id = 4, .name = "Net", .ipAddress = "10.0.0.4", .serialNo = "CQZ8"});
    }

    bool Showing(const char* panel) const { return Control<QWidget>(panel)->isVisible(); }
};

TEST_F(DevicesWindowPushTest, APushDeviceOpenedAndSavedUnchangedKeepsItsTypeAndSerialNumber)
{
    StorePushDevices();
    Open();
    const std::string before = devices.GetJSonText();

    ClickEntry(1);
    EXPECT_EQ(Control<TSTComboBox>("cbConnectType")->currentIndex(), edcPush);
    EXPECT_TRUE(Showing("pnlPushSettings"));
    EXPECT_FALSE(Showing("pnlLanPortSettings"));
    EXPECT_FALSE(Showing("pnlComPortSettings"));
    EXPECT_EQ(Shown("edtDeviceSerialNo"), QStringLiteral("CQZ7"));
    EXPECT_EQ(Shown("edtPushAddress"), QStringLiteral("10.0.0.7"));

    Click("btnEdit");
    EXPECT_EQ(Press("btnSave"), QStringList());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(window->EditMode(), emView);
    EXPECT_EQ(devices[1].DeviceConnSettings.ConnectionType, edcPush);
    EXPECT_EQ(devices[1].DeviceSerialNo, "CQZ7");
    EXPECT_EQ(devices.GetJSonText(), before) << "the device list file would change";

    // The same for the push device that takes its terminal from any address.
    ClickEntry(2);
    EXPECT_EQ(Shown("edtPushAddress"), QString());
    Click("btnEdit");
    EXPECT_EQ(Press("btnSave"), QStringList());
    EXPECT_EQ(devices.GetJSonText(), before);
}

TEST_F(DevicesWindowPushTest, APushDeviceIsStoredWithItsSerialNumberAndTheAddressAsTheReceiverComparesIt)
{
    StorePushDevices();
    Open();
    Click("btnAdd");
    Type("edtDeviceName", QStringLiteral("Push C"));
    Type("edtIpAddress", QStringLiteral("10.9.9.9")); // the network panel's, not taken for a push device
    Choose("cbConnectType", edcPush);
    EXPECT_TRUE(Showing("pnlPushSettings"));
    Type("edtDeviceSerialNo", QStringLiteral(" CQZ5 "));
    Type("edtPushAddress", QStringLiteral(" FE80:0:0:0:0:0:0:1 "));
    EXPECT_EQ(Press("btnSave"), QStringList());
    ASSERT_EQ(devices.Count(), 5);
    const TEnrollDevice& added = devices[4];
    EXPECT_EQ(added.DeviceConnSettings.ConnectionType, edcPush);
    EXPECT_EQ(added.DeviceSerialNo, "CQZ5");
    EXPECT_EQ(added.DeviceConnSettings.IpAddress, "fe80::1");
    // A serial number no stored push device has yet: the receiver cannot have heard its terminal.
    ASSERT_EQ(Tried().size(), 1u);
    EXPECT_EQ(Tried()[0].ConnectionType, edcPush);
    EXPECT_EQ(Tried()[0].DeviceId, 0);
    EXPECT_EQ(Tried()[0].DeviceSerialNo, "");

    // Changed into a network device, it carries no serial number any more.
    Click("btnEdit");
    Choose("cbConnectType", edcEtherNet);
    EXPECT_FALSE(Showing("pnlPushSettings"));
    Type("edtIpAddress", QStringLiteral("10.0.0.50"));
    EXPECT_EQ(Press("btnSave"), QStringList());
    EXPECT_EQ(devices[4].DeviceConnSettings.ConnectionType, edcEtherNet);
    EXPECT_EQ(devices[4].DeviceConnSettings.IpAddress, "10.0.0.50");
    EXPECT_EQ(devices[4].DeviceSerialNo, "");
    EXPECT_EQ(devices[4].getJSonText().find("DeviceSerialNo"), std::string::npos);
    EXPECT_EQ(changes, 2);
}

// ---- The connection test with the real device layer, over a program folder of the test's own.

class DevicesWindowPushHeardTest : public DevicesWindowPushTest {
protected:
    ProgramFolderFixture folder;
};

TEST_F(DevicesWindowPushHeardTest, TheTestAnswersFromTheReceiversRecordOfTheTerminalsLastRequest)
{
    StorePushDevices();
    RecordHeard(2, std::chrono::seconds{5});
    RecordHeard(3, std::chrono::minutes{4});
    RecordHeard(5, std::chrono::seconds{5}); // a push device deleted lately; its number is free again
    Open(TestConnection);

    ClickEntry(1);
    EXPECT_EQ(Press("btnConnectTest"), QStringList{kConnected});
    ClickEntry(2);
    EXPECT_EQ(Press("btnConnectTest"), QStringList{kNotConnected}) << "silent for more than 3 minutes";

    // A serial number typed in is heard only once a stored push device has it.
    ClickEntry(1);
    Click("btnEdit");
    Type("edtDeviceSerialNo", QStringLiteral("CQZ6"));
    EXPECT_EQ(Press("btnConnectTest"), QStringList{kNotConnected});
    Type("edtDeviceSerialNo", QStringLiteral(" CQZ7"));
    EXPECT_EQ(Press("btnConnectTest"), QStringList{kConnected});
    Click("btnCancel");

    Click("btnAdd");
    EXPECT_EQ(Shown("edtDeviceId"), QStringLiteral("5"));
    Type("edtDeviceName", QStringLiteral("Push D"));
    Choose("cbConnectType", edcPush);
    Type("edtDeviceSerialNo", QStringLiteral("CQZ4"));
    EXPECT_EQ(Press("btnSave", false), QStringList{kSaveAnyway});
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(Press("btnSave", true), QStringList{kSaveAnyway});
    ASSERT_EQ(devices.Count(), 5);
    EXPECT_EQ(devices[4].DeviceSerialNo, "CQZ4");
}

} // namespace
} // namespace tarvik::test
