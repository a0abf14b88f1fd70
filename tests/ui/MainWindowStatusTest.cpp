// The main window's status area over a program folder of its own: the import service's states and
// the button that installs or starts it, the last automatic run as the service's run wrote it in
// the run history, the next run, the receiver and the push terminals' last calls, and the first
// steps while no device is defined.
#include <QDate>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <stop_token>

#include "ImportJob.h"
#include "MainWindowSupport.h"
#include "TerminalSim.h"
#include "core/EnrollDevicesList.h"
#include "env/DevicesFile.h"
#include "env/RunHistory.h"
#include "env/Settings.h"
#include "import/ImportSchedule.h"
#include "push/PushFiles.h"
#include "service/SystemdUnit.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowStatus.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::MainWindowFixture;
using test::ModalWatch;

// The text without the marks that keep names and times apart from the right-to-left text around them.
QString WithoutIsolates(QString text)
{
    for (const char16_t mark : {u'\u2066', u'\u2067', u'\u2068', u'\u2069'})
        text.remove(QChar(mark));
    return text;
}

class MainWindowStatusTest : public MainWindowFixture {
protected:
    std::unique_ptr<TfrmMain> Open() { return std::make_unique<TfrmMain>(control); }

    static QLabel* Label(TfrmMain& window, const char* name)
    {
        return window.findChild<QLabel*>(QString::fromLatin1(name));
    }
    static QPushButton* ServiceButton(TfrmMain& window)
    {
        return window.findChild<QPushButton*>(QStringLiteral("btnService"));
    }

    void AddNetworkDevice(const std::string& name, int port)
    {
        devices.AddDevice(devices.getNewId(), "", name, name, "", "", edtFingerPrint, emtAuto, 0, true, false, 0,
                          edcEtherNet, "", 0, "127.0.0.1", port, "");
    }
    // A push device, not imported by the runs: the receiver's marks are all the status reads of it.
    int32_t AddPushDevice(const std::string& name)
    {
        const int32_t id = devices.getNewId();
        devices.AddDevice(id, "", name, name, "", "", edtFingerPrint, emtAuto, 0, false, false, 1, edcPush, "", 0, "",
                          0, "")
            .DeviceSerialNo = "SERIAL-" + name;
        return id;
    }
    // The receiver heard the terminal of device `id` this long ago.
    static void Heard(int32_t id, std::chrono::seconds ago)
    {
        const fs::path folder = push::PushFolderPath();
        fs::create_directories(folder);
        const fs::path seen = push::SeenFile(folder, id);
        test::WriteFile(seen, "");
        fs::last_write_time(seen, fs::file_time_type::clock::now() - ago);
    }

    // The service's automatic run of every active device of the device list, as `tarvik-service
    // run` makes it at the import time.
    void RunAutomaticImport()
    {
        WriteDevicesFile(devices);
        LoadSettings();
        daemon::TServiceSettings settings;
        settings.parallelImports = 1;
        settings.retryDelay = 0s;
        daemon::TJobOutput output;
        output.message = [](TEnrollLogType, const std::string&) {};
        output.devices.line = [](std::size_t, const std::string&, TEnrollLogType, const std::string&) {};
        output.devices.ended = [](std::size_t, const TDeviceReport&) {};
        const std::stop_source stop;
        const daemon::TJobStatus status = daemon::RunImportJob(settings, {}, kTriggerAutomatic, output, stop.get_token());
        ASSERT_TRUE(status == daemon::TJobStatus::Succeeded || status == daemon::TJobStatus::DevicesFailed);
    }

    TEnrollDevicesList devices;
    // A terminal that refuses is given up at once, not after the connection deadline.
    test::ScopedEnv connectTimeout{"TARVIK_CONNECT_TIMEOUT_MS", "300"};
};

TEST_F(MainWindowStatusTest, TheServiceButtonInstallsAndStartsTheServiceAndTheStateFollows)
{
    AddNetworkDevice("Gate A", 4370);
    WriteDevicesFile(devices);
    const auto window = Open();
    QLabel* state = Label(*window, "lblService");
    QPushButton* button = ServiceButton(*window);
    EXPECT_TRUE(state->text().contains(QStringLiteral("غير مثبتة"))) << state->text().toStdString();
    ASSERT_FALSE(button->isHidden());
    EXPECT_EQ(button->text(), QStringLiteral("تثبيت الخدمة"));

    button->click();
    EXPECT_EQ(ServiceStateNow(), ServiceState::Stopped);
    EXPECT_TRUE(state->text().contains(QStringLiteral("متوقفة"))) << state->text().toStdString();
    ASSERT_FALSE(button->isHidden());
    EXPECT_EQ(button->text(), QStringLiteral("تشغيل الخدمة"));

    button->click();
    EXPECT_EQ(ServiceStateNow(), ServiceState::Running);
    EXPECT_TRUE(state->text().contains(QStringLiteral("تعمل"))) << state->text().toStdString();
    EXPECT_TRUE(button->isHidden());
    EXPECT_EQ(backend->requests(), (std::vector<std::string>{"create Tarvik", "start Tarvik"}));
}

TEST_F(MainWindowStatusTest, TheLastAutomaticRunAsTheServiceWroteItInTheRunHistory)
{
    sim::TerminalSimOptions options;
    options.generatedRecords = 12;
    sim::TerminalSim terminal(options);
    AddNetworkDevice("Gate A", terminal.Port());
    WriteDevicesFile(devices);
    const auto window = Open();
    QLabel* lastRun = Label(*window, "lblLastRun");
    EXPECT_TRUE(lastRun->text().contains(QStringLiteral("لم يتم بعد"))) << lastRun->text().toStdString();

    RunAutomaticImport();
    window->RefreshStatus();
    EXPECT_TRUE(lastRun->text().contains(QStringLiteral("نجح لكل الأجهزة"))) << lastRun->text().toStdString();
    EXPECT_TRUE(lastRun->toolTip().isEmpty());

    // A second device, on a port where nothing listens.
    AddNetworkDevice("Gate B", 1);
    RunAutomaticImport();
    window->RefreshStatus();
    const auto history = ReadRunHistory();
    ASSERT_EQ(history.size(), 3u);
    EXPECT_TRUE(WithoutIsolates(lastRun->text()).contains(QString::fromStdString(history.back().Time.substr(0, 16))))
        << lastRun->text().toStdString();
    EXPECT_TRUE(lastRun->text().contains(QStringLiteral("فشل 1 من 2"))) << lastRun->text().toStdString();
    EXPECT_EQ(WithoutIsolates(lastRun->toolTip()), QStringLiteral("Gate B"));

    // A click on the failure names the devices with their errors.
    ModalWatch watch;
    emit lastRun->linkActivated(QStringLiteral("failed"));
    ASSERT_EQ(watch.shown.size(), 1u);
    EXPECT_TRUE(WithoutIsolates(watch.shown[0])
                    .contains(QStringLiteral("Gate B: ") + QString::fromStdString(history.back().Error)))
        << watch.shown[0].toStdString();
    EXPECT_FALSE(watch.shown[0].contains(QStringLiteral("Gate A")));
}

TEST_F(MainWindowStatusTest, TheNextRunIsTomorrowsOnceTodaysRanAndNoneWhileTheAutomaticImportIsOff)
{
    AddNetworkDevice("Gate A", 4370);
    WriteDevicesFile(devices);
    WriteSettings("setAutoImport=1\r\n_ImportTime=12:00:00\r\n");
    LoadSettings();
    LastImportDate = LocalDayCount(std::chrono::system_clock::now());
    const auto window = Open();
    QLabel* next = Label(*window, "lblNextRun");
    const QString tomorrow = QDate::currentDate().addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    EXPECT_TRUE(WithoutIsolates(next->text()).contains(tomorrow + QStringLiteral(" 12:00")))
        << next->text().toStdString();

    AutoImport = false;
    window->RefreshStatus();
    EXPECT_TRUE(next->text().contains(QStringLiteral("متوقف من الإعدادات"))) << next->text().toStdString();
}

TEST_F(MainWindowStatusTest, TheReceiverAndWhenEachPushTerminalWasLastHeard)
{
    Heard(AddPushDevice("Yard"), 10s);
    Heard(AddPushDevice("Dock"), 10min);
    AddPushDevice("Roof");
    WriteDevicesFile(devices);
    const auto window = Open();
    QLabel* receiver = Label(*window, "lblReceiver");
    QLabel* heard = Label(*window, "lblPushDevices");
    EXPECT_TRUE(receiver->text().contains(QStringLiteral("غير مثبت"))) << receiver->text().toStdString();
    EXPECT_FALSE(heard->isHidden());
    EXPECT_EQ(WithoutIsolates(heard->toolTip()), QStringLiteral("Yard: منذ 10 ثوان\nDock: منذ 10 دقائق\nRoof: لم يتصل بعد"));
    // Heard within the last three minutes counts as connected, and shows so.
    EXPECT_TRUE(heard->text().contains(QStringLiteral("color:#2e7d32\">منذ 10 ثوان"))) << heard->text().toStdString();
    EXPECT_TRUE(heard->text().contains(QStringLiteral("color:#c62828\">منذ 10 دقائق"))) << heard->text().toStdString();

    backend->addService({kPushServiceName, kPushServiceName, "", {}}, ServiceState::Running);
    window->RefreshStatus();
    EXPECT_TRUE(receiver->text().contains(QStringLiteral("يعمل"))) << receiver->text().toStdString();
}

TEST(MainWindowStatusTexts, HowLongAgoATerminalWasHeard)
{
    const struct {
        std::optional<std::chrono::seconds> ago;
        const char* text;
    } cases[] = {
        {std::nullopt, "لم يتصل بعد"},  {0s, "الآن"},       {1s, "منذ ثانية"},
        {2s, "منذ ثانيتين"},           {3s, "منذ 3 ثوان"},        {10s, "منذ 10 ثوان"},
        {11s, "منذ 11 ثانية"},         {59s, "منذ 59 ثانية"},     {60s, "منذ دقيقة"},
        {10min + 59s, "منذ 10 دقائق"}, {2h, "منذ ساعتين"},        {23h, "منذ 23 ساعة"},
        {24h * 5, "منذ 5 أيام"},       {24h * 12, "منذ 12 يوما"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HeardAgoText(c.ago), QString::fromUtf8(c.text)) << c.text;
}

TEST_F(MainWindowStatusTest, WithoutDevicesTheAreaSaysWhatToDoFirst)
{
    const auto window = Open();
    QLabel* firstSteps = Label(*window, "lblFirstSteps");
    EXPECT_FALSE(firstSteps->isHidden());
    EXPECT_TRUE(firstSteps->text().contains(QStringLiteral("\"تعريف الأجهزة\""))) << firstSteps->text().toStdString();
    for (const char* row : {"lblLastRun", "lblNextRun", "lblReceiver", "lblPushDevices"})
        EXPECT_TRUE(Label(*window, row)->isHidden()) << row;
    EXPECT_FALSE(Label(*window, "lblService")->isHidden());

    window->DevicesList().AddDevice(1, "", "Gate A", "Gate A", "", "", edtFingerPrint, emtAuto, 0, true, false, 0,
                                    edcEtherNet, "", 0, "127.0.0.1", 4370, "");
    window->RefreshStatus();
    EXPECT_TRUE(firstSteps->isHidden());
    EXPECT_FALSE(Label(*window, "lblLastRun")->isHidden());
}

TEST_F(MainWindowStatusTest, TheStatusFollowsTheRunHistoryByItselfWhileTheWindowIsOpen)
{
    AddNetworkDevice("Gate A", 4370);
    WriteDevicesFile(devices);
    const auto window = Open();
    QLabel* lastRun = Label(*window, "lblLastRun");
    TRunHistoryEntry failed;
    failed.Time = "2026-05-04 12:00:03";
    failed.Trigger = kTriggerAutomatic;
    failed.Device = "Gate A";
    failed.Result = TRunResult::NotConnected;
    AppendRunHistory({failed});
    EXPECT_TRUE(QTest::qWaitFor([&] { return lastRun->text().contains(QStringLiteral("فشل 1 من 1")); },
                                3 * TfrmMain::kStatusRefreshMs))
        << lastRun->text().toStdString();
}

} // namespace
} // namespace tarvik
