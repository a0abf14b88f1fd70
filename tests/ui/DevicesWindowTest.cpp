// The devices window on a device list in memory, with a connection tester that answers as told:
// what it shows, its modes, the checks before a save with their messages, adding, changing and
// deleting, and that only those change the list, each with one change notification.
#include <QRegularExpression>
#include <future>
#include <stdexcept>
#include <tuple>

#include "DevicesWindowSupport.h"
#include "ui/STPanel.h"

namespace tarvik::test {
namespace {

// Reads every entry of the combo inside the wrapper in order, so comparing whole lists catches a
// missing, extra or reordered entry as well as a wrong caption.
QStringList Entries(const TSTComboBox* list)
{
    QStringList entries;
    for (int i = 0; i < list->combo()->count(); ++i)
        entries << list->combo()->itemText(i);
    return entries;
}

// Adds two helpers to the shared fixture: the field values a new or emptied device shows, and a
// three-device list whose numbers are not in list order.
class DevicesWindowTest : public DevicesWindowFixture {
protected:
    // The fields of a new device; the number field is not one of them.
    void ExpectNewDeviceValues()
    {
        // The id field is left out because it shows 0 on an empty list before Add and the proposed
        // number after Add, so it has no single new-device value.
        for (const char* name :
             {"edtDeviceName", "edtDeviceLName", "edtDeviceLocation", "edtDeviceNote", "edtCommPassword", "edtComPort",
              "edtIpAddress", "edtDeviceSerialNo", "edtPushAddress"})
            EXPECT_EQ(Shown(name), QString()) << name;
        // A new device shows speed 19200, while Store saves every device with 9600, so this value
        // tells the cleared fields apart from a device left on screen.
        EXPECT_EQ(Shown("edtComBaudRate"), QStringLiteral("19200"));
        EXPECT_EQ(Shown("edtIpPort"), QStringLiteral("4370"));
        EXPECT_EQ(Shown("edtDiscardMinuts"), QStringLiteral("0"));
        // The connection combo is checked on its own line below, because a new device starts at
        // the network position rather than at position 0.
        for (const char* name : {"cbDeviceType", "cbMovesType", "cbMovesClearMethod"})
            EXPECT_EQ(Control<TSTComboBox>(name)->currentIndex(), 0) << name;
        // Serial and USB terminals cannot be reached on this platform.
        EXPECT_EQ(Control<TSTComboBox>("cbConnectType")->currentIndex(), edcEtherNet);
        // A new device starts active and without a kept copy of imported files, the reverse of the
        // flags Store saves, so a device left on screen would fail here.
        EXPECT_TRUE(Control<QCheckBox>("chbDeviceActive")->isChecked());
        EXPECT_FALSE(Control<QCheckBox>("chbSaveEnrollData")->isChecked());
    }

    // The devices are stored with numbers 4, 9, 2, in that order, so list order differs from
    // number order; the highest number, 9, makes Add propose 10.
    void StoreThree()
    {
        // Gate takes Store's defaults: network connection, port 4370 and the fingerprint type;
        // Store is serial on COM1 and Hall is USB on "1".
        Store(devices, {.id = 4, .name = "Gate", .ipAddress = "10.0.0.1"});
        Store(devices, {.id = 9, .name = "Store", .connection = edcSerial, .comPort = "COM1"});
        Store(devices, {.id = 2, .name = "Hall", .connection = edcUSB, .comPort = "1"});
    }
};

// Checks what the window shows before any input: its identity, geometry and direction, the entries
// of each combo, and every caption.
TEST_F(DevicesWindowTest, TheWindowItsListsAndCaptions)
{
    Open();
    EXPECT_EQ(window->objectName(), QStringLiteral("FrmDevices"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("إدارة الأجهزة"));
    EXPECT_EQ(window->size(), QSize(696, 490));
    // With equal least and greatest sizes the window cannot be resized from 696 by 490.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_EQ(window->layoutDirection(), Qt::RightToLeft);
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(Control<TSTPanel>("pnlTitle")->caption(), QStringLiteral("تعريف الأجهزة"));

    // Other tests compare currentIndex with the enum values and choose positions by them, so these
    // entries must stay in the order of the stored type values.
    EXPECT_EQ(Entries(Control<TSTComboBox>("cbDeviceType")),
              (QStringList{"جهاز بصمة شاشة عادية", "جهاز كف", "جهاز بصمة شاشة ملونة", "ZKVer3"}));
    // Position doubles as the stored connection type: serial 0, network 1, USB 2, push 3, the same
    // order that ConnectionName indexes.
    EXPECT_EQ(Entries(Control<TSTComboBox>("cbConnectType")),
              (QStringList{"منفذ تسلسلي", "شبكة محلية", "USB", "الجهاز يرسل البيانات"}));
    EXPECT_EQ(Entries(Control<TSTComboBox>("cbMovesType")),
              (QStringList{"تحديد تلقائي", "تحديد من الجهاز", "دخول دائما", "خروج دائما"}));
    EXPECT_EQ(Entries(Control<TSTComboBox>("cbMovesClearMethod")),
              (QStringList{"عدم التفريغ", "التفريغ دائما", "الإحتفاظ بالحركات في الجهاز وإستيراد الجديدة فقط"}));

    // Both the edit wrappers and the combo wrappers are looked up as TSTCaptioned, so each named
    // control must derive from it to pass.
    const std::pair<const char*, const char*> captions[] = {
        {"edtDeviceId", "رقم الجهاز"},
        {"edtDeviceName", "اسم الجهاز"},
        {"edtDeviceLName", "الاسم اللاتيني"},
        {"edtDeviceLocation", "موقع الجهاز"},
        {"edtDeviceNote", "ملاحظات"},
        {"cbDeviceType", "النوع"},
        {"cbConnectType", "طريقة الإتصال"},
        {"edtComPort", "المنفذ"},
        {"edtComBaudRate", "السرعة"},
        {"edtIpAddress", "العنوان"},
        {"edtIpPort", "المنفذ"},
        {"edtDeviceSerialNo", "الرقم التسلسلي للجهاز"},
        {"edtPushAddress", "العنوان"},
        {"edtCommPassword", "الشيفرة"},
        {"cbMovesType", "نوع الحركات"},
        {"cbMovesClearMethod", "تفريغ الحركات"},
        {"edtDiscardMinuts", "تجاهل الحركات المتكررة خلال"},
    };
    // The captions are UTF-8 literals in a narrow string table, so each one goes through
    // QString::fromUtf8 before comparing.
    for (const auto& [name, caption] : captions)
        EXPECT_EQ(Control<TSTCaptioned>(name)->caption(), QString::fromUtf8(caption)) << name;
    // Only these four fields take integer input; the key and the ports keep plain text.
    for (const char* name : {"edtDeviceId", "edtComBaudRate", "edtIpPort", "edtDiscardMinuts"})
        EXPECT_EQ(Field(name)->inputType(), TInputType::Integer) << name;
    EXPECT_EQ(Control<QCheckBox>("chbDeviceActive")->text(), QStringLiteral("تفعيل الجهاز"));
    EXPECT_EQ(Control<QCheckBox>("chbSaveEnrollData")->text(), QStringLiteral("الإحتفاظ بنسخة من الملفات المستوردة"));
    // The buttons are found by object name; Press and Click in other tests depend on these same
    // names.
    const std::pair<const char*, const char*> buttons[] = {{"btnConnectTest", "فحص الإتصال"},
                                                           {"btnAdd", "إضافة جهاز"},
                                                           {"btnEdit", "تعديل"},
                                                           {"btnDelete", "حذف"},
                                                           {"btnSave", "حفظ"},
                                                           {"btnCancel", "إلغاء"}};
    for (const auto& [name, caption] : buttons)
        EXPECT_EQ(Control<QAbstractButton>(name)->text(), QString::fromUtf8(caption)) << name;
}

// With no devices the window shows cleared fields, ignores Edit and Delete, and Add proposes
// number 1.
TEST_F(DevicesWindowTest, AnEmptyListShowsANewDeviceAndAddProposesOne)
{
    Open();
    // A device index of -1 means no device is shown.
    EXPECT_EQ(window->DeviceIndex(), -1);
    EXPECT_EQ(window->EditMode(), emView);
    EXPECT_EQ(List()->count(), 0);
    EXPECT_EQ(Shown("edtDeviceId"), QStringLiteral("0"));
    ExpectNewDeviceValues();

    // Press returns the texts of the dialogs that showed, so an empty list means Edit without a
    // device shows no message and changes no mode.
    EXPECT_EQ(Press("btnEdit"), QStringList());
    EXPECT_EQ(window->EditMode(), emView);
    EXPECT_EQ(Press("btnDelete"), QStringList()) << "no question without a device";
    EXPECT_EQ(window->EditMode(), emView);

    // With no stored numbers the proposed number is 1; entering the add mode sends no change
    // notification.
    Click("btnAdd");
    EXPECT_EQ(window->EditMode(), emAdd);
    EXPECT_EQ(Shown("edtDeviceId"), QStringLiteral("1"));
    EXPECT_EQ(changes, 0);
}

TEST_F(DevicesWindowTest, OpensOnTheFirstDeviceWithEveryFieldShown)
{
    // Added directly with AddDevice so that every field differs from Store's values: inactive,
    // kept files, discard 15, clearing method 1, speed 57600 and port 4371.
    devices.AddDevice(12, "{G}", "البوابة", "Gate", "المدخل", " ملاحظة ", edtZKVer3, emtCheckOut, 15, false, true, 1,
                      edcEtherNet, "COM4", 57600, "192.168.1.201", 4371, "1234");
    Store(devices, {.id = 3, .name = "Store"});
    // Both devices are now inactive, and both must still be listed.
    devices[1].DeviceActive = false;
    Open();

    // The window opens showing and selecting the first device in list order.
    EXPECT_EQ(window->DeviceIndex(), 0);
    EXPECT_EQ(Selected(), 0);
    ASSERT_EQ(List()->count(), 2) << "inactive devices are listed too";
    EXPECT_EQ(List()->item(0)->text(), QStringLiteral("البوابة"));
    EXPECT_EQ(List()->item(1)->text(), QStringLiteral("Store"));

    EXPECT_EQ(Shown("edtDeviceId"), QStringLiteral("12"));
    EXPECT_EQ(Shown("edtDeviceName"), QStringLiteral("البوابة"));
    EXPECT_EQ(Shown("edtDeviceLName"), QStringLiteral("Gate"));
    EXPECT_EQ(Shown("edtDeviceLocation"), QStringLiteral("المدخل"));
    // The note is shown with its blanks around, as stored.
    EXPECT_EQ(Shown("edtDeviceNote"), QStringLiteral(" ملاحظة "));
    EXPECT_EQ(Control<TSTComboBox>("cbDeviceType")->currentIndex(), edtZKVer3);
    EXPECT_FALSE(Control<QCheckBox>("chbDeviceActive")->isChecked());
    EXPECT_EQ(Control<TSTComboBox>("cbConnectType")->currentIndex(), edcEtherNet);
    // The serial port and speed show even though the device uses the network, so the fields hold
    // every stored setting whatever the connection.
    EXPECT_EQ(Shown("edtComPort"), QStringLiteral("COM4"));
    EXPECT_EQ(Shown("edtComBaudRate"), QStringLiteral("57600"));
    EXPECT_EQ(Shown("edtIpAddress"), QStringLiteral("192.168.1.201"));
    EXPECT_EQ(Shown("edtIpPort"), QStringLiteral("4371"));
    EXPECT_EQ(Shown("edtCommPassword"), QStringLiteral("1234"));
    EXPECT_EQ(Control<TSTComboBox>("cbMovesType")->currentIndex(), emtCheckOut);
    EXPECT_EQ(Control<TSTComboBox>("cbMovesClearMethod")->currentIndex(), 1);
    EXPECT_EQ(Shown("edtDiscardMinuts"), QStringLiteral("15"));
    EXPECT_TRUE(Control<QCheckBox>("chbSaveEnrollData")->isChecked());

    // Clicking an entry changes the shown device and fields, but not the list, so the change count
    // stays 0.
    ClickEntry(1);
    EXPECT_EQ(window->DeviceIndex(), 1);
    EXPECT_EQ(Shown("edtDeviceName"), QStringLiteral("Store"));
    EXPECT_EQ(Shown("edtDeviceId"), QStringLiteral("3"));
    EXPECT_EQ(changes, 0);
}

// The enabled, read-only and visible states of each mode.
TEST_F(DevicesWindowTest, EachModeSetsItsControlStates)
{
    // One device, so that Edit has something to change in the mode loop.
    Store(devices, {.id = 1, .name = "Gate"});
    Open();
    // Every text field except the number, which has its own rule per mode below.
    const char* const texts[] = {"edtDeviceName",   "edtDeviceLName",    "edtDeviceLocation", "edtDeviceNote",
                                 "edtCommPassword", "edtComPort",        "edtComBaudRate",    "edtIpAddress",
                                 "edtIpPort",       "edtDeviceSerialNo", "edtPushAddress",    "edtDiscardMinuts"};
    // Combos and check boxes are disabled in the view mode rather than made read-only.
    const char* const choices[] = {"cbDeviceType",       "cbConnectType",   "cbMovesType",
                                   "cbMovesClearMethod", "chbDeviceActive", "chbSaveEnrollData"};
    // Checks one mode's states; it is called after each step of the view, add, view, edit, view
    // sequence.
    const auto expectMode = [&](TEditModee mode) {
        // Adds the mode's value to each failure message, as the same checks run five times.
        SCOPED_TRACE(mode);
        const bool editing = mode != emView;
        EXPECT_EQ(window->EditMode(), mode);
        // The number can be typed only when adding; an existing device keeps its number in the
        // edit mode.
        EXPECT_EQ(Field("edtDeviceId")->isEnabled(), mode == emAdd);
        // Both the list panel and the list are disabled while editing, so the shown device cannot
        // be switched mid-change.
        EXPECT_EQ(Control<QWidget>("pnlDevicesList")->isEnabled(), !editing);
        EXPECT_EQ(List()->isEnabled(), !editing);
        for (const char* name : texts)
            EXPECT_EQ(Field(name)->isReadOnly(), !editing) << name;
        for (const char* name : choices)
            EXPECT_EQ(Control<QWidget>(name)->isEnabled(), editing) << name;
        // Add, Edit and Delete show only in the view mode, and Save and Cancel only while editing;
        // the two button panels swap as a pair.
        for (const char* name : {"pnlBtnsAction", "btnAdd", "btnEdit", "btnDelete"})
            EXPECT_EQ(Control<QWidget>(name)->isVisible(), !editing) << name;
        for (const char* name : {"pnlBtnsRespone", "btnSave", "btnCancel"})
            EXPECT_EQ(Control<QWidget>(name)->isVisible(), editing) << name;
        // The connection test stays enabled in every mode, so settings can be tried while they are
        // still being typed.
        EXPECT_TRUE(Control<QWidget>("btnConnectTest")->isEnabled());
    };
    expectMode(emView);
    Click("btnAdd");
    expectMode(emAdd);
    Click("btnCancel");
    expectMode(emView);
    Click("btnEdit");
    expectMode(emEdit);
    Click("btnCancel");
    expectMode(emView);
}

// Which connection panels show: serial, network, push.
using TPanels = std::tuple<bool, bool, bool>;

// The expected visibility for a connection; USB gives false for all three, as it has no settings
// panel.
TPanels PanelsOf(int connection)
{
    return {connection == edcSerial, connection == edcEtherNet, connection == edcPush};
}

// Same order as the TPanels tuple: serial, network, push.
const char* const kPanelNames[] = {"pnlComPortSettings", "pnlLanPortSettings", "pnlPushSettings"};

// The parameter is the connection type of the first device, the one the window opens on.
class ConnectionPanelTest : public DevicesWindowTest, public ::testing::WithParamInterface<int> {
protected:
    // isVisible is false when the panel or any parent is hidden, so this reads what the user can
    // actually see.
    TPanels Panels() const
    {
        return {Control<QWidget>("pnlComPortSettings")->isVisible(),
                Control<QWidget>("pnlLanPortSettings")->isVisible(), Control<QWidget>("pnlPushSettings")->isVisible()};
    }

    // The controls that Tab reaches from the device list, with the panels they stand in.
    QStringList TabChain()
    {
        // After each Tab, the focused widget and each of its parents up to the window are
        // recorded, so a panel counts as reached when any control inside it takes focus.
        QStringList reached;
        List()->setFocus();
        // Sixty Tabs is a fixed bound; removeDuplicates keeps only the first place each name was
        // reached.
        for (int i = 0; i < 60; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            for (QWidget* w = QApplication::focusWidget(); w != nullptr && w != window.get(); w = w->parentWidget())
                reached << w->objectName();
        }
        reached.removeDuplicates();
        return reached;
    }
};

// The window opens on a first device of each connection type, then shows another of each.
TEST_P(ConnectionPanelTest, PanelsFollowTheDeviceShownFromTheStartAndTabSkipsHiddenOnes)
{
    // The first device is the only one whose connection varies between instances.
    const int first = GetParam();
    // The first device has both a COM port and an address whatever its connection, so only the
    // panel choice tells the cases apart; a push device also gets a serial number.
    Store(devices, {.id = 1,
                    .name = "First",
                    .connection = first,
                    .comPort = "COM1",
                    .ipAddress = "10.0.0.1",
                    .serialNo = first == edcPush ? "CQZ1" : ""});
    // One more device of each connection at rows 1 to 4, so browsing shows every panel set.
    Store(devices, {.id = 2, .name = "Net", .connection = edcEtherNet, .ipAddress = "10.0.0.2"});
    Store(devices, {.id = 3, .name = "Serial", .connection = edcSerial, .comPort = "COM2"});
    Store(devices, {.id = 4, .name = "Usb", .connection = edcUSB, .comPort = "1"});
    Store(devices, {.id = 5, .name = "Push", .connection = edcPush, .serialNo = "CQZ5"});
    Open();
    // The panels must already match when the window opens, not only after a device is clicked.
    EXPECT_EQ(Panels(), PanelsOf(first));
    const QStringList chain = TabChain();
    // Which of the three panels the Tab chain entered at least once.
    const TPanels reached = {chain.contains(QString::fromLatin1(kPanelNames[0])),
                             chain.contains(QString::fromLatin1(kPanelNames[1])),
                             chain.contains(QString::fromLatin1(kPanelNames[2]))};
    // Tab must skip hidden panels and reach the shown one; on a failure the whole chain is
    // printed.
    EXPECT_EQ(reached, PanelsOf(first)) << chain.join(' ').toStdString();
    // The key field is reached for every connection, USB included, where no panel shows.
    EXPECT_TRUE(chain.contains(QStringLiteral("edtCommPassword"))) << chain.join(' ').toStdString();

    // Walks rows 1 to 4 and back to row 0; the expected panels come from the stored device at that
    // row, since list order is storage order.
    for (const int row : {1, 2, 3, 4, 0}) {
        ClickEntry(row);
        EXPECT_EQ(Panels(), PanelsOf(devices[row].DeviceConnSettings.ConnectionType)) << row;
    }

    // In the edit mode the panels follow the combo at once, before any save; the loop ends on the
    // first device's own connection.
    Click("btnEdit");
    for (const int connection : {int(edcEtherNet), int(edcSerial), int(edcPush), int(edcUSB), first}) {
        Choose("cbConnectType", connection);
        EXPECT_EQ(Panels(), PanelsOf(connection)) << connection;
    }
    Click("btnCancel");

    // A new device starts on the local network, its panel showing.
    Click("btnAdd");
    // Add starts on the network whatever connection the shown device uses.
    EXPECT_EQ(Control<TSTComboBox>("cbConnectType")->currentIndex(), edcEtherNet);
    EXPECT_EQ(Panels(), PanelsOf(edcEtherNet));
    Click("btnCancel");
    // Cancel brings back the first device and with it its panels.
    EXPECT_EQ(Panels(), PanelsOf(first));
    EXPECT_EQ(changes, 0);
}

// Indexes by the parameter's value, so each name must sit at its connection's number: serial 0,
// network 1, USB 2, push 3.
std::string ConnectionName(const ::testing::TestParamInfo<int>& info)
{
    static const char* const names[] = {"Serial", "Network", "Usb", "Push"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(FirstDevice, ConnectionPanelTest, ::testing::Values(edcSerial, edcEtherNet, edcUSB, edcPush),
                         ConnectionName);

// Without devices the fields are a new device's, on the local network, and Add keeps them so.
TEST_F(DevicesWindowTest, AddOnAnEmptyListShowsTheNetworkPanel)
{
    // With no device the cleared fields show the network panel, and Add keeps that.
    Open();
    auto* serial = Control<QWidget>("pnlComPortSettings");
    auto* network = Control<QWidget>("pnlLanPortSettings");
    EXPECT_FALSE(serial->isVisible());
    EXPECT_TRUE(network->isVisible());
    Click("btnAdd");
    EXPECT_FALSE(serial->isVisible());
    EXPECT_TRUE(network->isVisible());
    // A serial choice made while adding must not survive Cancel; the panels go back to the cleared
    // fields'.
    Choose("cbConnectType", edcSerial);
    Click("btnCancel");
    EXPECT_FALSE(serial->isVisible()) << "cancel shows the cleared fields again";
    EXPECT_TRUE(network->isVisible());
}

// Add with every field set, then checks the stored values, the list entry, the selection and that
// the three older devices are unchanged.
TEST_F(DevicesWindowTest, AddStoresTheFieldsAndSelectsTheNewDeviceLast)
{
    StoreThree();
    Open();
    // Text of the list before Add, compared after removing the added device, to show that Add
    // touched no other entry.
    const std::string before = devices.GetJSonText();
    Click("btnAdd");
    // The numbers are 4, 9 and 2; the highest is 9, so 10 is proposed.
    EXPECT_EQ(Shown("edtDeviceId"), QStringLiteral("10")) << "the highest number plus one";
    // On an added device the blanks around the name, Latin name and location are dropped, while
    // the note, the address and the key are stored with their blanks.
    Type("edtDeviceName", QStringLiteral("  البوابة الشرقية "));
    Type("edtDeviceLName", QStringLiteral(" East Gate "));
    Type("edtDeviceLocation", QStringLiteral(" المبنى ب "));
    Type("edtDeviceNote", QStringLiteral(" قرب الباب "));
    Choose("cbDeviceType", edtFingerPrintColored);
    Control<QCheckBox>("chbDeviceActive")->setChecked(false);
    // Chosen even though it is the default, so the stored connection comes from the choice and not
    // from a leftover.
    Choose("cbConnectType", edcEtherNet);
    Type("edtIpAddress", QStringLiteral(" 192.168.1.50"));
    Type("edtIpPort", QStringLiteral("4380"));
    Type("edtCommPassword", QStringLiteral(" 99"));
    Choose("cbMovesType", emtFromDevice);
    Choose("cbMovesClearMethod", 1);
    Type("edtDiscardMinuts", QStringLiteral("7"));
    Control<QCheckBox>("chbSaveEnrollData")->setChecked(true);

    // answer is true, so the connection test on save succeeds and no question shows; Press waits
    // for that test before returning.
    EXPECT_EQ(Press("btnSave"), QStringList()) << "the terminal answered: no question";
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(window->EditMode(), emView);
    // The new device is appended last, at index 3, and becomes both the shown and the selected
    // entry.
    ASSERT_EQ(devices.Count(), 4);
    EXPECT_EQ(window->DeviceIndex(), 3);
    EXPECT_EQ(Selected(), 3);
    EXPECT_EQ(List()->count(), 4);
    EXPECT_EQ(List()->item(3)->text(), QStringLiteral("البوابة الشرقية"));

    const TEnrollDevice& added = devices[3];
    EXPECT_EQ(added.DeviceId, 10);
    // The generated GUID must be braced uppercase hex in groups of 8, 4, 4, 4 and 12.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$"))
                    .match(QString::fromStdString(added.DeviceGuid))
                    .hasMatch())
        << added.DeviceGuid;
    EXPECT_EQ(added.DeviceName, "البوابة الشرقية");
    EXPECT_EQ(added.DeviceEName, "East Gate");
    EXPECT_EQ(added.DeviceLocation, "المبنى ب");
    EXPECT_EQ(added.DeviceNote, " قرب الباب ");
    EXPECT_EQ(added.DeviceType, edtFingerPrintColored);
    EXPECT_FALSE(added.DeviceActive);
    EXPECT_EQ(added.DeviceConnSettings.ConnectionType, edcEtherNet);
    // Fields of the serial panel, never shown, are still stored with the new-device values: an
    // empty port and speed 19200.
    EXPECT_EQ(added.DeviceConnSettings.ComPort, "");
    EXPECT_EQ(added.DeviceConnSettings.BaudRate, 19200);
    EXPECT_EQ(added.DeviceConnSettings.IpAddress, " 192.168.1.50");
    EXPECT_EQ(added.DeviceConnSettings.IpPort, 4380);
    EXPECT_EQ(added.DeviceConnSettings.CommPassword, " 99");
    EXPECT_EQ(added.DeviceMoveType, emtFromDevice);
    EXPECT_EQ(added.DeviceEmptySetting, 1);
    EXPECT_EQ(added.DeviceDiscardMins, 7);
    EXPECT_TRUE(added.DeviceSaveEnrollData);
    // The devices that were there are untouched.
    devices.DeleteDevice(3);
    EXPECT_EQ(devices.GetJSonText(), before);
}

// Unlike Add, Edit stores the names with their blanks, and the number and GUID of the changed
// device stay as they were.
TEST_F(DevicesWindowTest, EditStoresNamesAsTypedAndKeepsNumberAndGuid)
{
    StoreThree();
    Open();
    // Row 1 is Store, number 9, serial on COM1.
    ClickEntry(1);
    Click("btnEdit");
    EXPECT_EQ(window->EditMode(), emEdit);
    Type("edtDeviceName", QStringLiteral(" Store 2 "));
    Type("edtDeviceLName", QStringLiteral(" S2 "));
    Type("edtDeviceLocation", QStringLiteral(" yard "));
    Type("edtComPort", QStringLiteral("COM5"));
    Type("edtComBaudRate", QStringLiteral("115200"));
    Choose("cbMovesType", emtCheckOut);

    // answer is true, so the save's connection test passes with no question.
    EXPECT_EQ(Press("btnSave"), QStringList());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(window->EditMode(), emView);
    EXPECT_EQ(window->DeviceIndex(), 1);
    // The device index stays 1 while the list shows no selected entry.
    EXPECT_EQ(Selected(), -1) << "after a change no entry is selected";
    EXPECT_EQ(List()->item(1)->text(), QStringLiteral(" Store 2 "));
    EXPECT_EQ(Shown("edtDeviceName"), QStringLiteral(" Store 2 ")) << "the fields keep showing the device";

    const TEnrollDevice& changed = devices[1];
    EXPECT_EQ(changed.DeviceId, 9);
    // The GUID Store built from 9 % 10 remains, so the save does not generate a new one.
    EXPECT_EQ(changed.DeviceGuid, "{00000000-0000-0000-0000-000000000009}");
    EXPECT_EQ(changed.DeviceName, " Store 2 ");
    EXPECT_EQ(changed.DeviceEName, " S2 ");
    EXPECT_EQ(changed.DeviceLocation, " yard ");
    EXPECT_EQ(changed.DeviceConnSettings.ComPort, "COM5");
    EXPECT_EQ(changed.DeviceConnSettings.BaudRate, 115200);
    EXPECT_EQ(changed.DeviceMoveType, emtCheckOut);
    // Fields that were not typed in keep Store's values: discard 3 and key "77".
    EXPECT_EQ(changed.DeviceDiscardMins, 3);
    EXPECT_EQ(changed.DeviceConnSettings.CommPassword, "77");
}

// The third emptying entry keeps the terminal's log and imports new records only; a value the list
// does not know shows as the first entry, which leaves the log as that value does.
TEST_F(DevicesWindowTest, TheEmptyingChoiceShowsAndStoresNewRecordsOnly)
{
    // Row 0 holds kImportNewRecordsOnly and row 1 holds 5, a value the combo has no entry for.
    StoreThree();
    devices[0].DeviceEmptySetting = kImportNewRecordsOnly;
    devices[1].DeviceEmptySetting = 5;
    Open();
    // kImportNewRecordsOnly is shown as the third entry, position 2.
    EXPECT_EQ(Control<TSTComboBox>("cbMovesClearMethod")->currentIndex(), 2);
    ClickEntry(1);
    // The unknown value 5 shows as position 0.
    EXPECT_EQ(Control<TSTComboBox>("cbMovesClearMethod")->currentIndex(), 0);
    Click("btnEdit");
    Choose("cbMovesClearMethod", 2);
    EXPECT_EQ(Press("btnSave"), QStringList());
    // Saving position 2 stores kImportNewRecordsOnly, not the position itself; row 0 keeps its
    // value because only row 1 was edited.
    EXPECT_EQ(devices[1].DeviceEmptySetting, kImportNewRecordsOnly);
    EXPECT_EQ(devices[0].DeviceEmptySetting, kImportNewRecordsOnly);
}

TEST_F(DevicesWindowTest, CancelDiscardsWhatWasTyped)
{
    StoreThree();
    Open();
    const std::string before = devices.GetJSonText();
    // Row 2 is Hall, number 2, on USB.
    ClickEntry(2);
    Click("btnEdit");
    Type("edtDeviceName", QStringLiteral("Other"));
    // Changing the connection as well checks that Cancel restores the combo and not only the
    // texts.
    Choose("cbConnectType", edcSerial);
    Click("btnCancel");
    EXPECT_EQ(window->EditMode(), emView);
    EXPECT_EQ(window->DeviceIndex(), 2);
    EXPECT_EQ(Shown("edtDeviceName"), QStringLiteral("Hall"));
    EXPECT_EQ(Control<TSTComboBox>("cbConnectType")->currentIndex(), edcUSB);

    // Cancelling an add shows the device that was on screen before, with its own number 2 rather
    // than the proposed 10.
    Click("btnAdd");
    Type("edtDeviceName", QStringLiteral("New"));
    Click("btnCancel");
    EXPECT_EQ(window->DeviceIndex(), 2);
    EXPECT_EQ(Shown("edtDeviceName"), QStringLiteral("Hall"));
    EXPECT_EQ(Shown("edtDeviceId"), QStringLiteral("2"));
    EXPECT_EQ(changes, 0);
    // Neither Cancel sent a notification or changed the stored text.
    EXPECT_EQ(devices.GetJSonText(), before);
}

TEST_F(DevicesWindowTest, AnUnansweredTestAsksBeforeSaving)
{
    StoreThree();
    // The recording tester reads answer each time it is called, so setting it before Open makes
    // every test in this case fail to connect.
    answer = false;
    Open();
    const std::string before = devices.GetJSonText();
    Click("btnAdd");
    Type("edtDeviceName", QStringLiteral(" Far "));
    Choose("cbConnectType", edcSerial);
    Type("edtComPort", QStringLiteral("COM7"));

    // Cancel on the question leaves the list, the notifications, the mode and the typed name
    // untouched.
    EXPECT_EQ(Press("btnSave", false), QStringList{QStringLiteral("الجهاز غير متصل. متأكد من الحفظ")});
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(devices.GetJSonText(), before);
    EXPECT_EQ(window->EditMode(), emAdd) << "a declined warning keeps the mode";
    EXPECT_EQ(Shown("edtDeviceName"), QStringLiteral(" Far ")) << "and what was typed";

    // OK stores the device; being an add, the name is stored trimmed as "Far" and appended at
    // index 3.
    EXPECT_EQ(Press("btnSave", true), QStringList{QStringLiteral("الجهاز غير متصل. متأكد من الحفظ")});
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(devices.Count(), 4);
    EXPECT_EQ(devices[3].DeviceName, "Far");
    EXPECT_EQ(window->EditMode(), emView);
}

// Each press of the test button calls the tester once with the values on screen as they are,
// blanks kept, in view, edit and add modes alike.
TEST_F(DevicesWindowTest, TheTestTriesTheSettingsOnScreenInEveryMode)
{
    // Store saves key "77", speed 9600 and an empty COM port, which the first two expected tries
    // show.
    Store(devices, {.id = 1, .name = "Gate", .ipAddress = "10.1.1.1", .ipPort = 4370, .type = edtZKVer3});
    Open();
    EXPECT_EQ(Press("btnConnectTest"), QStringList{QStringLiteral("تم الإتصال بنجاح")});
    answer = false;
    // The tester's NoAnswer failure shows as the success-failure text plus the reason line built
    // by NotConnectedText.
    EXPECT_EQ(Press("btnConnectTest"), QStringList{NotConnectedText(TConnectFailure::NoAnswer)});

    // In the edit mode the address and key are passed with their blanks; nothing is trimmed before
    // a test.
    Click("btnEdit");
    Type("edtIpAddress", QStringLiteral(" 10.1.1.2 "));
    Type("edtCommPassword", QStringLiteral("5 "));
    EXPECT_EQ(Press("btnConnectTest"), QStringList{NotConnectedText(TConnectFailure::NoAnswer)});
    // A test does not end the edit mode.
    EXPECT_EQ(window->EditMode(), emEdit);
    Click("btnCancel");

    // A new device tried on serial takes the cleared values: speed 19200, empty address, empty
    // key, port 4370.
    Click("btnAdd");
    Choose("cbDeviceType", edtHandPunch);
    Choose("cbConnectType", edcSerial);
    Type("edtComPort", QStringLiteral("COM2 "));
    answer = true;
    EXPECT_EQ(Press("btnConnectTest"), QStringList{QStringLiteral("تم الإتصال بنجاح")});
    EXPECT_EQ(window->EditMode(), emAdd);

    // One try per press, failed or not, so the first two are equal; the device number passed is 0
    // in every try, and the serial number is empty.
    const std::vector<TTried> expected = {
        {edtZKVer3, edcEtherNet, "", 9600, "10.1.1.1", 4370, "77", 0, ""},
        {edtZKVer3, edcEtherNet, "", 9600, "10.1.1.1", 4370, "77", 0, ""},
        {edtZKVer3, edcEtherNet, "", 9600, " 10.1.1.2 ", 4370, "5 ", 0, ""},
        {edtHandPunch, edcSerial, "COM2 ", 19200, "", 4370, "", 0, ""},
    };
    // Tried copies the list under the lock the tester thread writes with.
    EXPECT_EQ(Tried(), expected);
    EXPECT_EQ(changes, 0);
}

// A field being emptied still has the focus and no number: the test takes speed 1 and port 3600.
TEST_F(DevicesWindowTest, TheTestTakesItsOwnNumbersForFieldsWithoutOne)
{
    // Baud rate is emptied on the serial panel, then the port on the network panel, each followed
    // by a test.
    Open();
    Click("btnAdd");
    for (const char* name : {"edtComBaudRate", "edtIpPort"}) {
        // name is a const char*, so it is compared through std::string to compare the text, not
        // the pointer.
        Choose("cbConnectType", name == std::string("edtIpPort") ? edcEtherNet : edcSerial);
        QLineEdit* edit = Field(name)->edit();
        window->activateWindow(); // the offscreen platform leaves no window active after a message
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // Focus must be in the field before the keys, so the emptied field still has focus when
        // the test starts.
        edit->setFocus();
        ASSERT_TRUE(edit->hasFocus());
        // Select all and Backspace empty the field through key input, as a user would.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        ASSERT_EQ(edit->text(), QString());
        // Answers the result message of the test, which shows whatever the outcome.
        MessageWatch watch;
        Control<QAbstractButton>("btnConnectTest")->click(); // the focus stays in the field
        FinishTest();
    }
    const std::vector<TTried> tried = Tried();
    // Exactly one try per emptied field: 1 for the empty speed, 3600 for the empty port.
    ASSERT_EQ(tried.size(), 2u);
    EXPECT_EQ(tried[0].BaudRate, 1);
    EXPECT_EQ(tried[1].IpPort, 3600);
}

TEST_F(DevicesWindowTest, AFailingTesterCountsAsNoAnswer)
{
    // A tester that throws counts as a failure with reason NoAnswer, and the button is enabled
    // again afterward.
    Open([](auto&&...) -> TConnectionTest { throw std::runtime_error("no SDK"); });
    EXPECT_EQ(Press("btnConnectTest"), QStringList{NotConnectedText(TConnectFailure::NoAnswer)});
    EXPECT_TRUE(Control<QWidget>("btnConnectTest")->isEnabled());
}

// While the terminal has not answered the window paints and runs its timers, but takes no input
// that could change the device and does not close.
TEST_F(DevicesWindowTest, TheWindowStaysLiveButLockedWhileTheTestRuns)
{
    // Two devices, so a click on row 1 would change the shown device if input were accepted.
    Store(devices, {.id = 1, .name = "Gate"});
    Store(devices, {.id = 2, .name = "Store"});
    // The tester blocks on this shared future until released, keeping the connection test running
    // while the window is examined.
    std::promise<void> release;
    const std::shared_future<void> gate = release.get_future().share();
    // If the test body leaves early, for example through a failed ASSERT, the destructor releases
    // the tester so its thread does not wait forever; done keeps set_value from being called
    // twice, which would throw.
    struct Releaser {
        std::promise<void>& promise;
        bool done = false;
        ~Releaser()
        {
            if (!done)
                promise.set_value();
        }
    } releaser{release};
    // The shared future is copied into the tester, so each call can wait on it.
    Open([gate](auto&&...) {
        gate.wait();
        return TConnectionTest{.connected = true};
    });

    // Click returns while the tester is still blocked, so the test runs away from the window's
    // thread.
    Click("btnConnectTest");
    auto* test = Control<QWidget>("btnConnectTest");
    EXPECT_FALSE(test->isEnabled());
    // It says that it works.
    EXPECT_TRUE(Control<QLabel>("lblConnectTesting")->isVisible());
    EXPECT_EQ(Control<QLabel>("lblConnectTesting")->text(), QStringLiteral("جاري فحص الإتصال…"));
    // The window shows a busy cursor for as long as the test runs.
    EXPECT_EQ(window->cursor().shape(), Qt::BusyCursor);

    // A zero timer must fire while the tester is blocked, which shows the event loop still turns.
    QTimer tick;
    QSignalSpy ticked(&tick, &QTimer::timeout);
    tick.start(0);
    EXPECT_TRUE(ticked.wait(5000)) << "the window's thread is not held by the test";

    // The click on row 1 is ignored: the shown device stays at index 0.
    ClickEntry(1);
    EXPECT_EQ(window->DeviceIndex(), 0);
    for (const char* name : {"btnAdd", "btnEdit", "btnDelete", "edtDeviceName", "cbConnectType", "lbDevices"})
        EXPECT_FALSE(Control<QWidget>(name)->isEnabled()) << name;
    // Escape and close are both refused while the test runs; the window stays visible.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    window->close();
    EXPECT_TRUE(window->isVisible());

    // Created before the release, so the success message the answer brings is answered and
    // recorded.
    MessageWatch watch;
    // Set first, so the Releaser's destructor does not set the promise a second time.
    releaser.done = true;
    release.set_value();
    // FinishTest waits on the finished signal of the test run.
    FinishTest();
    EXPECT_EQ(watch.texts, QStringList{QStringLiteral("تم الإتصال بنجاح")});
    EXPECT_TRUE(test->isEnabled());
    EXPECT_FALSE(Control<QLabel>("lblConnectTesting")->isVisible());
    EXPECT_NE(window->cursor().shape(), Qt::BusyCursor);
    EXPECT_TRUE(Control<QWidget>("btnAdd")->isEnabled());
    EXPECT_TRUE(Control<QWidget>("lbDevices")->isEnabled());
    // The number field's editor is visible but the field stays disabled: unlocking restores the
    // view mode's states rather than enabling everything.
    EXPECT_TRUE(Field("edtDeviceId")->edit()->isVisible());
    EXPECT_FALSE(Field("edtDeviceId")->isEnabled()) << "the view mode's own states come back";
    EXPECT_EQ(changes, 0);
}

// What a test that connected says of the terminal: each fact it told on a line of its own, the
// clock's drift in the two largest units that say it.
TEST(ConnectionTestText, SaysEachFactTheTerminalToldOnALineOfItsOwn)
{
    // Builds the text for a test that connected with serial SN-1; each optional fact left empty
    // adds no line.
    const auto text = [](std::optional<int32_t> records, std::optional<int32_t> capacity,
                         std::optional<std::chrono::seconds> drift) {
        TConnectionTest test;
        test.connected = true;
        test.serial = "SN-1";
        test.records = records;
        test.capacity = capacity;
        test.drift = drift;
        return ConnectionTestText(test);
    };
    // Each fact's line unwrapped: no blank in it where it could break.
    const auto line = [](const char* text) {
        // Each fact line starts with a newline and has its blanks replaced by no-break spaces.
        return QChar('\n') + QString::fromUtf8(text).replace(QChar(' '), QChar(0x00A0));
    };
    // Every case starts with the success line and the serial line.
    const QString head = QStringLiteral("تم الإتصال بنجاح") + line("الرقم التسلسلي : SN-1");
    // Capacity 0 drops the "of" part: 12 alone. A drift of 0 says the clocks match; positive is
    // ahead, negative behind. -3725 is 1 h 2 min 5 s, shown as 1 hour and 2 minutes;
    // 2×86400+3×3600+59 shows as 2 days and 3 hours, dropping the 59 seconds.
    const struct {
        QString got, expected;
    } cases[] = {
        {text(std::nullopt, std::nullopt, std::nullopt), head},
        {text(12, 100000, std::nullopt), head + line("الحركات في الجهاز : 12 من 100000")},
        {text(12, 0, std::nullopt), head + line("الحركات في الجهاز : 12")},
        {text(std::nullopt, std::nullopt, std::chrono::seconds{0}), head + line("ساعة الجهاز مطابقة لهذا الحاسب")},
        {text(std::nullopt, std::nullopt, std::chrono::seconds{59}),
         head + line("ساعة الجهاز متقدمة عن هذا الحاسب 59 ثانية")},
        {text(std::nullopt, std::nullopt, std::chrono::seconds{-120}),
         head + line("ساعة الجهاز متأخرة عن هذا الحاسب 2 دقيقة")},
        {text(std::nullopt, std::nullopt, std::chrono::seconds{-3725}),
         head + line("ساعة الجهاز متأخرة عن هذا الحاسب 1 ساعة و 2 دقيقة")},
        {text(std::nullopt, std::nullopt, std::chrono::seconds{2 * 86400 + 3 * 3600 + 59}),
         head + line("ساعة الجهاز متقدمة عن هذا الحاسب 2 يوم و 3 ساعة")},
    };
    // The whole text is compared, so the order of the lines matters too.
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected);
}

// Enter in a field saves the device being added or changed, after the checks; in the view mode
// there is nothing to save and Enter changes nothing.
TEST_F(DevicesWindowTest, EnterSavesAfterTheChecks)
{
    StoreThree();
    Open();
    // Activates the window again after any earlier message, puts focus in the field, presses
    // Return and returns the messages the save showed.
    const auto enterIn = [this](const char* name) {
        window->activateWindow(); // the offscreen platform leaves no window active after a message
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QLineEdit* edit = Field(name)->edit();
        edit->setFocus();
        MessageWatch watch;
        QTest::keyClick(edit, Qt::Key_Return);
        FinishTest();
        return watch.texts;
    };
    // Enter in the view mode shows nothing and stores nothing.
    EXPECT_TRUE(enterIn("edtDeviceName").isEmpty());
    EXPECT_EQ(window->EditMode(), emView);
    EXPECT_EQ(changes, 0);

    Click("btnAdd");
    Choose("cbConnectType", edcEtherNet);
    Type("edtIpAddress", QStringLiteral("10.9.9.9"));
    Type("edtIpPort", QStringLiteral("99999"));
    // The name is missing and the port is 99999; the name check comes first.
    EXPECT_EQ(enterIn("edtIpPort"), QStringList{QStringLiteral("الرجاء إدخال اسم الجهاز")});
    Type("edtDeviceName", QStringLiteral("Side Gate"));
    // With a name typed, the port range check is what refuses the save now.
    EXPECT_EQ(enterIn("edtDeviceName"), QStringList{QStringLiteral("الرجاء تحديد منفذ الشبكة: رقم من 1 إلى 65535")});
    EXPECT_EQ(window->EditMode(), emAdd);
    EXPECT_EQ(changes, 0);
    Type("edtIpPort", QStringLiteral("4370"));
    // With a valid port the save passes, leaves the add mode, and appends the device last.
    EXPECT_TRUE(enterIn("edtDeviceName").isEmpty());
    EXPECT_EQ(window->EditMode(), emView);
    ASSERT_EQ(changes, 1);
    EXPECT_EQ(devices[devices.Count() - 1].DeviceName, "Side Gate");
}

TEST_F(DevicesWindowTest, DeleteAsksAndShowsTheLastDevice)
{
    StoreThree();
    Open();
    // Row 0 is Gate.
    ClickEntry(0);
    // Cancel on the question keeps all three devices.
    EXPECT_EQ(Press("btnDelete", false), QStringList{QStringLiteral("متأكد من حذف الجهاز")});
    EXPECT_EQ(devices.Count(), 3);
    EXPECT_EQ(changes, 0);

    EXPECT_EQ(Press("btnDelete", true), QStringList{QStringLiteral("متأكد من حذف الجهاز")});
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(devices.Count(), 2);
    EXPECT_EQ(devices[0].DeviceName, "Store");
    // After deleting row 0 the list is Store, Hall, and the window shows and selects the last
    // device, Hall at index 1, not the one that followed the deleted device.
    EXPECT_EQ(window->DeviceIndex(), 1);
    EXPECT_EQ(Selected(), 1);
    EXPECT_EQ(Shown("edtDeviceName"), QStringLiteral("Hall"));
    EXPECT_EQ(List()->count(), 2);
}

TEST_F(DevicesWindowTest, DeletingTheOnlyDeviceLeavesNone)
{
    // A USB device, so that after the delete the network panel showing can only come from the
    // cleared fields.
    Store(devices, {.id = 5, .name = "Only", .connection = edcUSB});
    Open();
    EXPECT_EQ(Press("btnDelete"), QStringList{QStringLiteral("متأكد من حذف الجهاز")});
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(devices.Count(), 0);
    EXPECT_EQ(window->DeviceIndex(), -1);
    EXPECT_EQ(List()->count(), 0);
    ExpectNewDeviceValues();
    EXPECT_FALSE(Control<QWidget>("pnlComPortSettings")->isVisible());
    EXPECT_TRUE(Control<QWidget>("pnlLanPortSettings")->isVisible()) << "the panels follow the emptied fields";
    // With no device left, Delete asks nothing and changes nothing.
    EXPECT_EQ(Press("btnDelete"), QStringList());
    EXPECT_EQ(changes, 1);
}

TEST_F(DevicesWindowTest, TheHighestNumberFreedByADeleteIsProposedAgain)
{
    // Numbers 3, 7, 5, so the highest, 7, sits in the middle of the list.
    Store(devices, {.id = 3, .name = "A"});
    Store(devices, {.id = 7, .name = "B"});
    Store(devices, {.id = 5, .name = "C"});
    Open();
    Click("btnAdd");
    // Highest 7 plus one gives 8.
    EXPECT_EQ(Shown("edtDeviceId"), QStringLiteral("8"));
    Click("btnCancel");
    ClickEntry(1);
    // Row 1 is B, number 7; after deleting it the highest is 5, so 6 is proposed.
    EXPECT_EQ(Press("btnDelete"), QStringList{QStringLiteral("متأكد من حذف الجهاز")});
    Click("btnAdd");
    EXPECT_EQ(Shown("edtDeviceId"), QStringLiteral("6"));
    // The freed number 7 is typed over the proposal and accepted, as no device holds it now.
    Type("edtDeviceId", QStringLiteral("7"));
    Type("edtDeviceName", QStringLiteral("D"));
    // USB needs no address or port, so the cleared network settings cannot block the save.
    Choose("cbConnectType", edcUSB);
    EXPECT_EQ(Press("btnSave"), QStringList());
    // List is A, C, D, so the new device sits at index 2; the delete and the add make two
    // notifications.
    EXPECT_EQ(devices[2].DeviceId, 7) << "the number typed in is taken";
    EXPECT_EQ(changes, 2);
}

// ---- The checks before a save, in their order, each with its message.

struct CheckCase {
    // Used as the test name, so it must be a valid identifier, and as the printed parameter.
    const char* title;
    TEditModee mode; // emAdd, or emEdit of the device at index `row`
    int connection;  // position chosen, or -1 to leave it
    // Applied in order through Type, each field editable and enabled, before Save is pressed.
    std::vector<std::pair<const char*, const char*>> typed;
    const char* message; // nullptr: the save goes through
    // The edit cases pick a device by list row; 1 is Store in the six devices below.
    int row = 1;         // "Store"
};

// Found through argument-dependent lookup, so gtest prints only the case title rather than the raw
// bytes of the struct.
void PrintTo(const CheckCase& kase, std::ostream* out)
{
    *out << kase.title;
}

// Parameterized by the case; the three suites below share one test body.
class SaveCheckTest : public DevicesWindowTest, public ::testing::WithParamInterface<CheckCase> {};

// Stored: 1 "Gate" network 10.0.0.1:4370 (serial port text "COM9"), 2 "Store" serial "COM1"
// (network settings 10.0.0.9:5005), 3 "Hall" USB "1", 4 "Push A" push CQZ7 taken only from
// 10.0.0.7, 5 "Push B" push CQZ9 from any address, 6 "Net" network 10.0.0.6 with a stray serial
// number CQZ8.
TEST_P(SaveCheckTest, ChecksInOrderBeforeSaving)
{
    // The case chosen by the running instance.
    const CheckCase& kase = GetParam();
    // Gate is a network device with a stored COM port "COM9", so a serial device on COM9 can be
    // checked against it.
    Store(devices, {.id = 1, .name = "Gate", .comPort = "COM9", .ipAddress = "10.0.0.1"});
    Store(devices, {.id = 2,
                    .name = "Store",
                    .connection = edcSerial,
                    .comPort = "COM1",
                    .ipAddress = "10.0.0.9",
                    .ipPort = 5005});
    Store(devices, {.id = 3, .name = "Hall", .connection = edcUSB, .comPort = "1"});
    Store(devices, {.id = 4, .name = "Push A", .connection = edcPush, .ipAddress = "10.0.0.7", .serialNo = "CQZ7"});
    Store(devices, {.id = 5, .name = "Push B", .connection = edcPush, .serialNo = "CQZ9"});
    Store(devices, {.id = 6, .name = "Net", .ipAddress = "10.0.0.6", .serialNo = "CQZ8"});
    // Six devices; an add that passes makes seven.
    const int stored = devices.Count();
    Open();
    const std::string before = devices.GetJSonText();
    // An edit selects the row first, so the edited device is the one compared with the others.
    if (kase.mode == emEdit) {
        ClickEntry(kase.row);
        Click("btnEdit");
    } else {
        Click("btnAdd");
    }
    // -1 leaves the connection of the device on screen.
    if (kase.connection >= 0)
        Choose("cbConnectType", kase.connection);
    for (const auto& [field, text] : kase.typed)
        Type(field, QString::fromUtf8(text));

    // Press answers OK, and answer is true, so a passing case shows no question either.
    const QStringList shown = Press("btnSave");
    // A refused check shows exactly its one message, keeps the mode and stores nothing.
    if (kase.message) {
        EXPECT_EQ(shown, QStringList{QString::fromUtf8(kase.message)});
        EXPECT_EQ(window->EditMode(), kase.mode) << "a failed check keeps the mode";
        EXPECT_EQ(changes, 0);
        EXPECT_EQ(devices.GetJSonText(), before);
        // The tester is never called, so every check runs before the connection test.
        EXPECT_TRUE(Tried().empty()) << "no connection test after a failed check";
    } else {
        EXPECT_EQ(shown, QStringList());
        EXPECT_EQ(window->EditMode(), emView);
        EXPECT_EQ(changes, 1);
        // A passing save calls the tester exactly once before storing.
        EXPECT_EQ(Tried().size(), 1u);
        EXPECT_EQ(devices.Count(), kase.mode == emAdd ? stored + 1 : stored);
    }
}

// The messages the checks show, as UTF-8 literals converted before comparing.
const char* const kNumberTaken = "رقم الجهاز مكرر";
const char* const kNameTaken = "اسم الجهاز مكرر";
const char* const kPortTaken = "المنفذ مكرر";
const char* const kAddressTaken = "إعدادات الإتصال مكررة مع جهاز آخر";
const char* const kNoName = "الرجاء إدخال اسم الجهاز";
const char* const kNoSpeed = "الرجاء تحديد السرعة";
const char* const kNoSerialPort = "الرجاء إدخال قيمة المنفذ التسلسلي";
const char* const kNoNetworkPort = "الرجاء تحديد منفذ الشبكة: رقم من 1 إلى 65535";
const char* const kNoAddress = "الرجاء إدخال عنوان الشبكة";
const char* const kBadAddress =
    "عنوان الشبكة غير صحيح: يكتب عنوان IPv4 مثل 192.168.1.201 أو عنوان IPv6 أو اسم الجهاز في الشبكة";
const char* const kBadKey = "الشيفرة غير صحيحة: تكتب أرقاما فقط، من 0 إلى 999999";
const char* const kSerialNoTaken = "الرقم التسلسلي مكرر مع جهاز آخر";
const char* const kNoSerialNo = "الرجاء إدخال الرقم التسلسلي للجهاز";
// The push address message is shorter than kBadAddress and differs from it, so the two checks are
// told apart.
const char* const kBadPushAddress = "عنوان الشبكة غير صحيح";

// Add proposes 7, so 1 and 2 are taken. Devices are walked in list order, each checked for number
// then name: 2 with Gate reports Gate's name. Names are trimmed but case-sensitive. Serial ports
// match as typed and only against serial devices; network matches the address and port pair only
// against network devices; USB never matches. The number comes before the empty name, and the
// speed before the empty serial port; the network port comes before the empty address. An edited
// device is compared only with the others.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveCheckTest,
    ::testing::Values(
        CheckCase{"NumberTakenComesBeforeTheEmptyName", emAdd, edcUSB, {{"edtDeviceId", "2"}}, kNumberTaken},
        CheckCase{"NumberIsComparedFirstPerDevice",
                  emAdd,
                  edcUSB,
                  {{"edtDeviceId", "1"}, {"edtDeviceName", "Gate"}},
                  kNumberTaken},
        CheckCase{"DevicesAreComparedInListOrder",
                  emAdd,
                  edcUSB,
                  {{"edtDeviceId", "2"}, {"edtDeviceName", "Gate"}},
                  kNameTaken},
        CheckCase{"NameWithBlanksAroundIsTaken", emAdd, edcUSB, {{"edtDeviceName", "  Store "}}, kNameTaken},
        CheckCase{"NameInOtherCaseIsFree", emAdd, edcUSB, {{"edtDeviceName", "store"}}, nullptr},
        CheckCase{"SerialPortTaken", emAdd, edcSerial, {{"edtDeviceName", "N"}, {"edtComPort", "COM1"}}, kPortTaken},
        CheckCase{"SerialPortWithATrailingBlankIsFree",
                  emAdd,
                  edcSerial,
                  {{"edtDeviceName", "N"}, {"edtComPort", "COM1 "}},
                  nullptr},
        CheckCase{"SerialIsNotComparedWithNetwork",
                  emAdd,
                  edcSerial,
                  {{"edtDeviceName", "N"}, {"edtComPort", "COM9"}},
                  nullptr},
        CheckCase{"NetworkSettingsTaken",
                  emAdd,
                  edcEtherNet,
                  {{"edtDeviceName", "N"}, {"edtIpAddress", "10.0.0.1"}, {"edtIpPort", "4370"}},
                  kAddressTaken},
        CheckCase{"SameAddressOtherPortIsFree",
                  emAdd,
                  edcEtherNet,
                  {{"edtDeviceName", "N"}, {"edtIpAddress", "10.0.0.1"}, {"edtIpPort", "4371"}},
                  nullptr},
        CheckCase{"NetworkIsNotComparedWithSerial",
                  emAdd,
                  edcEtherNet,
                  {{"edtDeviceName", "N"}, {"edtIpAddress", "10.0.0.9"}, {"edtIpPort", "5005"}},
                  nullptr},
        CheckCase{
            "TwoUsbDevicesAreNeverDuplicates", emAdd, edcUSB, {{"edtDeviceName", "N"}, {"edtComPort", "1"}}, nullptr},
        CheckCase{"EmptyName", emAdd, edcUSB, {{"edtDeviceName", "   "}}, kNoName},
        CheckCase{"SerialSpeedZero",
                  emAdd,
                  edcSerial,
                  {{"edtDeviceName", "N"}, {"edtComPort", " "}, {"edtComBaudRate", "0"}},
                  kNoSpeed},
        CheckCase{"SerialPortEmpty", emAdd, edcSerial, {{"edtDeviceName", "N"}, {"edtComPort", " "}}, kNoSerialPort},
        CheckCase{"NetworkPortZero",
                  emAdd,
                  edcEtherNet,
                  {{"edtDeviceName", "N"}, {"edtIpAddress", " "}, {"edtIpPort", "0"}},
                  kNoNetworkPort},
        CheckCase{"NetworkPortNegative",
                  emAdd,
                  edcEtherNet,
                  {{"edtDeviceName", "N"}, {"edtIpAddress", "10.0.0.5"}, {"edtIpPort", "-4"}},
                  kNoNetworkPort},
        CheckCase{
            "NetworkAddressEmpty", emAdd, edcEtherNet, {{"edtDeviceName", "N"}, {"edtIpAddress", "  "}}, kNoAddress},
        CheckCase{"SpeedIsCheckedOnlyForSerial",
                  emAdd,
                  edcEtherNet,
                  {{"edtDeviceName", "N"}, {"edtIpAddress", "10.0.0.5"}, {"edtComBaudRate", "0"}},
                  nullptr},
        CheckCase{"AnUnchangedDevicePasses", emEdit, -1, {}, nullptr},
        CheckCase{"EditComparesWithTheOthers", emEdit, -1, {{"edtDeviceName", "Hall"}}, kNameTaken},
        CheckCase{"EditNetworkSettingsTaken",
                  emEdit,
                  edcEtherNet,
                  {{"edtIpAddress", "10.0.0.1"}, {"edtIpPort", "4370"}},
                  kAddressTaken},
        CheckCase{"EditEmptyName", emEdit, -1, {{"edtDeviceName", ""}}, kNoName}),
    [](const auto& info) { return std::string(info.param.title); });

// A network terminal's address, port and communication key, as a terminal can take them.
CheckCase NetworkCase(const char* title, const char* address, const char* port, const char* key, const char* message)
{
    // An add on the network with name N, so only the address, port and key decide the case.
    return CheckCase{title,
                     emAdd,
                     edcEtherNet,
                     {{"edtDeviceName", "N"}, {"edtIpAddress", address}, {"edtIpPort", port}, {"edtCommPassword", key}},
                     message};
}

// Accepted addresses are IPv4 in four parts up to 255, IPv6, or host names without underscores or
// a label ending in a hyphen; blanks around are allowed. Ports run from 1 to 65535, and the port
// is checked before the address. The key is digits from 0 to 999999, empty allowed, blanks around
// allowed, checked after the address, and checked on serial devices too.
INSTANTIATE_TEST_SUITE_P(
    NetworkFieldCases, SaveCheckTest,
    ::testing::Values(NetworkCase("IPv4Address", "192.168.1.201", "4370", "0", nullptr),
                      NetworkCase("IPv4AddressWithBlanksAround", " 10.0.0.5 ", "4370", "", nullptr),
                      NetworkCase("IPv6Address", "fe80::1", "4370", "", nullptr),
                      NetworkCase("IPv6Loopback", "::1", "4370", "", nullptr),
                      NetworkCase("HostName", "gate-1.site.example", "4370", "", nullptr),
                      NetworkCase("HostNameOfOneLabel", "gate1", "4370", "", nullptr),
                      NetworkCase("IPv4PartAbove255", "127.0.0.300", "4370", "", kBadAddress),
                      NetworkCase("IPv4WithTooFewParts", "10.0.5", "4370", "", kBadAddress),
                      NetworkCase("AddressWithABlankInside", "10.0 .0.5", "4370", "", kBadAddress),
                      NetworkCase("AddressWithAPort", "10.0.0.5:4370", "4370", "", kBadAddress),
                      NetworkCase("LabelEndingInAHyphen", "gate-.site", "4370", "", kBadAddress),
                      NetworkCase("AddressWithAnUnderscore", "gate_1", "4370", "", kBadAddress),
                      NetworkCase("BadIPv6Address", "fe80::1::2", "4370", "", kBadAddress),
                      NetworkCase("PortOne", "10.0.0.5", "1", "", nullptr),
                      NetworkCase("PortHighest", "10.0.0.5", "65535", "", nullptr),
                      NetworkCase("PortAboveTheHighest", "10.0.0.5", "65536", "", kNoNetworkPort),
                      NetworkCase("PortFarAbove", "10.0.0.5", "99999", "", kNoNetworkPort),
                      NetworkCase("PortBeforeAddress", "127.0.0.300", "99999", "", kNoNetworkPort),
                      NetworkCase("KeyHighest", "10.0.0.5", "4370", "999999", nullptr),
                      NetworkCase("KeyWithBlanksAround", "10.0.0.5", "4370", " 42 ", nullptr),
                      NetworkCase("KeyAboveTheHighest", "10.0.0.5", "4370", "1000000", kBadKey),
                      NetworkCase("KeyWithLetters", "10.0.0.5", "4370", "12ab", kBadKey),
                      NetworkCase("NegativeKey", "10.0.0.5", "4370", "-1", kBadKey),
                      NetworkCase("AddressBeforeKey", "127.0.0.300", "4370", "12ab", kBadAddress),
                      CheckCase{"KeyOfASerialDevice",
                                emAdd,
                                edcSerial,
                                {{"edtDeviceName", "N"}, {"edtComPort", "COM3"}, {"edtCommPassword", "x1"}},
                                kBadKey}),
    [](const auto& info) { return std::string(info.param.title); });

// A terminal that sends its own records is known to the receiver by its serial number alone, and
// by its address when one is given.
INSTANTIATE_TEST_SUITE_P(
    PushCases, SaveCheckTest,
    ::testing::Values(
        CheckCase{
            "SerialNumberRequired", emAdd, edcPush, {{"edtDeviceName", "N"}, {"edtDeviceSerialNo", "  "}}, kNoSerialNo},
        CheckCase{"EmptyNameComesBeforeTheSerialNumber", emAdd, edcPush, {{"edtDeviceName", " "}}, kNoName},
        CheckCase{"SerialNumberTaken",
                  emAdd,
                  edcPush,
                  {{"edtDeviceName", "N"}, {"edtDeviceSerialNo", "CQZ9"}},
                  kSerialNoTaken},
        CheckCase{"SerialNumberWithBlanksAroundIsTaken",
                  emAdd,
                  edcPush,
                  {{"edtDeviceName", "N"}, {"edtDeviceSerialNo", " CQZ7 "}},
                  kSerialNoTaken},
        CheckCase{"NumberTakenComesBeforeTheSerialNumber",
                  emAdd,
                  edcPush,
                  {{"edtDeviceId", "5"}, {"edtDeviceName", "N"}, {"edtDeviceSerialNo", "CQZ9"}},
                  kNumberTaken},
        CheckCase{"SerialNumberInOtherCaseIsAnotherTerminal",
                  emAdd,
                  edcPush,
                  {{"edtDeviceName", "N"}, {"edtDeviceSerialNo", "cqz7"}},
                  nullptr},
        CheckCase{"SerialNumberOfADeviceThatDoesNotPushIsFree",
                  emAdd,
                  edcPush,
                  {{"edtDeviceName", "N"}, {"edtDeviceSerialNo", "CQZ8"}},
                  nullptr},
        CheckCase{"PushAddressIsOptional",
                  emAdd,
                  edcPush,
                  {{"edtDeviceName", "N"}, {"edtDeviceSerialNo", "NEW1"}, {"edtPushAddress", " "}},
                  nullptr},
        CheckCase{"PushAddressOfAnotherPushDeviceIsFree",
                  emAdd,
                  edcPush,
                  {{"edtDeviceName", "N"}, {"edtDeviceSerialNo", "NEW1"}, {"edtPushAddress", "10.0.0.7"}},
                  nullptr},
        CheckCase{"HostNameIsNoPushAddress",
                  emAdd,
                  edcPush,
                  {{"edtDeviceName", "N"}, {"edtDeviceSerialNo", "NEW1"}, {"edtPushAddress", "gate.local"}},
                  kBadPushAddress},
        CheckCase{"PushAddressOutOfRange",
                  emAdd,
                  edcPush,
                  {{"edtDeviceName", "N"}, {"edtDeviceSerialNo", "NEW1"}, {"edtPushAddress", "10.0.0.300"}},
                  kBadPushAddress},
        CheckCase{"NetworkDevicesKeepTheirHostNames",
                  emAdd,
                  edcEtherNet,
                  {{"edtDeviceName", "N"}, {"edtIpAddress", "gate.local"}},
                  nullptr},
        CheckCase{"AnUnchangedPushDevicePasses", emEdit, -1, {}, nullptr, 3},
        CheckCase{
            "EditToAnotherPushDevicesSerialNumber", emEdit, -1, {{"edtDeviceSerialNo", "CQZ9"}}, kSerialNoTaken, 3},
        CheckCase{"EditToAnEmptySerialNumber", emEdit, -1, {{"edtDeviceSerialNo", ""}}, kNoSerialNo, 4},
        CheckCase{"ANetworkDeviceMadeAPushDevice", emEdit, edcPush, {{"edtDeviceSerialNo", "CQZ1"}}, nullptr, 0}),
    [](const auto& info) { return std::string(info.param.title); });

// The speed is checked only for serial, but the value held in its field, 0 here, is stored for a
// network device as well.
TEST_F(DevicesWindowTest, ANetworkDeviceIsStoredWithTheSpeedItsFieldHolds)
{
    Open();
    Click("btnAdd");
    Type("edtComBaudRate", QStringLiteral("0"));
    Choose("cbConnectType", edcEtherNet);
    Type("edtDeviceName", QStringLiteral("N"));
    Type("edtIpAddress", QStringLiteral("10.0.0.5"));
    EXPECT_EQ(Press("btnSave"), QStringList());
    ASSERT_EQ(devices.Count(), 1);
    EXPECT_EQ(devices[0].DeviceConnSettings.BaudRate, 0);
    // The port was not typed, so the new device's 4370 is stored.
    EXPECT_EQ(devices[0].DeviceConnSettings.IpPort, 4370);
}

// Browsing, cancelled changes, refused checks, declined questions and tests leave the list and
// its notifications alone; each completed add, change and delete notifies once.
TEST_F(DevicesWindowTest, OnlyCompletedChangesTouchTheList)
{
    // Every way of leaving the list alone, then one completed add, edit and delete of the same
    // device, which returns the list to its first text.
    StoreThree();
    Open();
    const std::string before = devices.GetJSonText();
    ClickEntry(2);
    ClickEntry(0);
    Click("btnAdd");
    Type("edtDeviceName", QStringLiteral("Gate"));
    // A taken name refuses the save and leaves the add mode open for the test and Cancel that
    // follow.
    EXPECT_EQ(Press("btnSave"), QStringList{QString::fromUtf8(kNameTaken)});
    // A connection test in the add mode stores nothing.
    EXPECT_EQ(Press("btnConnectTest"), QStringList{QStringLiteral("تم الإتصال بنجاح")});
    Click("btnCancel");
    Click("btnEdit");
    answer = false;
    // Declining the not-connected question in the edit mode stores nothing; Cancel then leaves the
    // edit.
    EXPECT_EQ(Press("btnSave", false), QStringList{QStringLiteral("الجهاز غير متصل. متأكد من الحفظ")});
    Click("btnCancel");
    EXPECT_EQ(Press("btnDelete", false), QStringList{QStringLiteral("متأكد من حذف الجهاز")});
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(devices.GetJSonText(), before);

    answer = true;
    // The added device is shown afterward, so the Edit and Delete that follow both work on it.
    Click("btnAdd");
    Type("edtDeviceName", QStringLiteral("Fourth"));
    Choose("cbConnectType", edcUSB);
    // Each completed action adds exactly one notification: 1, 2, then 3.
    Press("btnSave");
    EXPECT_EQ(changes, 1);
    Click("btnEdit");
    Type("edtDeviceNote", QStringLiteral("changed"));
    Press("btnSave");
    EXPECT_EQ(changes, 2);
    Press("btnDelete");
    EXPECT_EQ(changes, 3);
    // The delete removed the added and edited device, leaving the list as it started.
    EXPECT_EQ(devices.GetJSonText(), before);
}

} // namespace
} // namespace tarvik::test
