// The main window's status area over a program folder of its own: the import service's states and
// the button that installs or starts it, the last automatic run as the service's run wrote it in
// the run history, the next run, the devices that stopped sending as the operation files of the
// folder of imported data show them, the receiver and the push terminals' last calls, and the
// first steps while no device is defined.
#include <QDate>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <stop_token>

#include "ImportJob.h"
#include "LayoutCheck.h"
#include "MainWindowSupport.h"
#include "OperationFiles.h"
#include "TerminalSim.h"
#include "core/DayTime.h"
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

    // Operation files of device `id`, one a day with two punches from `from` days back to `to`
    // days back, each saved as an import saves it in the folder of imported data.
    void WritePunchDays(int32_t id, const std::string& name, int from, int to)
    {
        for (int back = from; back >= to; --back)
            test::WriteOperationFile(imported,
                                     {id, name, ++operId, today - back + 0.5, test::Punches(id, today - back, 2)});
    }
    // Waits, with a bound, for the reading of the operation files to end.
    static bool SilentDevicesChecked(TfrmMain& window)
    {
        return QTest::qWaitFor([&] { return !window.isCheckingSilentDevices(); }, 30000);
    }

    TEnrollDevicesList devices;
    const std::string imported = (fs::path(folder) / "Imported").string();
    const int32_t today = static_cast<int32_t>(std::floor(Now()));
    int32_t operId = 0;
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

    // The devices that stopped sending are not a row of the first steps, even once known.
    ASSERT_TRUE(SilentDevicesChecked(*window));
    EXPECT_TRUE(Label(*window, "lblSilentDevices")->isHidden());

    window->DevicesList().AddDevice(1, "", "Gate A", "Gate A", "", "", edtFingerPrint, emtAuto, 0, true, false, 0,
                                    edcEtherNet, "", 0, "127.0.0.1", 4370, "");
    window->RefreshStatus();
    EXPECT_TRUE(firstSteps->isHidden());
    EXPECT_FALSE(Label(*window, "lblLastRun")->isHidden());
    ASSERT_TRUE(SilentDevicesChecked(*window));
    EXPECT_FALSE(Label(*window, "lblSilentDevices")->isHidden());
}

TEST_F(MainWindowStatusTest, NamesTheActiveDevicesOfTheListThatStoppedSending)
{
    // The gate's last punches, yesterday's, are in an import that spans two days: only its records
    // tell its days.
    AddNetworkDevice("البوابة الرئيسية", 4370);
    WritePunchDays(1, "البوابة الرئيسية", 10, 3);
    auto twoDays = test::Punches(1, today - 2, 2);
    for (const TEnrollMovement& move : test::Punches(1, today - 1, 2))
        twoDays.push_back(move);
    test::WriteOperationFile(imported, {1, "البوابة الرئيسية", ++operId, today + 0.5, twoDays});
    AddNetworkDevice("Store (West)", 4370);
    WritePunchDays(2, "المستودع", 10, 3); // renamed in the list since
    // Taken out of the imports, and removed from the list: silent on purpose.
    AddNetworkDevice("قاعة التدريب", 4370);
    devices[2].DeviceActive = false;
    WritePunchDays(3, "قاعة التدريب", 10, 5);
    WritePunchDays(9, "الفرع القديم", 10, 4);
    WriteDevicesFile(devices);

    const auto window = Open();
    QLabel* silent = Label(*window, "lblSilentDevices");
    ASSERT_TRUE(SilentDevicesChecked(*window));
    ASSERT_FALSE(silent->isHidden());
    EXPECT_EQ(WithoutIsolates(silent->toolTip()), QStringLiteral("Store (West) منذ 3 أيام"));
    EXPECT_TRUE(WithoutIsolates(silent->text()).contains(QStringLiteral("أجهزة توقفت عن الإرسال: Store (West) ")))
        << silent->text().toStdString();
    EXPECT_TRUE(silent->text().contains(QStringLiteral("color:#c62828\">منذ 3 أيام"))) << silent->text().toStdString();
    for (const char* quiet : {"البوابة", "قاعة", "الفرع", "المستودع"})
        EXPECT_FALSE(silent->text().contains(QString::fromUtf8(quiet))) << quiet;
}

TEST_F(MainWindowStatusTest, ManySilentDevicesCollapseIntoHowManyMoreWithAllOfThemOnHover)
{
    constexpr int kSilent = 7;
    QStringList expected;
    for (int id = 1; id <= kSilent; ++id) {
        const std::string name = "جهاز الفرع رقم " + std::to_string(id);
        AddNetworkDevice(name, 4370);
        WritePunchDays(id, name, 9, 4);
        expected << QString::fromStdString(name) + QStringLiteral(" منذ 4 أيام");
    }
    WriteDevicesFile(devices);

    const auto window = Open();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QLabel* silent = Label(*window, "lblSilentDevices");
    ASSERT_TRUE(SilentDevicesChecked(*window));
    EXPECT_EQ(WithoutIsolates(silent->toolTip()), expected.join(QChar(10)));
    // The first devices by name, then how many more: every device is either named or counted.
    int named = 0;
    while (named < kSilent && silent->text().contains(expected[named].section(QChar(' '), 0, 3)))
        ++named;
    ASSERT_GE(named, 1) << silent->text().toStdString();
    ASSERT_LT(named, kSilent) << silent->text().toStdString();
    EXPECT_TRUE(silent->text().endsWith(QStringLiteral("، و%1 أجهزة أخرى").arg(kSilent - named)))
        << silent->text().toStdString();
    const QStringList problems = test::LayoutProblems(window.get());
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QChar(10)).toStdString();
}

TEST_F(MainWindowStatusTest, TheSilentDevicesRowFollowsANewOperationFileOnTheNextRefresh)
{
    AddNetworkDevice("المستودع", 4370);
    WritePunchDays(1, "المستودع", 8, 3);
    WriteDevicesFile(devices);
    const auto window = Open();
    QLabel* silent = Label(*window, "lblSilentDevices");
    ASSERT_TRUE(SilentDevicesChecked(*window));
    EXPECT_TRUE(silent->text().contains(QStringLiteral("المستودع"))) << silent->text().toStdString();

    // The device's terminal sends again: an import of today's punches.
    WritePunchDays(1, "المستودع", 0, 0);
    window->RefreshStatus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return silent->text().contains(QStringLiteral("لا يوجد")); }, 30000))
        << silent->text().toStdString();
    EXPECT_TRUE(silent->text().contains(QStringLiteral("color:#2e7d32\">لا يوجد"))) << silent->text().toStdString();
    EXPECT_FALSE(silent->text().contains(QStringLiteral("المستودع")));
}

TEST_F(MainWindowStatusTest, OneReadingOfTheOperationFilesAtATimeAndClosingTheWindowStopsIt)
{
    // Imports that span two days each: every file's records are read.
    AddNetworkDevice("المستودع", 4370);
    for (int back = 29; back >= 1; --back) {
        auto moves = test::Punches(7, today - back - 1, 40);
        for (const TEnrollMovement& move : test::Punches(8, today - back, 40))
            moves.push_back(move);
        test::WriteOperationFile(imported, {1, "المستودع", ++operId, today - back + 0.5, moves});
    }
    WriteDevicesFile(devices);

    auto window = Open();
    QSignalSpy readings(window->findChild<QObject*>(QStringLiteral("tskSilentDevices")), SIGNAL(finished()));
    // The window opened with a reading under way; refreshes meanwhile leave it to end.
    ASSERT_TRUE(window->isCheckingSilentDevices());
    window->RefreshStatus();
    window->RefreshStatus();
    ASSERT_TRUE(SilentDevicesChecked(*window));
    EXPECT_EQ(readings.count(), 1);
    EXPECT_TRUE(Label(*window, "lblSilentDevices")->text().contains(QStringLiteral("لا يوجد")));
    // A refresh once it ended reads again.
    window->RefreshStatus();
    EXPECT_TRUE(window->isCheckingSilentDevices());
    ASSERT_TRUE(SilentDevicesChecked(*window));
    EXPECT_EQ(readings.count(), 2);

    // A window closed in the middle of its reading waits for it to stop, never for the whole folder.
    window = Open();
    ASSERT_TRUE(window->isCheckingSilentDevices());
    window->close();
    window.reset();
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
