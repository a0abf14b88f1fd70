#pragma once
// TFrmDevices: the devices window, where the administrator browses the configured terminals, adds,
// changes and deletes them, and tries a connection with the settings on screen. It changes the
// program's device list only through the list's AddDevice, EditDevice and DeleteDevice, each of
// which tells the list's OnDataChange (the main window writes the device list file then); it
// writes no file itself. Its messages go through the styled message dialog.
//
// The connection test, alone or before a save, runs off the window's thread: the window keeps
// painting, the test button stays disabled, a line and the busy cursor say that it works, and
// until the answer comes the window takes no other input and does not close. Its answer says why
// a terminal did not answer, or what one that answered holds.
//
// A save checks the fields first (a network device's address, port and key among them); Enter
// saves while a device is added or changed.

#include <functional>

#include "device/DeviceConnection.h"
#include "ui/ConnectionTestRun.h"
#include "ui/STForm.h"

class QCheckBox;
class QLabel;
class QListWidget;

namespace tarvik {

class TEnrollDevicesList;
class TSTButton;
class TSTComboBox;
class TSTEdit;
class TSTPanel;

// What the fields are being used for.
enum TEditModee { emView, emAdd, emEdit };

class TFrmDevices : public TSTForm {
    Q_OBJECT

public:
    TFrmDevices(TEnrollDevicesList& Devices, TConnectionTester Tester = TestConnection, QWidget* parent = nullptr);

    TEditModee EditMode() const { return FEditMode; }
    // Index in the device list of the device shown, -1 for none.
    int DeviceIndex() const { return FDeviceIndex; }

    // Esc and the close box: what was typed is discarded; refused while a connection test runs.
    void reject() override;

private:
    struct TFieldValues;

    void BuildControls();
    void FormCreate();

    void lbDevicesClick();
    void cbConnectTypecbChange();
    void btnAddClick();
    void btnEditClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnDeleteClick();
    void btnConnectTestClick();

    void ClearDeviceFields();
    void SetEditMode(TEditModee mode);
    void FillDevicesList();
    void ShowDevice(int index);
    void SaveDevice();
    void DeleteCurrentDevice();
    // Runs the test with the settings on screen and hands `answer` what it found.
    void TestDeviceConnection(std::function<void(const TConnectionTest& test)> answer);
    bool ValidateDevice();
    bool AddNewDevice();
    bool SaveEditedDevice();

    void SelectListEntry(int index);
    // The stored push device whose serial number is `serialNo`, or -1.
    int PushDeviceIndex(const QString& serialNo) const;
    void LockWhileTesting(bool locked);
    TFieldValues TakeFieldValues(bool adding) const;

    TEnrollDevicesList& FDevices;
    TConnectionTestRun* FTestRun;
    TEditModee FEditMode = emView;
    int FDeviceIndex = -1;
    bool FFillingList = false;

    TSTPanel* pnlTitle;
    TSTPanel* pnlClient;
    TSTPanel* pnlDevicesList;
    QListWidget* lbDevices;
    TSTEdit* edtDeviceId;
    TSTEdit* edtDeviceName;
    TSTEdit* edtDeviceLName;
    TSTEdit* edtDeviceLocation;
    TSTEdit* edtDeviceNote;
    TSTComboBox* cbDeviceType;
    QCheckBox* chbDeviceActive;
    TSTComboBox* cbConnectType;
    TSTButton* btnConnectTest;
    // "جاري فحص الإتصال…" beside the test button while a test runs.
    QLabel* lblConnectTesting;
    QWidget* pnlComPortSettings;
    TSTEdit* edtComPort;
    TSTEdit* edtComBaudRate;
    QWidget* pnlLanPortSettings;
    TSTEdit* edtIpAddress;
    TSTEdit* edtIpPort;
    QWidget* pnlPushSettings;
    TSTEdit* edtDeviceSerialNo;
    TSTEdit* edtPushAddress;
    TSTEdit* edtCommPassword;
    TSTComboBox* cbMovesType;
    TSTComboBox* cbMovesClearMethod;
    TSTEdit* edtDiscardMinuts;
    QCheckBox* chbSaveEnrollData;
    TSTPanel* pnlButtons;
    QWidget* pnlBtnsAction;
    TSTButton* btnAdd;
    TSTButton* btnEdit;
    TSTButton* btnDelete;
    QWidget* pnlBtnsRespone;
    TSTButton* btnSave;
    TSTButton* btnCancel;
};

// Opens the devices window on `Devices`, modal, and returns when it has closed.
void OpenDevicesWindow(TEnrollDevicesList& Devices, TConnectionTester Tester = TestConnection);

} // namespace tarvik
