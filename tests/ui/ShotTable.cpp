/*
 * Builds a table of named screenshot cases, each a function that creates one unshown top-level
 * widget in a chosen state, and hands the table out through Shots(). The widgets range from
 * message dialogs and plain messages to the devices, settings, import, operations and main
 * windows. The builders that need a program folder set TARVIK_COMMON_APPDATA to a fresh temporary
 * folder before anything reads a path from it. Those folders and the device lists live in static
 * storage, so they outlive the builder that made them. The main-window builder also changes the
 * settings in memory (ImportedDataDir, AutoImport, ImportTime, LastImportDate), so any shot built
 * after it sees those values.
 */
#include "ShotTable.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QWidget>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "../history/OperationFiles.h"
#include "ImportWindowShots.h"
#include "OperationsWindowShots.h"
#include "core/DayTime.h"
#include "core/EnrollDevicesList.h"
#include "env/DevicesFile.h"
#include "env/ProgramFolder.h"
#include "env/RunHistory.h"
#include "env/Settings.h"
#include "import/ImportSchedule.h"
#include "push/PushFiles.h"
#include "service/MemoryServiceBackend.h"
#include "service/SystemdUnit.h"
#include "ui/AboutBox.h"
#include "ui/ConnectionTestText.h"
#include "ui/DevicesWindow.h"
#include "ui/FileErrorText.h"
#include "ui/FolderDialog.h"
#include "ui/MainWindow.h"
#include "ui/MessageDialog.h"
#include "ui/PlainMessage.h"
#include "ui/SettingsWindow.h"

namespace tarvik {

namespace {

using namespace std::chrono_literals;

// Returns an unshown message dialog; the caller owns it.
QWidget* Dialog(TDialogKind kind, const QString& text)
{
    auto* dialog = new TFDialog;
    dialog->SetMessage(kind, text);
    return dialog;
}

// Four terminals, one of each connection type, the one of `first` at the top of the list.
void AddDemoDevices(TEnrollDevicesList& devices, TEnrollDevConnectType first)
{
    // `add` is indexed by the connection type's value, so each entry's position must match the
    // value of the type it adds.
    const std::function<void()> add[] = {
        [&devices] {
            devices.AddDevice(2, "{0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9}", "المستودع", "Store", "المستودع الغربي", "",
                              edtHandPunch, emtCheckIn, 0, true, false, 0, edcSerial, "COM3", 9600, "", 4370, "");
        },
        [&devices] {
            devices.AddDevice(1, "{6F1C2A9E-3B4D-4E5F-8A7B-1C2D3E4F5A6B}", "البوابة الرئيسية", "Main Gate",
                              "المبنى الإداري", "عند المدخل الشمالي", edtFingerPrint, emtAuto, 5, true, true, 1,
                              edcEtherNet, "", 19200, "192.168.1.201", 4370, "1234");
        },
        [&devices] {
            devices.AddDevice(3, "{9F8E7D6C-5B4A-4392-8170-6F5E4D3C2B1A}", "قاعة التدريب", "Training Hall",
                              "الطابق الثاني", "", edtZKVer3, emtFromDevice, 0, false, false, 0, edcUSB, "1", 19200, "",
                              4370, "");
        },
        [&devices] {
            devices.AddDevice(4, "{3C5E7A91-2B4D-4F60-9A1C-5E7F9B2D4A6C}", "بوابة المصنع", "Factory Gate",
                              "المصنع الجديد", "يرسل الحركات بنفسه", edtFingerPrintColored, emtAuto, 0, true, false, 1,
                              edcPush, "", 19200, "10.20.0.31", 4370, "", "CQZ7232260123");
        },
    };
    // The chosen type is added first so it stands at the top; the loop adds the other three in a
    // fixed order and skips it.
    add[first]();
    for (const TEnrollDevConnectType other : {edcEtherNet, edcSerial, edcUSB, edcPush})
        if (other != first)
            add[other]();
}

// The devices window over demo devices that live as long as the program; `adding` presses Add,
// `testing` the connection test, whose terminal takes a moment to answer.
QWidget* DevicesWindow(TEnrollDevConnectType first, bool adding, bool testing = false)
{
    // A vector of unique_ptr, so growing it never moves a list that a window was already built
    // over.
    static std::vector<std::unique_ptr<TEnrollDevicesList>> lists;
    lists.push_back(std::make_unique<TEnrollDevicesList>());
    AddDemoDevices(*lists.back(), first);
    // The connection tester waits two seconds and returns an empty result, so a pressed test is
    // still in progress when the shot is taken.
    auto* window = new TFrmDevices(*lists.back(), [](auto&&...) {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        return TConnectionTest{};
    });
    if (adding)
        window->findChild<QAbstractButton*>(QStringLiteral("btnAdd"))->click();
    if (testing)
        window->findChild<QAbstractButton*>(QStringLiteral("btnConnectTest"))->click();
    return window;
}

// What a connection test found, as the devices window says it.
QWidget* ConnectionTestMessage(bool connected)
{
    TConnectionTest test;
    test.connected = connected;
    if (connected) {
        test.serial = "CQZ7232260123";
        test.records = 48213;
        test.capacity = 100000;
        // A clock difference of minus 155 seconds, that is 2 minutes 35 seconds.
        test.drift = std::chrono::seconds{-(2 * 60 + 35)};
    } else {
        test.failure = TConnectFailure::WrongKey;
    }
    // The dialog kind follows the result: information when connected, error otherwise.
    return Dialog(connected ? dkInformation : dkError, ConnectionTestText(test));
}

// The about box with the supplier's four contact texts in the settings file of a program folder
// of its own.
QWidget* AboutBoxWithContacts()
{
    // Static, so the folder and its settings file remain while the about box is alive; the
    // variable is set before GetSettingsFilePath so that the path lies in this folder.
    static QTemporaryDir folder;
    qputenv("TARVIK_COMMON_APPDATA", QFile::encodeName(folder.path()));
    QFile settings(QString::fromStdString(GetSettingsFilePath()));
    // If the file cannot be opened, the about box is built without the contact texts.
    if (settings.open(QIODevice::WriteOnly))
        settings.write(
            QStringLiteral("[Public]\r\n_AboutPhone=+966 11 555 0100\r\n_AboutMail=support@supplier.example\r\n"
                           "_AboutSite=www.supplier.example\r\n_AboutLocation=الرياض، حي العليا، طريق الملك فهد\r\n")
                .toUtf8());
    // Closed here so the text is written out before the about box reads the file.
    settings.close();
    return new TfrmAbout;
}

// What the main window's status area shows in a shot.
struct TMainStatus {
    std::optional<ServiceState> service;  // none: not installed
    std::optional<ServiceState> receiver; // none: not installed
    bool failedDevice = false;            // the last automatic run: one device failed, else all succeeded
    bool ranBefore = true;                // false: no automatic run yet
    bool autoImport = true;
    std::chrono::seconds pushHeard{10};   // when the receiver last heard the first push terminal
    bool silentDevices = false;           // three devices stopped sending; else the folder of imported data is empty
};

// The operations of the last 30 days of the history window's demo, in which the store stopped
// sending three days ago, and older ones of the two push terminals, which stopped a week ago.
void WriteSilentDevicesOperations()
{
    // Starts from the history window's demo operations in the folder of imported data.
    WriteDemoOperations(ImportedDataDir);
    // Today's day number, the whole part of Now().
    const auto today = static_cast<int32_t>(std::floor(Now()));
    // For terminals 4 and 5, one operation a day from 12 to 7 days back, at midday of each day;
    // the operation number is 900 + id * 20 + back, so terminal 4 a week back is 987.
    for (const auto& [id, name] : {std::pair{4, "بوابة المصنع"}, std::pair{5, "بوابة المخازن"}})
        for (int back = 12; back >= 7; --back)
            test::WriteOperationFile(ImportedDataDir, {id, name, 900 + id * 20 + back, today - back + 0.5,
                                                       test::Punches(2000 + id, today - back, 6)});
}

// The main window over a program folder of its own and the background service in memory; with a
// status, over the demo devices, a push terminal never heard besides, and a run history.
QWidget* MainWindow(const std::optional<TMainStatus>& status)
{
    // Static, so each shot's folder lives on after the window is returned.
    static std::vector<std::unique_ptr<QTemporaryDir>> folders;
    folders.push_back(std::make_unique<QTemporaryDir>());
    // Set before any path is read, so the devices file, push folder, history and settings all land
    // in this folder.
    qputenv("TARVIK_COMMON_APPDATA", QFile::encodeName(folders.back()->path()));
    // Reset to the new folder's initial folder, so an earlier shot's folder is not carried over.
    ImportedDataDir = InitialImportedDataDir();
    const auto backend = std::make_shared<MemoryServiceBackend>();
    // Without a status, a bare main window over an empty backend.
    if (!status)
        return new TfrmMain({backend, nullptr});

    TEnrollDevicesList devices;
    AddDemoDevices(devices, edcEtherNet);
    // Terminal 5 gets no seen file below, so the receiver has never heard it.
    devices.AddDevice(5, "{7D2E4F60-8A1B-4C3D-9E5F-6A7B8C9D0E1F}", "بوابة المخازن", "Stores Gate", "المخازن", "",
                      edtFingerPrint, emtAuto, 0, true, false, 1, edcPush, "", 19200, "", 4370, "", "CQZ7232260456");
    WriteDevicesFile(devices);
    const std::filesystem::path push = push::PushFolderPath();
    std::filesystem::create_directories(push);
    // Only terminal 4 gets a seen file, dated pushHeard before now.
    const std::filesystem::path seen = push::SeenFile(push, 4);
    // Constructing the stream creates the empty file.
    std::ofstream{seen};
    std::filesystem::last_write_time(seen, std::filesystem::file_time_type::clock::now() - status->pushHeard);
    if (status->ranBefore) {
        // Every entry shares one time, the automatic trigger and a zero in the seventh field; only
        // device, result, record count, file and error vary.
        const auto entry = [](const char* device, TRunResult result, int64_t records, const char* file,
                              const char* error) {
            return TRunHistoryEntry{"2026-05-04 12:00:03", kTriggerAutomatic, device, result, records, file, 0, error};
        };
        AppendRunHistory({
            entry("البوابة الرئيسية", TRunResult::Imported, 1234, "D1_2026-05-04_12-00.edf", ""),
            status->failedDevice ? entry("المستودع", TRunResult::NotConnected, 0, "",
                                         "the terminal did not answer (3 tries)")
                                 : entry("المستودع", TRunResult::Imported, 87, "D2_2026-05-04_12-00.edf", ""),
            entry("بوابة المصنع", TRunResult::TooFewRecords, 0, "", ""),
        });
    }
    if (status->silentDevices)
        WriteSilentDevicesOperations();
    AutoImport = status->autoImport;
    // Half a day: noon.
    ImportTime = 0.5;
    // Today, as a local day count.
    LastImportDate = LocalDayCount(std::chrono::system_clock::now());

    auto* window = new TfrmMain({backend, nullptr});
    // The window stops the service as it opens; the shot shows the state it is given.
    if (status->service)
        backend->addService({kImportServiceName, kImportServiceName, "", {}}, status->service);
    if (status->receiver)
        backend->addService({kPushServiceName, kPushServiceName, "", {}}, status->receiver);
    // Called after the services are added, so the status area shows them.
    window->RefreshStatus();
    // Waits up to 60 seconds for the silent-device check; the 50 ms limit on each wait keeps the
    // deadline checked even when no events come.
    const QDeadlineTimer deadline(60000);
    while (window->isCheckingSilentDevices() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return window;
}

QString LongMessage()
{
    QString text;
    // Twelve copies, so the text is long enough to wrap over many lines.
    for (int i = 0; i < 12; ++i)
        text += QStringLiteral("الجهاز (Main Gate 192.168.1.201) غير متصل بالشبكة ");
    return text;
}

const TShot kShots[] = {
    {"message-error", [] { return Dialog(dkError, QStringLiteral("فشل الإتصال")); }},
    {"message-warning", [] { return Dialog(dkWarning, QStringLiteral("الجهاز غير متصل. متأكد من الحفظ")); }},
    {"message-information", [] { return Dialog(dkInformation, QStringLiteral("تم الإتصال بنجاح")); }},
    {"message-confirmation", [] { return Dialog(dkConfirmation, QStringLiteral("متأكد من حذف الجهاز")); }},
    {"message-long", [] { return Dialog(dkWarning, LongMessage()); }},
    {"message-file-error",
     [] {
         return Dialog(dkError, FileErrorText(QStringLiteral("تعذر حفظ الإعدادات في الملف"),
                                              "/var/lib/{C0D3F1A7-5E2B-4C8D-9A6F-3B1E7D2C4A90}/Tarvik.ini",
                                              std::make_error_code(std::errc::permission_denied), "Permission denied",
                                              QStringLiteral("لم تحفظ الإعدادات، يمكن المحاولة مرة أخرى.")));
     }},
    {"plain-message", [] { return NewPlainMessage(QStringLiteral("There are Importing Proccess Working Now")); }},
    {"plain-message-arabic",
     [] { return NewPlainMessage(QStringLiteral("الأجهزة التالية غير متصلة :\rالبوابة الرئيسية\rالمستودع")); }},
    {"plain-message-file-error",
     [] {
         return NewPlainMessage(FileErrorText(QStringLiteral("تعذر حفظ قائمة الأجهزة في الملف"),
                                              "/var/lib/{C0D3F1A7-5E2B-4C8D-9A6F-3B1E7D2C4A90}/Devices.dev",
                                              std::make_error_code(std::errc::no_space_on_device),
                                              "No space left on device",
                                              QStringLiteral("التغييرات باقية في البرنامج وتحفظ مع التغيير التالي.")));
     }},
    {"plain-message-devices-unreadable",
     [] {
         return NewPlainMessage(DevicesListUnreadableText("/var/lib/{C0D3F1A7-5E2B-4C8D-9A6F-3B1E7D2C4A90}/Devices.dev", {},
                                                          "not a packed file (no \"HC7\" mark)"));
     }},
    {"folder-dialog", [] { return new TFolderDialog; }},
    {"about", [] { return new TfrmAbout; }},
    {"about-contacts", AboutBoxWithContacts},
    {"devices", [] { return DevicesWindow(edcEtherNet, false); }},
    {"devices-serial", [] { return DevicesWindow(edcSerial, false); }},
    {"devices-push", [] { return DevicesWindow(edcPush, false); }},
    {"devices-add", [] { return DevicesWindow(edcEtherNet, true); }},
    {"devices-testing", [] { return DevicesWindow(edcEtherNet, false, true); }},
    {"message-connection-facts", [] { return ConnectionTestMessage(true); }},
    {"message-connection-failed", [] { return ConnectionTestMessage(false); }},
    {"settings",
     [] {
         // Filled explicitly, since the window is not opened through OpenSettingsWindow here.
         auto* settings = new TfrmSettings;
         settings->loadSettingsToControls();
         return settings;
     }},
    {"import", [] { return ImportWindowShot(TImportShot::Idle); }},
    {"import-running", [] { return ImportWindowShot(TImportShot::Running); }},
    {"import-done", [] { return ImportWindowShot(TImportShot::Done); }},
    {"operations", [] { return OperationsWindowShot(TOperationsShot::List); }},
    {"operations-search", [] { return OperationsWindowShot(TOperationsShot::Search); }},
    {"operations-held", [] { return OperationsWindowShot(TOperationsShot::Held); }},
    {"main-first-steps", [] { return MainWindow(std::nullopt); }},
    {"main-running-all-good",
     [] {
         // Fields in declaration order: service, receiver, failedDevice, ranBefore, autoImport,
         // pushHeard; silentDevices stays false except in the last shot.
         return MainWindow(TMainStatus{ServiceState::Running, ServiceState::Running, false, true, true, 10s});
     }},
    {"main-stopped-one-failed",
     [] {
         return MainWindow(TMainStatus{ServiceState::Stopped, ServiceState::Running, true, true, true, 10min});
     }},
    {"main-not-installed-no-run",
     [] {
         // Neither service installed, no automatic run yet, automatic import off, and the first
         // push terminal last heard 26 hours ago.
         return MainWindow(TMainStatus{std::nullopt, std::nullopt, false, false, false, 26h});
     }},
    {"main-silent-devices",
     [] {
         return MainWindow(TMainStatus{ServiceState::Running, ServiceState::Running, false, true, true, 24h * 7, true});
     }},
};

} // namespace

std::span<const TShot> Shots()
{
    // A span over the whole static table; it stays valid for the life of the program.
    return kShots;
}

} // namespace tarvik
