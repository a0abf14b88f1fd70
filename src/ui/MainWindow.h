#pragma once
// TfrmMain: the main window, a small borderless panel with four large buttons (import, devices,
// settings, the history of imports) under a tool bar, and under them the status of the work done
// in the background (the service, the last and next automatic import, the devices that stopped
// sending, the push terminals), refreshed every few seconds and after each window it opens. It
// owns the background service manager and the device list that the other windows work on, and
// keeps the device list file in step with every change of the list. At creation it stops the
// background service; at destruction it starts it again when the automatic import is on. Closing
// it ends the program.

#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "service/ServiceManager.h"
#include "service/ServiceRoutines.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QSystemTrayIcon;
class QTimer;

namespace tarvik {

class TBackgroundTask;
class TEnrollDevicesList;
class TOperationCache;
class TServiceManager;
class TSTButton;
class TSTPanel;
class TMainWindowStatus;
struct TDevicePunches;

class TfrmMain : public QWidget {
    Q_OBJECT

public:
    // `control` reaches the system's services (tests give the in-memory backend).
    explicit TfrmMain(const ServiceControl& control, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The program's device list, which the import and devices windows work on.
    TEnrollDevicesList& DevicesList() { return *FDevicesList; }

    // Reads the status afresh and shows it; the devices that stopped sending follow once the
    // operation files have been read off the window's thread.
    void RefreshStatus();
    // The operation files are being read for the devices that stopped sending.
    bool isCheckingSilentDevices() const;

    // How often the status is read while the window is open.
    static constexpr int kStatusRefreshMs = 5000;

private:
    void BuildControls();
    void BuildToolBar();
    void BuildMainPanel();
    void BuildTrayIcon();
    void LoadDeviceList();
    void saveDeviceList();
    void serviceActionClick(TService_Status seen);
    // Starts reading the operation files for the devices that stopped sending, unless a reading
    // is under way.
    void CheckSilentDevices();
    void ShowSilentDevices(const std::vector<TDevicePunches>& silent);

    void FormCreate();
    void btnCloseClick();
    void btnMinimizeClick();
    void btnAboutClick();
    void btnSettingsClick();
    void btnDevicesClick();
    // The history of imports; what it read of the folder is kept for its next opening.
    void btnOperationsClick();
    void btnImportClick();
    void miImportDataClick();
    void Button3Click();
    void TrayIconLButtonDblClick();
    void TrayIconBalloonHintClick();

    std::unique_ptr<TServiceManager> ServiceManager;
    // The receiver's service, whose state the status shows; never acted on.
    std::unique_ptr<TServiceManager> FReceiverService;
    std::shared_ptr<ServiceBackend> FServiceBackend;
    std::unique_ptr<TEnrollDevicesList> FDevicesList;
    std::shared_ptr<TOperationCache> FOperationCache;
    TBackgroundTask* FSilentCheck;

    TSTPanel* pnlToolBar;
    TSTButton* btnClose;
    TSTButton* btnMinimize;
    TSTButton* btnAbout;
    QPushButton* Button3;
    TSTButton* btnSettings;
    QPushButton* Button2;
    TSTPanel* pnlMain;
    QLabel* Image1;
    TSTButton* btnImport;
    TSTButton* btnDevices;
    TSTButton* btnSettings2;
    TSTButton* btnOperations;
    TSTPanel* STPanel1;
    QPushButton* Button1;
    TMainWindowStatus* pnlStatus;
    QTimer* FStatusTimer;
    QSystemTrayIcon* TrayIcon;
    QMenu* PopupMenu1;
    QAction* miImportData;
    QAction* miDevices;
    QAction* miSettings;
    QAction* N4;
    QAction* miReport;
    QAction* N6;
    QAction* miExit;
};

} // namespace tarvik
