/*
 * Runs the program's main window: a frameless, fixed-size window with a draggable tool bar, four
 * large buttons that open the import, devices, settings and history windows, a status area
 * refreshed on a timer, and a tray icon with its menu. Construction stops the background import
 * service and loads the device list, which then writes itself back to its file on each change.
 * Destruction allows the service to write the folder of imported data and starts the service again
 * when AutoImport is set. Each status refresh also starts a background reading of the operation
 * files, unless one is already running, to find devices whose terminals have gone silent; its
 * result is named through the current device list.
 */
#include "ui/MainWindow.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <chrono>
#include <cmath>

#include "core/DayTime.h"
#include "core/EnrollDevicesList.h"
#include "env/DevicesFile.h"
#include "env/ProgramFolder.h"
#include "env/Settings.h"
#include "history/DailyPunches.h"
#include "history/OperationList.h"
#include "import/ProgramStatus.h"
#include "sdk/SdkRegistration.h"
#include "service/ServiceManager.h"
#include "service/SystemdUnit.h"
#include "sys/SystemError.h"
#include "ui/AboutBox.h"
#include "ui/BackgroundTask.h"
#include "ui/DevicesWindow.h"
#include "ui/FileErrorText.h"
#include "ui/ImportWindow.h"
#include "ui/MainWindowStatus.h"
#include "ui/OperationsWindow.h"
#include "ui/Pictures.h"
#include "ui/PlainMessage.h"
#include "ui/ProgramStyle.h"
#include "ui/QtServiceTimer.h"
#include "ui/STButton.h"
#include "ui/STPanel.h"
#include "ui/SettingsWindow.h"
#include "ui/WindowDrag.h"

namespace tarvik {

namespace {

// Taller than the four buttons need: the status area takes the bottom.
constexpr QSize kWindowSize{480, 479};
constexpr int kToolBarHeight = 41;
constexpr QSize kToolButtonSize{49, 39};
constexpr QSize kToolPictureSize{22, 22};
// The four main buttons share this size, each centred across the window and one row below the
// other.
constexpr QSize kMainButtonSize{389, 47};
constexpr QSize kMainPictureSize{28, 28};
constexpr QSize kBannerSize{476, 48};


// Places a tool bar button `fromLeft` pixels from the tool bar's left end, centred in its height.
void PlaceOnToolBar(QWidget* control, int fromLeft, QSize size)
{
    // Example: a 39-pixel-high button in the 41-pixel bar gets a top of (41 - 39) / 2 = 1.
    control->setGeometry(QRect(QPoint(fromLeft, (kToolBarHeight - size.height()) / 2), size));
}

} // namespace

TfrmMain::TfrmMain(const ServiceControl& control, QWidget* parent)
    : QWidget(parent), FServiceBackend(control.backend), FOperationCache(std::make_shared<TOperationCache>()),
      FSilentCheck(new TBackgroundTask(this))
{
    FSilentCheck->setObjectName(QStringLiteral("tskSilentDevices"));
    BuildControls();
    LoadSettings();
    ServiceManager = std::make_unique<TServiceManager>(control, std::make_unique<TQtServiceTimer>(),
                                                       kImportServiceName, kImportServiceDisplayName,
                                                       GetServiceExePath());
    // Stopped before the device list is loaded; the destructor starts it again when AutoImport is
    // set.
    ServiceManager->stop();
    FDevicesList = std::make_unique<TEnrollDevicesList>();
    LoadDeviceList();
    // Installed after loading, so filling the list from its file does not write the file back.
    FDevicesList->SetOnDataChange([this](TEnrollDevicesList&) { saveDeviceList(); });
    FReceiverService = std::make_unique<TServiceManager>(control, std::make_unique<TQtServiceTimer>(),
                                                         kPushServiceName, kPushServiceName, GetServiceExePath());
    // One refresh at once; FStatusTimer then repeats it every kStatusRefreshMs.
    RefreshStatus();
    FStatusTimer->start();
    FormCreate();
}

TfrmMain::~TfrmMain()
{
    // Stops a reading of the operation files and drops what it would report, before the status
    // and the device list it reports to go.
    delete FSilentCheck;
    FDevicesList.reset();
    // The service may write the folder of imported data that the settings now name (a sandboxed
    // service writes nothing else outside the program folder); refused, its import says so.
    if (FServiceBackend)
        FServiceBackend->allowWrites(kImportServiceName, ImportedDataDir);
    if (AutoImport)
        ServiceManager->start();
    ServiceManager.reset();
}

void TfrmMain::BuildControls()
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(QString());
    setLayoutDirection(Qt::RightToLeft);
    setFont(ProgramFontPixels(TFontFace::Tahoma, 11));
    setFixedSize(kWindowSize);
    // Centred in the primary screen's available area; with no primary screen the window keeps its
    // default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    BuildToolBar();
    BuildMainPanel();
    BuildTrayIcon();
}

void TfrmMain::BuildToolBar()
{
    pnlToolBar = new TSTPanel(QStringLiteral("pnlToolBar"), TSTPanel::TRole::Toolbar, this);
    pnlToolBar->setGeometry(0, 0, kWindowSize.width(), kToolBarHeight);
    pnlToolBar->setFont(ProgramFontPixels(TFontFace::Arial, 19, true));
    pnlToolBar->setCaption(QStringLiteral("Tarvik"));
    EnableWindowDrag(pnlToolBar);

    // From the left end: close, minimize, about, "uninstall service"; settings at the right end.
    // The caption shows in the gap between "uninstall service" and settings.
    btnClose = TSTButton::PictureOnly(QStringLiteral("btnClose"), QStringLiteral("close"), QStringLiteral("إغلاق"),
                                      kToolPictureSize, pnlToolBar);
    // Each button starts one pixel past the right edge of the one before, since QRect::right() is
    // left + width - 1: close at 0, minimize at 49, about at 98, the text button at 147.
    PlaceOnToolBar(btnClose, 0, kToolButtonSize);
    btnMinimize = TSTButton::PictureOnly(QStringLiteral("btnMinimize"), QStringLiteral("minimize"),
                                         QStringLiteral("تصغير"), kToolPictureSize, pnlToolBar);
    PlaceOnToolBar(btnMinimize, btnClose->geometry().right() + 1, kToolButtonSize);
    btnAbout = TSTButton::PictureOnly(QStringLiteral("btnAbout"), QStringLiteral("about"), QStringLiteral("حول"),
                                      kToolPictureSize, pnlToolBar);
    PlaceOnToolBar(btnAbout, btnMinimize->geometry().right() + 1, kToolButtonSize);
    Button3 = new QPushButton(QStringLiteral("uninstall service"), pnlToolBar);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setFont(ProgramFontPixels(TFontFace::Tahoma, 11));
    PlaceOnToolBar(Button3, btnAbout->geometry().right() + 1, {201, 33});
    btnSettings = TSTButton::PictureOnly(QStringLiteral("btnSettings"), QStringLiteral("settings"),
                                         QStringLiteral("الإعدادات"), kToolPictureSize, pnlToolBar);
    // Flush with the right end: 480 - 49 = 431.
    PlaceOnToolBar(btnSettings, kWindowSize.width() - kToolButtonSize.width(), kToolButtonSize);
    Button2 = new QPushButton(QStringLiteral("..."), pnlToolBar);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->hide();
    // Left margin 147 + 201 = 348 and right margin 49 leave the panel's contents the span from 348
    // to 431, between the text button and settings.
    pnlToolBar->setContentsMargins(Button3->geometry().right() + 1, 0, kToolButtonSize.width(), 0);

    connect(btnClose, &QPushButton::clicked, this, &TfrmMain::btnCloseClick);
    connect(btnMinimize, &QPushButton::clicked, this, &TfrmMain::btnMinimizeClick);
    connect(btnAbout, &QPushButton::clicked, this, &TfrmMain::btnAboutClick);
    connect(Button3, &QPushButton::clicked, this, &TfrmMain::Button3Click);
    connect(btnSettings, &QPushButton::clicked, this, &TfrmMain::btnSettingsClick);
}

void TfrmMain::BuildMainPanel()
{
    pnlMain = new TSTPanel(QStringLiteral("pnlMain"), TSTPanel::TRole::Body, this);
    // The body fills the window below the tool bar: 479 - 41 = 438 pixels high.
    pnlMain->setGeometry(0, kToolBarHeight, kWindowSize.width(), kWindowSize.height() - kToolBarHeight);
    pnlMain->setFont(ProgramFontPixels(TFontFace::Tahoma, 16, true));

    Image1 = new QLabel(pnlMain);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(QRect(QPoint((kWindowSize.width() - kBannerSize.width()) / 2, 4), kBannerSize));
    Image1->setPixmap(Picture(QStringLiteral("banner"), kBannerSize));

    const auto mainButton = [this](const char* name, const QString& caption, const char* picture, int row) {
        auto* button = new TSTButton(QString::fromLatin1(name), caption, QString(), pnlMain);
        button->setPicture(QString::fromLatin1(picture), kMainPictureSize);
        // Example: the banner's top is 4 and its height 48, so its bottom is 51; the rows then
        // start at 67, 126, 185 and 244, each 47 + 12 below the one before.
        const int top = Image1->geometry().bottom() + 16 + row * (kMainButtonSize.height() + 12);
        button->setGeometry(QRect(QPoint((kWindowSize.width() - kMainButtonSize.width()) / 2, top), kMainButtonSize));
        return button;
    };
    btnImport = mainButton("btnImport", QStringLiteral("إستيراد البيانات"), "import", 0);
    btnDevices = mainButton("btnDevices", QStringLiteral("تعريف الأجهزة"), "devices", 1);
    btnSettings2 = mainButton("btnSettings2", QStringLiteral("الإعدادات"), "settings", 2);
    btnOperations = mainButton("btnOperations", QStringLiteral("سجل عمليات الإستيراد"), "history", 3);

    STPanel1 = new TSTPanel(QStringLiteral("STPanel1"), TSTPanel::TRole::Toolbar, pnlMain);
    // A 20-pixel strip along the bottom of the body, hidden like Button1 and Button2.
    STPanel1->setGeometry(0, pnlMain->height() - 20, pnlMain->width(), 20);
    STPanel1->hide();
    Button1 = new QPushButton(QStringLiteral("Button1"), pnlMain);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->hide();

    // The status area takes the buttons' width and sits 12 pixels under the last main button,
    // aligned with its left edge.
    pnlStatus = new TMainWindowStatus(kMainButtonSize.width(), pnlMain);
    pnlStatus->move(btnOperations->geometry().left(), btnOperations->geometry().bottom() + 12);
    connect(pnlStatus, &TMainWindowStatus::serviceActionRequested, this, &TfrmMain::serviceActionClick);
    FStatusTimer = new QTimer(this);
    FStatusTimer->setInterval(kStatusRefreshMs);
    connect(FStatusTimer, &QTimer::timeout, this, &TfrmMain::RefreshStatus);

    connect(btnImport, &QPushButton::clicked, this, &TfrmMain::btnImportClick);
    connect(btnDevices, &QPushButton::clicked, this, &TfrmMain::btnDevicesClick);
    connect(btnSettings2, &QPushButton::clicked, this, &TfrmMain::btnSettingsClick);
    connect(btnOperations, &QPushButton::clicked, this, &TfrmMain::btnOperationsClick);
}

void TfrmMain::BuildTrayIcon()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    const auto item = [this](const char* name, const QString& caption) {
        // A caption of "-" makes a separator instead of an entry; it still gets its object name.
        QAction* action = caption == QStringLiteral("-") ? PopupMenu1->addSeparator() : PopupMenu1->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    miImportData = item("miImportData", QStringLiteral("إستيراد البيانات"));
    miDevices = item("miDevices", QStringLiteral("إدارة أجهزة الدوام"));
    miSettings = item("miSettings", QStringLiteral("الإعدادات"));
    N4 = item("N4", QStringLiteral("-"));
    miReport = item("miReport", QStringLiteral("تقرير"));
    N6 = item("N6", QStringLiteral("-"));
    miExit = item("miExit", QStringLiteral("الخروج من البرنامج"));
    connect(miImportData, &QAction::triggered, this, &TfrmMain::miImportDataClick);
    connect(miDevices, &QAction::triggered, this, &TfrmMain::btnDevicesClick);
    connect(miSettings, &QAction::triggered, this, &TfrmMain::btnSettingsClick);
    connect(miExit, &QAction::triggered, this, &TfrmMain::btnCloseClick);

    // Set up but never shown: nothing enables it, so its menu and events stay out of reach.
    TrayIcon = new QSystemTrayIcon(PictureIcon(QStringLiteral("import"), {32, 32}), this);
    TrayIcon->setObjectName(QStringLiteral("TrayIcon"));
    TrayIcon->setContextMenu(PopupMenu1);
    // Only a double click acts on the icon; a single click or any other activation does nothing.
    connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            TrayIconLButtonDblClick();
    });
    connect(TrayIcon, &QSystemTrayIcon::messageClicked, this, &TfrmMain::TrayIconBalloonHintClick);
}

void TfrmMain::LoadDeviceList()
{
    // A missing file is an empty list; a damaged one is said, since the next change replaces it.
    std::error_code systemError;
    // The message gives the file's path, the system error and the returned problem text.
    if (const std::string problem = ReadDevicesFile(*FDevicesList, &systemError); !problem.empty())
        ShowPlainMessage(DevicesListUnreadableText(GetDevicesFilePath(), systemError, problem));
}

void TfrmMain::saveDeviceList()
{
    // The list in memory keeps the change; the next change writes the file again.
    try {
        WriteDevicesFile(*FDevicesList);
    } catch (const sys::ESystemError& error) {
        // Parented on whichever window is active, since the list can change, and be saved, while a
        // devices or import window is on top.
        ShowPlainMessage(FileErrorText(QStringLiteral("تعذر حفظ قائمة الأجهزة في الملف"), error.Path(), error.code(),
                                       error.Reason(),
                                       QStringLiteral("التغييرات باقية في البرنامج وتحفظ مع التغيير التالي.")),
                         QApplication::activeWindow());
    }
}

void TfrmMain::RefreshStatus()
{
    pnlStatus->Show(
        ReadProgramStatus(*ServiceManager, *FReceiverService, *FDevicesList, std::chrono::system_clock::now()));
    // Each refresh also tries to start the silent-device reading; while one runs, the call returns
    // at once.
    CheckSilentDevices();
}

bool TfrmMain::isCheckingSilentDevices() const
{
    return FSilentCheck->isRunning();
}

void TfrmMain::CheckSilentDevices()
{
    if (FSilentCheck->isRunning())
        return;
    // The day number of now with the fraction dropped: a Now() of 45000.75 gives 45000.
    const auto today = static_cast<int32_t>(std::floor(Now()));
    // Through the cache that the history window fills too: after the first reading only new and
    // changed files are read.
    FSilentCheck->Start(
        [this, folder = ImportedDataDir, cache = FOperationCache, today](const TBackgroundTask::TProgress& progress) {
            std::vector<TOperationSummary> operations = ListOperations(folder, *cache, progress);
            std::vector<TDevicePunches> silent =
                SilentDevices(CountPunchesPerDay(folder, operations, *cache, today, kRecentDays, progress));
            return std::function<void()>([this, silent = std::move(silent)] { ShowSilentDevices(silent); });
        });
}

void TfrmMain::ShowSilentDevices(const std::vector<TDevicePunches>& silent)
{
    // Named as the device list names them now; a device removed from the list or taken out of
    // the imports is silent on purpose.
    std::vector<TSilentDevice> named;
    for (const TDevicePunches& device : silent) {
        // A negative index means the id is no longer in the list, and that device is skipped.
        const int32_t index = FDevicesList->IndexOfId(device.DeviceId);
        if (index >= 0 && (*FDevicesList)[index].DeviceActive)
            named.push_back({(*FDevicesList)[index].DeviceName, DaysSinceLastPunch(device)});
    }
    pnlStatus->ShowSilentDevices(named);
}

void TfrmMain::serviceActionClick(TService_Status seen)
{
    // An administrator's action, as the service manager does it: the status shows how it went.
    if (seen == stNotInstalled)
        ServiceManager->install();
    else
        ServiceManager->start();
    RefreshStatus();
}

void TfrmMain::FormCreate()
{
    EnsureSdkRegistered();
}

void TfrmMain::btnCloseClick()
{
    close();
}

void TfrmMain::btnMinimizeClick()
{
    // The tray icon is disabled, so the window goes to the task bar, not to the notification area.
    showMinimized();
}

void TfrmMain::btnAboutClick()
{
    OpenAboutBox();
}

void TfrmMain::btnSettingsClick()
{
    OpenSettingsWindow();
    // Refreshed after the modal window closes, since the settings it changes may change what the
    // status shows.
    RefreshStatus();
}

void TfrmMain::btnOperationsClick()
{
    (new TfrmOperations(ImportedDataDir, FOperationCache))->exec();
    RefreshStatus();
}

void TfrmMain::btnDevicesClick()
{
    OpenDevicesWindow(*FDevicesList);
    RefreshStatus();
}

void TfrmMain::btnImportClick()
{
    // Refused before the import window opens while IsImportRunning reports an import.
    if (IsImportRunning()) {
        ShowPlainMessage(QStringLiteral("There are Importing Proccess Working Now"), this);
        return;
    }
    miImportDataClick();
}

void TfrmMain::miImportDataClick()
{
    // OpenImportWindow returns only after the modal window has closed, so this refresh sees what
    // the import did.
    OpenImportWindow(*FDevicesList);
    RefreshStatus();
}

void TfrmMain::Button3Click()
{
    // Uninstalls only an installed service; either way the status is refreshed.
    if (ServiceManager->isInstalled())
        ServiceManager->uninstall();
    RefreshStatus();
}

void TfrmMain::TrayIconLButtonDblClick()
{
    // Restored before it is activated, so a minimized window comes back and then takes focus.
    showNormal();
    activateWindow();
}

void TfrmMain::TrayIconBalloonHintClick()
{
    ShowPlainMessage(QStringLiteral("Ballon Clicked"), this);
}

} // namespace tarvik
