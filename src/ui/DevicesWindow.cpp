/*
 * Runs the devices window. The list box mirrors the device list row for row, and picking a row in
 * view mode shows that device in the fields. The buttons move the window between view, add and
 * edit modes. A save validates the fields and runs a connection test off the window's thread. When
 * the answer arrives, the save validates again and then adds or edits the entry through the device
 * list. FFillingList silences the list's selection signal while the code refills or selects rows
 * itself.
 */
#include "ui/DevicesWindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>

#include "core/EnrollDevicesList.h"
#include "device/PushConnection.h"
#include "env/Guid.h"
#include "sdk/AddressText.h"
#include "ui/ConnectionTestText.h"
#include "ui/MessageDialog.h"
#include "ui/STButton.h"
#include "ui/STComboBox.h"
#include "ui/STEdit.h"
#include "ui/STPanel.h"

namespace tarvik {

namespace {

// Positions of the connection-type list, which are the stored values.
constexpr int kSerialPosition = edcSerial;
// The list's positions equal the enum values, so a combo index is stored and compared as a
// connection type with no mapping; USB's position has no settings panel.
constexpr int kNetworkPosition = edcEtherNet;
constexpr int kPushPosition = edcPush;
// A new device starts on the local network: serial and USB terminals cannot be reached here.
constexpr int kNewDevicePosition = kNetworkPosition;

// What an integer field holds as a number, or `fallback` when its text is not one (an emptied
// field that still has the focus).
int NumberOr(const TSTEdit* field, int fallback)
{
    bool ok = false;
    // The text is trimmed and read in base 10. For example, " 42 " gives 42, while "" or "4a"
    // gives the fallback.
    const int value = field->text().trimmed().toInt(&ok, 10);
    return ok ? value : fallback;
}

// The largest port number and communication key that terminals take.
constexpr int kLargestPort = 65535;
constexpr int kLargestCommKey = 999999;

// A communication key: empty (none), or digits up to kLargestCommKey.
bool IsCommKey(const QString& text)
{
    // The expression is built once and shared across calls. One to six digits always stay within
    // kLargestCommKey, so "0123" passes and "1234567" fails the pattern.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,6}$"));
    return text.isEmpty() || (digits.match(text).hasMatch() && text.toInt() <= kLargestCommKey);
}

std::string Utf8(const QString& text)
{
    return text.toStdString();
}

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

// The device values as a save takes them from the fields.
struct TFrmDevices::TFieldValues {
    // The members are filled by aggregate initialisation in TakeFieldValues, so their order must
    // match that brace list exactly.
    int32_t DeviceId;
    std::string DeviceName, DeviceEName, DeviceLocation, DeviceNote;
    int32_t DeviceType, DeviceMoveType, DeviceDiscardMins;
    bool DeviceActive, DeviceSaveEnrollData;
    int32_t DeviceEmptySetting, ConnectionType;
    std::string ComPort;
    int32_t BaudRate;
    std::string IpAddress;
    int32_t IpPort;
    std::string CommPassword;
    std::string DeviceSerialNo;
};

// FTestRun is parented to the window, which ties its lifetime to the window's.
TFrmDevices::TFrmDevices(TEnrollDevicesList& Devices, TConnectionTester Tester, QWidget* parent)
    : TSTForm(QStringLiteral("FrmDevices"), TFrame::Framed, parent), FDevices(Devices),
      FTestRun(new TConnectionTestRun(std::move(Tester), this))
{
    FTestRun->setObjectName(QStringLiteral("ConnectionTestRun"));
    BuildControls();

    // Selection changes made by FillDevicesList and SelectListEntry are ignored here; their
    // callers show the device themselves.
    connect(lbDevices, &QListWidget::itemSelectionChanged, this, [this] {
        if (!FFillingList)
            lbDevicesClick();
    });
    connect(cbConnectType, &TSTComboBox::currentIndexChanged, this, &TFrmDevices::cbConnectTypecbChange);
    connect(btnAdd, &TSTButton::clicked, this, &TFrmDevices::btnAddClick);
    connect(btnEdit, &TSTButton::clicked, this, &TFrmDevices::btnEditClick);
    connect(btnSave, &TSTButton::clicked, this, &TFrmDevices::btnSaveClick);
    connect(btnCancel, &TSTButton::clicked, this, &TFrmDevices::btnCancelClick);
    connect(btnDelete, &TSTButton::clicked, this, &TFrmDevices::btnDeleteClick);
    connect(btnConnectTest, &TSTButton::clicked, this, &TFrmDevices::btnConnectTestClick);
    // This runs after the connections are made, so the window's first state already goes through
    // the connected handlers.
    FormCreate();
}

void TFrmDevices::FormCreate()
{
    FillDevicesList();
    // The first device is shown when there is one; otherwise -1 shows the cleared fields.
    FDeviceIndex = FDevices.Count() > 0 ? 0 : -1;
    SelectListEntry(FDeviceIndex);
    ShowDevice(FDeviceIndex);
    SetEditMode(emView);
}

void TFrmDevices::reject()
{
    // While a test runs, Esc and the close box are ignored, so the window cannot go away before
    // the finished handler runs.
    if (!FTestRun->isRunning())
        TSTForm::reject();
}

void TFrmDevices::lbDevicesClick()
{
    // While adding or editing, the list does not replace the fields being typed.
    if (FEditMode != emView)
        return;
    const QList<QListWidgetItem*> selected = lbDevices->selectedItems();
    ShowDevice(selected.isEmpty() ? -1 : lbDevices->row(selected.first()));
}

void TFrmDevices::cbConnectTypecbChange()
{
    const int position = cbConnectType->currentIndex();
    // At most one panel is visible; the USB position shows none of them.
    pnlComPortSettings->setVisible(position == kSerialPosition);
    pnlLanPortSettings->setVisible(position == kNetworkPosition);
    pnlPushSettings->setVisible(position == kPushPosition);
}

void TFrmDevices::btnAddClick()
{
    SetEditMode(emAdd);
}

void TFrmDevices::btnEditClick()
{
    // Edit mode needs a device on screen; with no selection the click does nothing.
    if (FDeviceIndex >= 0 && FDeviceIndex < FDevices.Count())
        SetEditMode(emEdit);
}

void TFrmDevices::btnSaveClick()
{
    SaveDevice();
}

void TFrmDevices::btnCancelClick()
{
    // The shown device's stored values are reloaded. After an Add, FDeviceIndex still names the
    // device shown before it, so that device returns.
    ShowDevice(FDeviceIndex);
    SetEditMode(emView);
}

void TFrmDevices::btnDeleteClick()
{
    DeleteCurrentDevice();
}

void TFrmDevices::btnConnectTestClick()
{
    // A success goes to the information message and a failure to the error message; both carry the
    // same composed text.
    TestDeviceConnection([](const TConnectionTest& test) {
        if (test.connected)
            ShowInfoMessage(ConnectionTestText(test));
        else
            ShowErrorMessage(ConnectionTestText(test));
    });
}

void TFrmDevices::ClearDeviceFields()
{
    // edtDeviceId is not cleared here; SetEditMode sets it for an Add, and ShowDevice sets it for
    // a stored device.
    for (TSTEdit* field : {edtDeviceName, edtDeviceLName, edtDeviceLocation, edtDeviceNote, edtCommPassword, edtComPort,
                           edtIpAddress, edtDeviceSerialNo, edtPushAddress, edtDiscardMinuts})
        field->setText(QString());
    cbDeviceType->setCurrentIndex(0);
    chbDeviceActive->setChecked(true);
    // The baud rate and port defaults below apply only to this cleared state; ShowDevice then
    // overwrites them with stored values.
    cbConnectType->setCurrentIndex(kNewDevicePosition);
    edtComBaudRate->setText(QStringLiteral("19200"));
    edtIpPort->setText(QStringLiteral("4370"));
    cbMovesType->setCurrentIndex(0);
    cbMovesClearMethod->setCurrentIndex(0);
    chbSaveEnrollData->setChecked(false);
    // The panels follow the cleared value (after Add, or with no device to show).
    cbConnectTypecbChange();
}

void TFrmDevices::SetEditMode(TEditModee mode)
{
    FEditMode = mode;
    if (mode == emAdd) {
        // The fields are cleared before the new number is set, so the cleared state does not touch
        // the number taken from getNewId.
        ClearDeviceFields();
        edtDeviceId->setValue(FDevices.getNewId());
    }
    const bool editing = mode != emView;
    // A device's number can be typed only while adding; an edit keeps the stored one, and
    // EditDevice is not given it.
    edtDeviceId->setEnabled(mode == emAdd);
    pnlDevicesList->setEnabled(!editing);
    for (TSTEdit* field :
         {edtDeviceName, edtDeviceLName, edtDeviceLocation, edtDeviceNote, edtCommPassword, edtComPort, edtComBaudRate,
          edtIpAddress, edtIpPort, edtDeviceSerialNo, edtPushAddress, edtDiscardMinuts})
        field->setReadOnly(!editing);
    for (QWidget* control : std::initializer_list<QWidget*>{cbDeviceType, cbConnectType, cbMovesType,
                                                            cbMovesClearMethod, chbDeviceActive, chbSaveEnrollData})
        control->setEnabled(editing);
    // One button set shows at a time: the actions in view mode, Save and Cancel while editing.
    pnlBtnsAction->setVisible(!editing);
    pnlBtnsRespone->setVisible(editing);
    // The test is offered in every mode, so stored settings can be tried without entering edit
    // mode.
    btnConnectTest->setEnabled(true);
}

void TFrmDevices::FillDevicesList()
{
    // Row i is device i; the rest of the window relies on this when it turns rows into indexes.
    FFillingList = true;
    lbDevices->clear();
    for (int i = 0; i < FDevices.Count(); ++i)
        lbDevices->addItem(Text(FDevices[i].DeviceName));
    // No row is left selected; callers that want one use SelectListEntry.
    lbDevices->setCurrentRow(-1);
    FFillingList = false;
}

void TFrmDevices::SelectListEntry(int index)
{
    FFillingList = true;
    lbDevices->setCurrentRow(index);
    FFillingList = false;
}

int TFrmDevices::PushDeviceIndex(const QString& serialNo) const
{
    for (int i = 0; i < FDevices.Count(); ++i) {
        const TEnrollDevice& device = FDevices[i];
        // The serial numbers are compared as exact text, and the first stored push device that
        // matches wins.
        if (device.DeviceConnSettings.ConnectionType == edcPush && Text(device.DeviceSerialNo) == serialNo)
            return i;
    }
    return -1;
}

void TFrmDevices::ShowDevice(int index)
{
    FDeviceIndex = index;
    // Clearing first means an out-of-range index, including -1, leaves the defaults on screen.
    ClearDeviceFields();
    if (index < 0 || index >= FDevices.Count())
        return;
    const TEnrollDevice& device = FDevices[index];
    const TEnrollConnectionSettings& settings = device.DeviceConnSettings;
    edtDeviceId->setValue(device.DeviceId);
    edtDeviceName->setText(Text(device.DeviceName));
    edtDeviceLName->setText(Text(device.DeviceEName));
    edtDeviceLocation->setText(Text(device.DeviceLocation));
    edtDeviceNote->setText(Text(device.DeviceNote));
    cbDeviceType->setCurrentIndex(device.DeviceType);
    chbDeviceActive->setChecked(device.DeviceActive);
    cbConnectType->setCurrentIndex(settings.ConnectionType);
    edtComPort->setText(Text(settings.ComPort));
    edtComBaudRate->setValue(settings.BaudRate);
    edtIpAddress->setText(Text(settings.IpAddress));
    edtIpPort->setValue(settings.IpPort);
    edtDeviceSerialNo->setText(Text(device.DeviceSerialNo));
    // A push device keeps its terminal's address where a network device keeps its own.
    edtPushAddress->setText(Text(settings.IpAddress));
    edtCommPassword->setText(Text(settings.CommPassword));
    cbMovesType->setCurrentIndex(device.DeviceMoveType);
    // Positions are the values; a value the list does not know leaves the log, as "عدم التفريغ" does.
    const bool knownEmptySetting =
        device.DeviceEmptySetting == kEmptyLogAfterImport || device.DeviceEmptySetting == kImportNewRecordsOnly;
    // The setting is placed as a combo position only when it equals one of the two named
    // constants; anything else shows position 0.
    cbMovesClearMethod->setCurrentIndex(knownEmptySetting ? device.DeviceEmptySetting : 0);
    edtDiscardMinuts->setValue(device.DeviceDiscardMins);
    chbSaveEnrollData->setChecked(device.DeviceSaveEnrollData);
    // The list does not tell a position it had already (a serial device after the cleared fields).
    cbConnectTypecbChange();
}

void TFrmDevices::TestDeviceConnection(std::function<void(const TConnectionTest& test)> answer)
{
    TConnectionTestSettings settings;
    // The device and connection types are cast from combo positions, so the entries' order in
    // BuildControls is the enum's order.
    settings.DeviceType = static_cast<TEnrollDevType>(cbDeviceType->currentIndex());
    settings.ConnectionType = static_cast<TEnrollDevConnectType>(cbConnectType->currentIndex());
    settings.ComPort = Utf8(edtComPort->text());
    // Empty or non-numeric fields go to the test as these fallbacks rather than failing here.
    settings.BaudRate = NumberOr(edtComBaudRate, 1);
    settings.IpAddress = Utf8(edtIpAddress->text());
    settings.IpPort = NumberOr(edtIpPort, 3600);
    settings.CommPassword = Utf8(edtCommPassword->text());
    if (settings.ConnectionType == edcPush) {
        // The receiver hears only the terminals of stored push devices, and keeps the record of
        // each one's last request under that device's number.
        settings.IpAddress = Utf8(edtPushAddress->text());
        // A push test carries the stored device's number and serial only when the typed serial
        // matches a stored push device; otherwise those settings stay at their defaults.
        const int stored = PushDeviceIndex(edtDeviceSerialNo->text().trimmed());
        if (stored >= 0) {
            settings.DeviceId = FDevices[stored].DeviceId;
            settings.DeviceSerialNo = FDevices[stored].DeviceSerialNo;
        }
    }
    // If the run does not start, nothing is locked and `answer` is never called.
    if (!FTestRun->Start(settings))
        return;
    btnConnectTest->setEnabled(false);
    LockWhileTesting(true);
    // With a single-shot connection, each started test calls its own `answer` once, and handlers
    // do not pile up across tests.
    connect(
        FTestRun, &TConnectionTestRun::finished, this,
        [this, answer](const TConnectionTest& test) {
            // The window is unlocked before `answer` runs, so a confirmation or message shown by
            // `answer` meets a usable window.
            btnConnectTest->setEnabled(true);
            LockWhileTesting(false);
            answer(test);
        },
        Qt::SingleShotConnection);
}

void TFrmDevices::LockWhileTesting(bool locked)
{
    // Disabling the containers keeps each control's own state for when they are enabled again.
    pnlClient->setEnabled(!locked);
    // The button strip is locked as well, so Save, Cancel and the mode buttons cannot act on
    // fields that the test has already read.
    pnlButtons->setEnabled(!locked);
    lblConnectTesting->setVisible(locked);
    if (locked)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

bool TFrmDevices::ValidateDevice()
{
    const int number = NumberOr(edtDeviceId, 0);
    const QString name = edtDeviceName->text().trimmed();
    const int connectionType = cbConnectType->currentIndex();
    const QString comPort = edtComPort->text();
    const QString ipAddress = edtIpAddress->text();
    const int ipPort = NumberOr(edtIpPort, 0);
    const QString serialNo = edtDeviceSerialNo->text().trimmed();
    const QString pushAddress = edtPushAddress->text().trimmed();

    const auto refuse = [](const char* text) {
        ShowErrorMessage(QString::fromUtf8(text));
        return false;
    };
    // Duplicates are checked before empty fields, and only the first problem found is reported. In
    // add mode no entry is skipped, since FDeviceIndex may name the device shown before Add.
    for (int i = 0; i < FDevices.Count(); ++i) {
        if (FEditMode == emEdit && i == FDeviceIndex)
            continue; // a device is not a duplicate of itself
        const TEnrollDevice& device = FDevices[i];
        const TEnrollConnectionSettings& settings = device.DeviceConnSettings;
        if (number == device.DeviceId)
            return refuse("رقم الجهاز مكرر");
        // The typed name is trimmed before it is compared, while the stored name is compared as
        // stored.
        if (name == Text(device.DeviceName))
            return refuse("اسم الجهاز مكرر");
        // Port, address and serial clashes count only between devices of the same connection type.
        if (connectionType != settings.ConnectionType)
            continue;
        if (connectionType == kSerialPosition && comPort == Text(settings.ComPort))
            return refuse("المنفذ مكرر");
        if (connectionType == kNetworkPosition && ipAddress == Text(settings.IpAddress) && ipPort == settings.IpPort)
            return refuse("إعدادات الإتصال مكررة مع جهاز آخر");
        // The receiver tells push terminals apart by their serial numbers alone.
        if (connectionType == kPushPosition && !serialNo.isEmpty() && serialNo == Text(device.DeviceSerialNo))
            return refuse("الرقم التسلسلي مكرر مع جهاز آخر");
    }
    if (name.isEmpty())
        return refuse("الرجاء إدخال اسم الجهاز");
    if (connectionType == kSerialPosition) {
        // An empty or non-numeric baud rate reads as 0 and is refused.
        if (NumberOr(edtComBaudRate, 0) <= 0)
            return refuse("الرجاء تحديد السرعة");
        if (comPort.trimmed().isEmpty())
            return refuse("الرجاء إدخال قيمة المنفذ التسلسلي");
    }
    if (connectionType == kNetworkPosition) {
        // An empty port field reads as 0 and is refused by the same range check.
        if (ipPort <= 0 || ipPort > kLargestPort)
            return refuse("الرجاء تحديد منفذ الشبكة: رقم من 1 إلى 65535");
        if (ipAddress.trimmed().isEmpty())
            return refuse("الرجاء إدخال عنوان الشبكة");
        if (!protocol::IsAddressOrHostName(Utf8(ipAddress.trimmed())))
            return refuse("عنوان الشبكة غير صحيح: يكتب عنوان IPv4 مثل 192.168.1.201 أو عنوان IPv6 أو اسم الجهاز في "
                          "الشبكة");
    }
    // Push terminals send their records without a key.
    if (connectionType != kPushPosition && !IsCommKey(edtCommPassword->text().trimmed()))
        return refuse("الشيفرة غير صحيحة: تكتب أرقاما فقط، من 0 إلى 999999");
    if (connectionType == kPushPosition) {
        if (serialNo.isEmpty())
            return refuse("الرجاء إدخال الرقم التسلسلي للجهاز");
        // The address is optional; one given is compared with each caller's, so a host name or a
        // typing error would shut the terminal out.
        if (!pushAddress.isEmpty() && !PushTerminalAddress(Utf8(pushAddress)))
            return refuse("عنوان الشبكة غير صحيح");
    }
    return true;
}

TFrmDevices::TFieldValues TFrmDevices::TakeFieldValues(bool adding) const
{
    // Names and the location lose their surrounding blanks only when a device is added.
    const auto name = [adding](const TSTEdit* field) { return Utf8(adding ? field->text().trimmed() : field->text()); };
    // A push device: the serial number and the address in the form the receiver compares with
    // what terminals send; other devices carry no serial number.
    const bool push = cbConnectType->currentIndex() == kPushPosition;
    std::string ipAddress = Utf8(edtIpAddress->text());
    std::string serialNo;
    if (push) {
        // An empty or unreadable push address is stored as an empty address. The network address
        // field is ignored for push devices.
        ipAddress = PushTerminalAddress(Utf8(edtPushAddress->text().trimmed())).value_or(std::string());
        serialNo = Utf8(edtDeviceSerialNo->text().trimmed());
    }
    // Positional, in TFieldValues' member order. The clear-method position becomes
    // DeviceEmptySetting, and the same fallbacks as the test apply to empty numbers.
    return TFieldValues{NumberOr(edtDeviceId, 0),
                        name(edtDeviceName),
                        name(edtDeviceLName),
                        name(edtDeviceLocation),
                        Utf8(edtDeviceNote->text()),
                        cbDeviceType->currentIndex(),
                        cbMovesType->currentIndex(),
                        NumberOr(edtDiscardMinuts, 0),
                        chbDeviceActive->isChecked(),
                        chbSaveEnrollData->isChecked(),
                        cbMovesClearMethod->currentIndex(),
                        cbConnectType->currentIndex(),
                        Utf8(edtComPort->text()),
                        NumberOr(edtComBaudRate, 1),
                        ipAddress,
                        NumberOr(edtIpPort, 3600),
                        Utf8(edtCommPassword->text()),
                        serialNo};
}

void TFrmDevices::SaveDevice()
{
    if (!ValidateDevice())
        return;
    // The save goes on only inside the test's answer, so nothing is stored while the test runs.
    TestDeviceConnection([this](const TConnectionTest& test) {
        if (!test.connected && !ShowConfirmMessage(QStringLiteral("الجهاز غير متصل. متأكد من الحفظ")))
            return; // the mode and what was typed stay
        // When the add or edit refuses, the fields stay in their current mode for correction.
        const bool saved = FEditMode == emAdd ? AddNewDevice() : SaveEditedDevice();
        if (saved)
            SetEditMode(emView);
    });
}

bool TFrmDevices::AddNewDevice()
{
    // The check runs again when the answer arrives, right before the fields are taken.
    if (!ValidateDevice())
        return false;
    const TFieldValues v = TakeFieldValues(true);
    FDevices.AddDevice(v.DeviceId, CreateGuidText(), v.DeviceName, v.DeviceEName, v.DeviceLocation, v.DeviceNote,
                       v.DeviceType, v.DeviceMoveType, v.DeviceDiscardMins, v.DeviceActive, v.DeviceSaveEnrollData,
                       v.DeviceEmptySetting, v.ConnectionType, v.ComPort, v.BaudRate, v.IpAddress, v.IpPort,
                       v.CommPassword, v.DeviceSerialNo);
    FillDevicesList();
    // The last row is selected as the new device. The fields already hold its values, so
    // ShowDevice is not called.
    FDeviceIndex = FDevices.Count() - 1;
    SelectListEntry(FDeviceIndex);
    return true;
}

bool TFrmDevices::SaveEditedDevice()
{
    if (!ValidateDevice())
        return false;
    const TFieldValues v = TakeFieldValues(false);
    // The number is not passed: an edit changes the device at FDeviceIndex and keeps its stored
    // number.
    if (!FDevices.EditDevice(FDeviceIndex, v.DeviceName, v.DeviceEName, v.DeviceLocation, v.DeviceNote, v.DeviceType,
                             v.DeviceMoveType, v.DeviceDiscardMins, v.DeviceActive, v.DeviceSaveEnrollData,
                             v.DeviceEmptySetting, v.ConnectionType, v.ComPort, v.BaudRate, v.IpAddress, v.IpPort,
                             v.CommPassword, v.DeviceSerialNo))
        return false;
    // The names may have changed, so the rows are rebuilt; FDeviceIndex keeps naming the edited
    // device.
    FillDevicesList();
    return true;
}

void TFrmDevices::DeleteCurrentDevice()
{
    if (FDevices.Count() == 0 || FDeviceIndex < 0)
        return;
    if (!ShowConfirmMessage(QStringLiteral("متأكد من حذف الجهاز")))
        return;
    if (!FDevices.DeleteDevice(FDeviceIndex))
        return;
    FillDevicesList();
    // After a deletion the last device is shown, or the cleared fields when the list is now empty.
    FDeviceIndex = FDevices.Count() - 1;
    if (FDeviceIndex != -1)
        SelectListEntry(FDeviceIndex);
    ShowDevice(FDeviceIndex);
}

void OpenDevicesWindow(TEnrollDevicesList& Devices, TConnectionTester Tester)
{
    // Without an owner; it frees itself when it closes.
    auto* window = new TFrmDevices(Devices, std::move(Tester));
    // exec runs the window modally, and this call returns only after it closes.
    window->exec();
}

} // namespace tarvik
