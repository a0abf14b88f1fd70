// The start of the window program: the administrator warning, the settings, the refusal while the
// background service imports, and the main window with its event loop until it closes.
#include <cerrno>
#include <csignal>
#include <thread>

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "ChildProcess.h"
#include "MainWindowSupport.h"
#include "ModalDriver.h"
#include "TerminalSim.h"
#include "core/EnrollDevicesList.h"
#include "env/PackedFile.h"
#include "env/Settings.h"
#include "ui/EndRequests.h"
#include "ui/ImportWindow.h"
#include "ui/MainWindow.h"
#include "ui/PlainMessage.h"
#include "ui/SettingsWindow.h"
#include "ui/WindowApplication.h"

namespace tarvik {
namespace {

using test::MainWindowFixture;

// What showed while the window program ran, in order: the texts of the plain message boxes
// (answered with OK) and "frmMain" for the main window, which is handed once to `onMainWindow`
// or else closed.
class StartupWatch {
public:
    explicit StartupWatch(std::function<void(TfrmMain&)> onMainWindow = {}) : FOnMainWindow(std::move(onMainWindow))
    {
        FTimer.setInterval(0);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Look(); });
        FTimer.start();
    }

    std::vector<QString> shown;

private:
    void Look()
    {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
            shown.push_back(box->text());
            box->button(QMessageBox::Ok)->click();
            return;
        }
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* main = qobject_cast<TfrmMain*>(window);
            if (main && main->isVisible() && main != FSeen) {
                FSeen = main;
                shown.push_back(QStringLiteral("frmMain"));
                if (FOnMainWindow)
                    FOnMainWindow(*main);
                else
                    main->close();
                return;
            }
        }
        if (FDeadline.hasExpired()) {
            ADD_FAILURE() << "the window program did not end";
            QCoreApplication::exit(1);
        }
    }

    std::function<void(TfrmMain&)> FOnMainWindow;
    QPointer<TfrmMain> FSeen;
    QTimer FTimer;
    QDeadlineTimer FDeadline{10000};
};

class WindowApplicationTest : public MainWindowFixture {
protected:
    // A program that does not end is ended here, so that the test fails rather than hangs.
    void ArmRescue()
    {
        rescue.setSingleShot(true);
        QObject::connect(&rescue, &QTimer::timeout, [this] {
            rescued = true;
            QCoreApplication::exit(1);
        });
        rescue.start(20000);
    }

    // Asks the window program to end from a thread of its own, as the system's requests to stop come.
    void RequestEnd()
    {
        std::thread([this] { ends.Request(); }).join();
    }

    TEndRequests ends;
    QTimer rescue;
    bool rescued = false;
};

// The program's start loads Qt's own Arabic texts: the plain message box's button reads in Arabic.
TEST(WindowProgramLanguage, QtsOwnTextsAreArabic)
{
    QString ok;
    test::WhenModalShows<QMessageBox>([&ok](QMessageBox* box) {
        ok = box->button(QMessageBox::Ok)->text();
        box->button(QMessageBox::Ok)->click();
    });
    ShowPlainMessage(QStringLiteral("رسالة"));
    EXPECT_TRUE(ok.contains(QRegularExpression(QStringLiteral("\\p{Arabic}")))) << ok.toStdString();
    EXPECT_FALSE(ok.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << ok.toStdString();
}

TEST_F(WindowApplicationTest, WarnsWithoutAdministratorRightsAndRefusesWhileTheServiceImports)
{
    const QString accessDenied = QString::fromUtf8(kAccessDeniedMessage);
    const QString importing = QString::fromUtf8(kImportUnderWayMessage);
    const QString mainWindow = QStringLiteral("frmMain");
    const struct {
        int accessError;
        const char* settings;
        std::vector<QString> shown;
    } cases[] = {
        {0, "", {mainWindow}},
        {EACCES, "", {accessDenied, mainWindow}},
        {0, "set_IsImporting=1\r\n", {importing}},
        {EACCES, "set_IsImporting=1\r\n", {accessDenied, importing}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.accessError << " " << c.settings);
        ResetSettings();
        backend->setAccessError(c.accessError);
        backend->remove("Tarvik");
        AddService(ServiceState::Running);
        backend->clearRequests();
        WriteSettings(std::string("setAutoImport=0\r\n") + c.settings);

        StartupWatch watch;
        EXPECT_EQ(RunWindowApplication(control, ends), 0);
        EXPECT_EQ(watch.shown, c.shown);
        // Only the main window touches the service: refused, it is neither stopped nor started.
        const bool opened = c.shown.back() == mainWindow;
        EXPECT_EQ(ServiceStateNow(), opened ? ServiceState::Stopped : ServiceState::Running);
        EXPECT_EQ(backend->requests().empty(), !opened);
    }
}

TEST_F(WindowApplicationTest, WithoutASettingsFileTheMainWindowOpensWithTheInitialSettings)
{
    ASSERT_FALSE(std::filesystem::exists(GetSettingsFilePath()));
    AddService(ServiceState::Running);
    bool initial = false;
    StartupWatch watch([&](TfrmMain& main) {
        initial = AutoImport && ImportedDataDir == InitialImportedDataDir() && ImportTime == 0.5 &&
                  LastImportDate == 0.0 && LastOperationId == 0 && !IsImporting;
        main.close();
    });
    EXPECT_EQ(RunWindowApplication(control, ends), 0);
    EXPECT_EQ(watch.shown, std::vector<QString>{QStringLiteral("frmMain")});
    EXPECT_TRUE(initial);
    // The automatic import is on: the service stopped at the start runs again at the end.
    EXPECT_EQ(backend->requests(), (std::vector<std::string>{"stop Tarvik", "start Tarvik"}));
}

TEST_F(WindowApplicationTest, AnEndAskedForFromAnotherThreadClosesTheMainWindowInOrder)
{
    AddService(ServiceState::Running);
    // The windows may be touched only in their own thread: the request is handed over to it.
    bool inWindowsThread = false;
    QObject::connect(
        &ends, &TEndRequests::requested, &ends,
        [&] { inWindowsThread = QThread::currentThread() == QCoreApplication::instance()->thread(); },
        Qt::DirectConnection);
    ArmRescue();
    StartupWatch watch([this](TfrmMain&) { RequestEnd(); });
    EXPECT_EQ(RunWindowApplication(control, ends), 0);
    EXPECT_FALSE(rescued) << "the program did not end";
    EXPECT_TRUE(inWindowsThread);
    EXPECT_EQ(watch.shown, std::vector<QString>{QStringLiteral("frmMain")});
    // The automatic import is on: the service runs again, as after a close.
    EXPECT_EQ(ServiceStateNow(), ServiceState::Running);
    EXPECT_EQ(backend->requests(), (std::vector<std::string>{"stop Tarvik", "start Tarvik"}));
}

// Asked to end while a message of the start-up shows, the program closes it and ends without
// opening the main window, leaving the service as it was.
TEST_F(WindowApplicationTest, AnEndAskedForDuringTheStartUpEndsItBeforeTheMainWindowOpens)
{
    AddService(ServiceState::Running);
    backend->setAccessError(EACCES);
    backend->clearRequests();
    ArmRescue();
    bool opened = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&opened] {
        for (QWidget* window : QApplication::topLevelWidgets())
            opened = opened || (qobject_cast<TfrmMain*>(window) && window->isVisible());
    });
    look.start(0);
    test::WhenModalShows<QMessageBox>([this](QMessageBox*) { RequestEnd(); });
    EXPECT_EQ(RunWindowApplication(control, ends), 0);
    EXPECT_FALSE(rescued) << "the program did not end";
    EXPECT_FALSE(opened);
    EXPECT_EQ(ServiceStateNow(), ServiceState::Running);
    EXPECT_TRUE(backend->requests().empty());
}

// The system's requests to stop reach the window program as a process of its own, each ending it
// in order: its clean-up starts the service again.
TEST_F(WindowApplicationTest, EachSignalToEndEndsTheWindowProgramInOrder)
{
    WriteSettings("setAutoImport=1\r\n");
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        test::ChildProcess program({TARVIK_WINDOW_PROBE});
        ASSERT_EQ(program.ReadLine(), std::optional<std::string>("frmMain")) << program.Errors();
        program.Signal(signal);
        EXPECT_EQ(program.Wait(), 0) << program.Errors();
        EXPECT_EQ(program.Output(), "frmMain\nstop Tarvik\nstart Tarvik\n");
    }
}

// A modal window runs an event loop of its own inside the program's: an end asked for while it is
// open closes it, and the program ends in order.
TEST_F(WindowApplicationTest, AnEndAskedForWhileAModalWindowIsOpenEndsTheProgramInOrder)
{
    AddService(ServiceState::Running);
    ArmRescue();
    StartupWatch watch([this](TfrmMain& main) {
        test::WhenModalShows<TfrmSettings>([this](TfrmSettings*) { RequestEnd(); });
        main.findChild<QAbstractButton*>(QStringLiteral("btnSettings"))->click();
    });
    EXPECT_EQ(RunWindowApplication(control, ends), 0);
    EXPECT_FALSE(rescued) << "the program did not end";
    EXPECT_EQ(ServiceStateNow(), ServiceState::Running);
    EXPECT_EQ(backend->requests(), (std::vector<std::string>{"stop Tarvik", "start Tarvik"}));
}

// A modal window that cannot close at once (the devices window during a connection test) is
// closed once it can.
TEST_F(WindowApplicationTest, AnEndAskedForClosesAModalWindowThatRefusesAtFirst)
{
    class TBusyDialog : public QDialog {
    public:
        int asked = 0;
        void reject() override
        {
            if (++asked > 2)
                QDialog::reject();
        }
    };
    AddService(ServiceState::Running);
    ArmRescue();
    int asked = 0;
    StartupWatch watch([this, &asked](TfrmMain& main) {
        TBusyDialog busy;
        busy.setParent(&main, Qt::Dialog);
        test::WhenModalShows<QDialog>([this](QDialog*) { RequestEnd(); });
        busy.exec();
        asked = busy.asked;
    });
    EXPECT_EQ(RunWindowApplication(control, ends), 0);
    EXPECT_FALSE(rescued) << "the program did not end";
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(backend->requests(), (std::vector<std::string>{"stop Tarvik", "start Tarvik"}));
}

// Two window programs on one program folder would each write their own device list over the other's:
// the second says that the program is open and ends, leaving the list as it was. The first one's
// hold ends with it, however it ends.
TEST_F(WindowApplicationTest, OneWindowProgramPerProgramFolder)
{
    TEnrollDevicesList stored;
    stored.AddDevice(1, "{D3E0A5B1-7C2F-4E8A-9B61-0F4C2D8E7A15}", "جهاز", "Gate", "", "", edtFingerPrint, emtAuto, 0,
                     true, false, 0, edcEtherNet, "", 0, "127.0.0.1", 4370, "");
    WritePackedText(GetDevicesFilePath(), stored.GetJSonText());
    const std::string listBefore = test::ReadFile(GetDevicesFilePath());
    WriteSettings("setAutoImport=0\r\n");
    const auto opened = [](test::ChildProcess& program) {
        return program.ReadLine() == std::optional<std::string>("frmMain");
    };

    test::ChildProcess first({TARVIK_WINDOW_PROBE});
    ASSERT_TRUE(opened(first)) << first.Errors();
    test::ChildProcess second({TARVIK_WINDOW_PROBE});
    EXPECT_EQ(second.Wait(), 0) << second.Errors();
    EXPECT_EQ(second.Output(), std::string(kAlreadyOpenMessage) + "\n");
    EXPECT_EQ(test::ReadFile(GetDevicesFilePath()), listBefore);

    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(), 0) << first.Errors();
    test::ChildProcess third({TARVIK_WINDOW_PROBE});
    ASSERT_TRUE(opened(third)) << third.Errors();
    third.Signal(SIGKILL);
    EXPECT_EQ(third.Wait(), 128 + SIGKILL);
    test::ChildProcess fourth({TARVIK_WINDOW_PROBE});
    ASSERT_TRUE(opened(fourth)) << fourth.Errors();
    fourth.Signal(SIGTERM);
    EXPECT_EQ(fourth.Wait(), 0) << fourth.Errors();
    EXPECT_EQ(test::ReadFile(GetDevicesFilePath()), listBefore);
}

TEST_F(WindowApplicationTest, AnImportByHandFromTheMainWindowSavesTheTerminalsRecords)
{
    // A device list file that holds a terminal with twelve records, as the demo sets it up.
    sim::TerminalSimOptions options;
    options.generatedRecords = 12;
    sim::TerminalSim terminal(options);
    TEnrollDevicesList stored;
    stored.AddDevice(1, "{D3E0A5B1-7C2F-4E8A-9B61-0F4C2D8E7A15}", "جهاز تجريبي", "Demo terminal", "", "",
                     edtFingerPrint, emtAuto, 0, true, false, 0, edcEtherNet, "", 0, "127.0.0.1", terminal.Port(), "");
    WritePackedText(GetDevicesFilePath(), stored.GetJSonText());

    bool imported = false;
    StartupWatch watch([&](TfrmMain& main) {
        test::WhenModalShows<TfrmImportData>([&](TfrmImportData* window) {
            window->findChild<QAbstractButton*>(QStringLiteral("btnImport"))->click();
            imported = QTest::qWaitFor([window] { return !window->isRunning(); }, 30000);
            window->close();
        });
        main.findChild<QAbstractButton*>(QStringLiteral("btnImport"))->click();
        main.close();
    });
    EXPECT_EQ(RunWindowApplication(control, ends), 0);
    ASSERT_TRUE(imported);
    EXPECT_EQ(watch.shown, std::vector<QString>{QStringLiteral("frmMain")});

    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(ImportedDataDir))
        files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".edf");
    std::string text;
    ASSERT_TRUE(ReadPackedText(GetDevicesFilePath(), text));
    ASSERT_TRUE(stored.LoadFromJson(text));
    ASSERT_EQ(stored.Count(), 1);
    EXPECT_EQ(stored[0].EnrollOperation.OperTotalEnrolls, 12);
}

} // namespace
} // namespace tarvik
