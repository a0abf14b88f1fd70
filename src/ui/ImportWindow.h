#pragma once
// TfrmImportData: the modal import window. It lists the active devices of the program's device
// list, all checked; checks that the checked devices answer; and imports every checked device one
// after the other. Each import's operation is stamped with the next operation number and written
// as its operation file in the output folder before the terminal's log may be emptied; after each
// successful import the device list file, which records each device's last operation, is written
// anew. An error in a device's import or in writing a file becomes an error line of the log, and the
// run goes on with the next device. Selecting a device shows its last operation.
//
// The connection check and the imports run off the window's thread (TImportRun): the window keeps
// painting, the log list shows each new line at once and the progress bar follows the device.
// Meanwhile the device side and the tool bar are disabled, and a request to close the window takes
// effect when the run has ended. The log lines accumulate while the window is open; their records
// are released with the window. Its messages go through the plain message box.

#include <functional>
#include <string>
#include <vector>

#include "core/EnrollDevice.h"
#include "ui/ImportRun.h"
#include "ui/STForm.h"

class QListView;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QTimer;

namespace tarvik {

class TEnrollDevicesList;
class TImportLogModel;
class TSTButton;
class TSTEdit;
class TSTPanel;

class TfrmImportData : public TSTForm {
    Q_OBJECT

public:
    explicit TfrmImportData(TEnrollDevicesList& Devices, QWidget* parent = nullptr);
    ~TfrmImportData() override;

    // The entries anew: the active devices in list order, each checked.
    void FillDevicesCheckList();
    // The last operation of `device` in the five fields.
    void ShowLastOperation(const TEnrollDevice& device);
    // Connects once to each checked device; those that do not answer are unchecked and named in a
    // message. `answer` gets whether every checked device answered (false when none is checked).
    void CheckDevicesConnection(std::function<void(bool allAnswered)> answer = {});
    // The output folder check, a check that no other import runs (the background service's or
    // another window's), the connection check, then the import of each checked device.
    void ImportCheckedDevices();

    // A connection check or an import is under way.
    bool isRunning() const;

    // The run's reports, on the window's thread.
    void ShowImportProgress(int TotalParts, int Partscomplete);
    void RefreshImportLog(const std::vector<TImportLogLine>& lines);

    // Closing (the close box, Esc, or code) waits until a run has ended.
    void done(int result) override;

private:
    void BuildControls();

    void chbDevicesClick();
    void btnCheckConnectingClick();
    void btnImportClick();
    void STButton1Click();
    // The devices window, then the entries anew.
    void STButton2Click();

    void ConnectionChecked(const std::vector<TEnrollDevConnectResult>& results);
    void ImportStarted(TEnrollDevice* device);
    void ImportFinished();
    void ImportRefused();
    // The log lines taken since they were last shown, the newest selected and in view.
    void ShowNewLogLines();
    // A close asked for during a run, once the window is idle again.
    void CloseWhenRequested();
    void LockWhileRunning(bool locked);
    std::vector<TEnrollDevice*> CheckedDevices() const;
    static TEnrollDevice* DeviceOf(const QListWidgetItem* item);

    TEnrollDevicesList& FDevices;
    TImportRun* FRun;
    // The lines of lbLog with their records.
    TImportLogModel* FLog;
    QTimer* FLogFollow;
    // Waiting for the connection check: what follows it.
    std::function<void(bool)> FAfterCheck;
    bool FCloseRequested = false;

    TSTPanel* pnlToolBar;
    TSTButton* STButton1;
    TSTButton* STButton2;
    TSTPanel* pnlDevicesList;
    TSTPanel* STPanel5;
    TSTButton* btnCheckConnecting;
    QListWidget* chbDevices;
    TSTPanel* STPanel7;
    TSTEdit* edtOperDate;
    TSTEdit* edtOperTotalEnrolls;
    TSTEdit* edtOperFirstMoveDate;
    TSTEdit* edtOperLastMoveDate;
    TSTEdit* edtOperNote;
    TSTButton* btnImport;
    TSTPanel* pnlMain;
    TSTPanel* pnlImportTitle;
    QProgressBar* pbImport;
    QListView* lbLog;
};

// The open import window, none while no import window is open.
extern TfrmImportData* ActiveImportWindow;

// Opens the import window on the program's device list, modal, and returns when it has closed.
void OpenImportWindow(TEnrollDevicesList& Devices);

} // namespace tarvik
