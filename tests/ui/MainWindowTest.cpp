// The main window: its controls, the background service stopped while it lives and started after
// it only with the automatic import on, the device list file read at creation and written at every
// change of the list, and the handlers of the tool bar and the import button.
#include <sys/stat.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>

#include "DevicesWindowSupport.h"
#include "MainWindowSupport.h"
#include "ModalDriver.h"
#include "TerminalSim.h"
#include "core/EnrollDevicesList.h"
#include "env/PackedFile.h"
#include "env/Settings.h"
#include "service/ServiceManager.h"
#include "ui/MainWindow.h"
#include "ui/QtServiceTimer.h"
#include "ui/STPanel.h"

namespace tarvik {
namespace {

using test::MainWindowFixture;
using test::ModalWatch;

void AddTerminal(TEnrollDevicesList& devices, int id, const std::string& name)
{
    devices.AddDevice(id, "{00000000-0000-0000-0000-00000000000" + std::to_string(id) + "}", name, name + " E", "gate",
                      "", edtFingerPrint, emtAuto, 0, true, true, 0, edcEtherNet, "", 9600,
                      "192.168.1." + std::to_string(id), 4370, "77");
}

// The names of the devices in the device list file as it is now; nothing when it cannot be read.
std::optional<std::vector<std::string>> DevicesInFile()
{
    std::string text;
    TEnrollDevicesList read;
    // Either failure gives nullopt, so an unreadable file stays apart from a file that holds an
    // empty list, which is what a delete of the last device leaves.
    if (!ReadPackedText(GetDevicesFilePath(), text) || !read.LoadFromJson(text))
        return std::nullopt;
    std::vector<std::string> names;
    for (int i = 0; i < read.Count(); ++i)
        names.push_back(read[i].DeviceName);
    return names;
}

// The inode number of the file, or 0 when `stat` fails. The same number before and after shows
// that the file was not replaced by a newly created one.
ino_t FileIdentity(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

class MainWindowTest : public MainWindowFixture {
protected:
    // Unlike the status tests, the window is shown and exposed here, so geometry and visibility
    // can be checked. EXPECT is used rather than ASSERT because gtest's fatal assertions can only
    // stand in functions returning void.
    std::unique_ptr<TfrmMain> Open()
    {
        auto window = std::make_unique<TfrmMain>(control);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    // `findChild` searches every level below `window`, so tool bar buttons are found from the
    // window too. It gives null when no child of that type has the name.
    template <class T> static T* Child(QWidget* window, const char* name)
    {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
};

TEST_F(MainWindowTest, IsABorderlessFixedRightToLeftWindowWithItsControls)
{
    const auto window = Open();
    EXPECT_EQ(window->objectName(), QStringLiteral("frmMain"));
    // Equal minimum and maximum sizes make the window fixed: it cannot be resized.
    EXPECT_EQ(window->size(), QSize(480, 479)); // the status area under the buttons
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(window->layoutDirection(), Qt::RightToLeft);

    auto* toolBar = Child<TSTPanel>(window.get(), "pnlToolBar");
    ASSERT_NE(toolBar, nullptr);
    EXPECT_EQ(toolBar->geometry(), QRect(0, 0, 480, 41));
    EXPECT_EQ(toolBar->caption(), QStringLiteral("Tarvik"));
    // Left to right along the tool bar, every one whole inside it.
    const char* const toolBarOrder[] = {"btnClose", "btnMinimize", "btnAbout", "Button3", "btnSettings"};
    // The right edge of the previous button. Each next button must start at or after it, so the
    // order is checked, and two buttons may share that one edge pixel.
    int left = 0;
    for (const char* name : toolBarOrder) {
        auto* button = Child<QPushButton>(toolBar, name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(button->isVisible()) << name;
        EXPECT_GE(button->x(), left) << name;
        EXPECT_TRUE(toolBar->rect().contains(button->geometry())) << name;
        left = button->geometry().right();
    }
    // `right()` is `left + width - 1`, so a button flush with the right of the 480-wide bar ends
    // at 479.
    EXPECT_EQ(Child<QPushButton>(toolBar, "btnClose")->geometry().left(), 0);
    EXPECT_EQ(Child<QPushButton>(toolBar, "btnClose")->size(), QSize(49, 39));
    EXPECT_EQ(Child<QPushButton>(toolBar, "btnSettings")->geometry().right(), 479);
    auto* button3 = Child<QPushButton>(toolBar, "Button3");
    EXPECT_EQ(button3->text(), QStringLiteral("uninstall service"));
    EXPECT_EQ(button3->size(), QSize(201, 33));

    const struct {
        const char* name;
        const char* caption;
    } mainButtons[] = {{"btnImport", "إستيراد البيانات"},
                       {"btnDevices", "تعريف الأجهزة"},
                       {"btnSettings2", "الإعدادات"},
                       {"btnOperations", "سجل عمليات الإستيراد"}};
    // Each main button must start below the bottom of the one before it, beginning under the
    // picture.
    int top = Child<QLabel>(window.get(), "Image1")->geometry().bottom();
    for (const auto& expected : mainButtons) {
        auto* button = Child<QPushButton>(window.get(), expected.name);
        ASSERT_NE(button, nullptr) << expected.name;
        EXPECT_EQ(button->text(), QString::fromUtf8(expected.caption));
        EXPECT_EQ(button->size(), QSize(389, 47));
        EXPECT_GT(button->y(), top) << expected.name << ": one row under the other";
        EXPECT_GE(button->width(), button->sizeHint().width()) << expected.name << ": the caption fits";
        // The button's bottom-right corner, mapped into window coordinates, must lie inside the
        // window, so no button is cut off.
        EXPECT_TRUE(window->rect().contains(button->mapTo(window.get(), button->rect().bottomRight())));
        top = button->geometry().bottom();
    }
    // These controls must exist, since a null from Child would be dereferenced, but stay hidden.
    for (const char* hidden : {"Button1", "Button2", "STPanel1"})
        EXPECT_FALSE(Child<QWidget>(window.get(), hidden)->isVisible()) << hidden;
}

TEST_F(MainWindowTest, PopupMenuOfTheTrayIconWhichStaysHidden)
{
    const auto window = Open();
    auto* tray = window->findChild<QSystemTrayIcon*>(QStringLiteral("TrayIcon"));
    ASSERT_NE(tray, nullptr);
    EXPECT_FALSE(tray->isVisible());
    QMenu* menu = tray->contextMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), QStringLiteral("PopupMenu1"));

    const struct {
        const char* name;
        const char* caption;
    } items[] = {{"miImportData", "إستيراد البيانات"},
                 {"miDevices", "إدارة أجهزة الدوام"},
                 {"miSettings", "الإعدادات"},
                 {"N4", nullptr},
                 {"miReport", "تقرير"},
                 {"N6", nullptr},
                 {"miExit", "الخروج من البرنامج"}};
    const QList<QAction*> actions = menu->actions();
    // Separators carry a null caption. The count must match exactly, so an extra or missing item
    // fails before the loop.
    ASSERT_EQ(actions.size(), std::size(items));
    for (std::size_t i = 0; i < std::size(items); ++i) {
        EXPECT_EQ(actions[int(i)]->objectName(), QString::fromLatin1(items[i].name));
        EXPECT_EQ(actions[int(i)]->isSeparator(), items[i].caption == nullptr) << items[i].name;
        if (items[i].caption) {
            EXPECT_EQ(actions[int(i)]->text(), QString::fromUtf8(items[i].caption));
        }
    }
}

TEST_F(MainWindowTest, CreationStopsARunningServiceAndDestructionStartsItOnlyWithTheAutomaticImport)
{
    const struct {
        const char* settings;
        bool started;
    } cases[] = {{"setAutoImport=1\r\n", true}, {"setAutoImport=0\r\n", false}, {"", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        // Each case starts over: settings reset, a running service, and an empty request log. The
        // counts below then cover only this window's stop and, on destruction, its start.
        ResetSettings();
        backend->remove("Tarvik");
        AddService(ServiceState::Running);
        backend->clearRequests();
        WriteSettings(c.settings);
        {
            // The window is destroyed at the end of this block, and that destruction is what may
            // start the service again.
            const auto window = Open();
            EXPECT_EQ(ServiceStateNow(), ServiceState::Stopped);
            EXPECT_EQ(backend->requests(), std::vector<std::string>{"stop Tarvik"});
        }
        EXPECT_EQ(ServiceStateNow(), c.started ? ServiceState::Running : ServiceState::Stopped);
        EXPECT_EQ(backend->requests().size(), c.started ? 2u : 1u);
    }
}

TEST_F(MainWindowTest, TheAutomaticImportAsItIsWhenTheWindowCloses)
{
    AddService(ServiceState::Running);
    WriteSettings("setAutoImport=1\r\n");
    auto window = Open();
    // The settings window switched it off while the program ran.
    AutoImport = false;
    // Destroying the window reads the automatic import as it is in memory now, not as the settings
    // file gave it at creation.
    window.reset();
    EXPECT_EQ(ServiceStateNow(), ServiceState::Stopped);
}

TEST_F(MainWindowTest, StopAtCreationIsAwaitedOnTheWindowsEventLoop)
{
    // The manager's timer is the Qt one: the wait for the stop ends on the window's thread.
    backend->setSettlesAtOnce(false);
    AddService(ServiceState::Running);
    // The backend no longer settles at once, so the stop stays pending until the state is set by
    // hand. The Qt timer polls it through the event loop.
    TServiceManager manager(control, std::make_unique<TQtServiceTimer>(), "Tarvik", "Tarvik", GetServiceExePath());
    std::vector<TServiceAction> ended;
    manager.setOnStopBinding([&](TServiceAction action) { ended.push_back(action); });
    ASSERT_TRUE(manager.stop());
    EXPECT_EQ(ServiceStateNow(), ServiceState::StopPending);
    // One turn of the event loop while still StopPending must not report the stop as ended.
    QTest::qWait(0);
    EXPECT_TRUE(ended.empty());
    backend->setState("Tarvik", ServiceState::Stopped);
    // Only after the service reports Stopped does the polling on the event loop call the binding,
    // once, with saStop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ended.empty(); }, 5000));
    EXPECT_EQ(ended, std::vector<TServiceAction>{saStop});
}

TEST_F(MainWindowTest, LoadsTheDeviceListFileWithoutRewritingIt)
{
    TEnrollDevicesList stored;
    AddTerminal(stored, 1, "Main Gate");
    AddTerminal(stored, 2, "Store");
    WritePackedText(GetDevicesFilePath(), stored.GetJSonText());
    // Taken before the window opens. Loading must leave the file as it was, not write it anew.
    const ino_t before = FileIdentity(GetDevicesFilePath());

    const auto window = Open();
    ASSERT_EQ(window->DevicesList().Count(), 2);
    EXPECT_EQ(window->DevicesList()[1].DeviceName, "Store");
    EXPECT_EQ(FileIdentity(GetDevicesFilePath()), before);
}

// A missing file is an empty list without a word; a damaged one is said, with the file and the
// reason, and left as it is until the list changes.
TEST_F(MainWindowTest, AnUnreadableDeviceListFileLeavesTheListEmptyAndADamagedOneIsSaid)
{
    const std::string notPacked = "not a packed file";
    // First a file with damaged content, then, through the null pointer, no file at all.
    for (const std::string* content : {&notPacked, static_cast<const std::string*>(nullptr)}) {
        std::filesystem::remove(GetDevicesFilePath());
        if (content)
            test::WriteFile(GetDevicesFilePath(), *content);
        ModalWatch messages;
        const auto window = Open();
        // One turn of the event loop, so a message shown from it is caught and closed by the
        // watch.
        QTest::qWait(0);
        EXPECT_EQ(window->DevicesList().Count(), 0);
        if (content) {
            ASSERT_EQ(messages.shown.size(), 1u);
            // Zero-width spaces in the message would keep the path from matching, so they are
            // removed first.
            const QString shown = QString(messages.shown[0]).remove(QChar(0x200B));
            EXPECT_TRUE(shown.startsWith(QStringLiteral("تعذر قراءة قائمة الأجهزة من الملف"))) << shown.toStdString();
            EXPECT_TRUE(shown.contains(QString::fromStdString(GetDevicesFilePath()))) << shown.toStdString();
            EXPECT_TRUE(shown.contains(QStringLiteral("not a packed file"))) << "the reason: " << shown.toStdString();
            // The damaged file stays untouched, because the list has not changed.
            EXPECT_EQ(test::ReadFile(GetDevicesFilePath()), notPacked);
        } else {
            EXPECT_TRUE(messages.shown.empty());
        }
        // A missing file is not created just by opening the window.
        EXPECT_EQ(std::filesystem::exists(GetDevicesFilePath()), content != nullptr);
    }
}

TEST_F(MainWindowTest, EveryAddEditAndDeleteInTheDevicesWindowIsInTheFileAtOnce)
{
    // A terminal that answers, so that saving asks nothing.
    sim::TerminalSim terminal(sim::TerminalSimOptions{});
    const auto window = Open();
    std::vector<std::optional<std::vector<std::string>>> inFile;
    bool driven = false;
    // The handler drives the devices window once it shows modally. The click on btnDevices below
    // returns only after the handler closes it.
    test::WhenModalShows<TFrmDevices>([&](TFrmDevices* devices) {
        const auto type = [devices](const char* name, const QString& text) {
            devices->findChild<TSTEdit*>(QString::fromLatin1(name))->edit()->setText(text);
        };
        // Confirmation messages are answered while the button is pressed. If the press started a
        // connection test, it is awaited for up to 20 seconds so that the save has finished before
        // the file is read.
        const auto press = [devices](const char* name) {
            test::MessageWatch confirm;
            QTest::mouseClick(devices->findChild<QAbstractButton*>(QString::fromLatin1(name)), Qt::LeftButton);
            auto* run = devices->findChild<TConnectionTestRun*>();
            if (run->isRunning()) {
                EXPECT_TRUE(QSignalSpy(run, &TConnectionTestRun::finished).wait(20000));
            }
        };
        press("btnAdd");
        type("edtDeviceName", QStringLiteral("البوابة"));
        devices->findChild<TSTComboBox*>(QStringLiteral("cbConnectType"))->combo()->setCurrentIndex(edcEtherNet);
        type("edtIpAddress", QStringLiteral("127.0.0.1"));
        type("edtIpPort", QString::number(terminal.Port()));
        press("btnSave");
        // A snapshot of the file after each step, so each change is proved to be written at once,
        // not only at the end.
        inFile.push_back(DevicesInFile());
        press("btnEdit");
        type("edtDeviceName", QStringLiteral("Main Gate"));
        press("btnSave");
        inFile.push_back(DevicesInFile());
        press("btnDelete");
        inFile.push_back(DevicesInFile());
        driven = true;
        devices->close();
    });
    QTest::mouseClick(Child<QPushButton>(window.get(), "btnDevices"), Qt::LeftButton);
    ASSERT_TRUE(driven);
    using Names = std::vector<std::string>;
    // After the delete the file must hold an empty list, not be unreadable, which would give
    // nullopt.
    EXPECT_EQ(inFile, (std::vector<std::optional<Names>>{Names{"البوابة"}, Names{"Main Gate"}, Names{}}));
    EXPECT_EQ(window->DevicesList().Count(), 0);
}

TEST_F(MainWindowTest, AFailedWriteOfTheListIsShownAndTheListKept)
{
    // A folder in the file's place: the file cannot be put there, whoever runs the test.
    std::filesystem::create_directory(GetDevicesFilePath());
    std::unique_ptr<TfrmMain> window;
    {
        // Nor read: that is said at the start.
        ModalWatch opening;
        window = Open();
        // The folder in the file's place already fails the read at start-up: exactly one message.
        ASSERT_EQ(opening.shown.size(), 1u);
        // The system's reason, in Arabic.
        EXPECT_TRUE(opening.shown[0].contains(QStringLiteral("المسار مجلد وليس ملفا"))) << opening.shown[0].toStdString();
    }
    ModalWatch messages;
    // Adding to the window's own list triggers the write. That write fails and shows one message,
    // but the device stays in memory.
    AddTerminal(window->DevicesList(), 1, "Main Gate");
    ASSERT_EQ(messages.shown.size(), 1u);
    // The file may wrap after each folder (a zero-width space follows each "/").
    EXPECT_TRUE(QString(messages.shown[0]).remove(QChar(0x200B)).contains(QString::fromStdString(GetDevicesFilePath())))
        << messages.shown[0].toStdString();
    // The system's reason, in Arabic.
    EXPECT_TRUE(messages.shown[0].contains(QStringLiteral("المسار مجلد وليس ملفا"))) << messages.shown[0].toStdString();
    EXPECT_EQ(window->DevicesList().Count(), 1);

    // Once the file can be written, the next change saves everything.
    std::filesystem::remove(GetDevicesFilePath());
    // With the folder gone, this second change writes both devices, the one kept from the failed
    // write included, and shows no new message.
    AddTerminal(window->DevicesList(), 2, "Store");
    EXPECT_EQ(DevicesInFile(), (std::vector<std::string>{"Main Gate", "Store"}));
    EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(MainWindowTest, ButtonsAndMenuItemsOpenTheirWindowsAndImportWaitsForTheService)
{
    // The message shown, in place of the import window, while the settings say an import is under
    // way.
    const QString refusal = QStringLiteral("There are Importing Proccess Working Now");
    const struct {
        const char* control;
        bool importing;
        QString shown;
    } cases[] = {
        {"btnImport", false, QStringLiteral("frmImportData")},
        {"btnImport", true, refusal},
        {"miImportData", true, QStringLiteral("frmImportData")},
        {"btnDevices", false, QStringLiteral("FrmDevices")},
        {"miDevices", false, QStringLiteral("FrmDevices")},
        {"btnSettings", false, QStringLiteral("frmSettings")},
        {"btnSettings2", false, QStringLiteral("frmSettings")},
        {"miSettings", false, QStringLiteral("frmSettings")},
        {"btnOperations", false, QStringLiteral("frmOperations")},
    };
    const auto window = Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        // Read afresh at each press: the service may start or end an import while the window is open.
        WriteSettings(c.importing ? "set_IsImporting=1\r\n" : "set_IsImporting=0\r\n");
        ModalWatch modal;
        // A name not found as a button is taken as a menu action, which must exist.
        if (auto* button = Child<QPushButton>(window.get(), c.control))
            QTest::mouseClick(button, Qt::LeftButton);
        else
            window->findChild<QAction*>(QString::fromLatin1(c.control))->trigger();
        // Exactly one modal per press, recorded by its object name or, for a message box, by its
        // text.
        EXPECT_EQ(modal.shown, std::vector<QString>{c.shown});
    }
}

TEST_F(MainWindowTest, Button3RemovesTheServiceOnlyWhenItIsInstalled)
{
    const auto window = Open();
    auto* button3 = Child<QPushButton>(window.get(), "Button3");
    // With no service installed, the click sends no request to the service manager.
    button3->click();
    EXPECT_TRUE(backend->requests().empty());

    AddService(ServiceState::Stopped);
    button3->click();
    EXPECT_EQ(backend->requests(), std::vector<std::string>{"remove Tarvik"});
    // Once installed, the click sends one remove request and the service is gone.
    EXPECT_FALSE(backend->service("Tarvik").has_value());
}

TEST_F(MainWindowTest, ToolBarDragsWithTheRightButtonAndMinimizeKeepsTheWindowOnTheTaskBar)
{
    const auto window = Open();
    auto* toolBar = Child<QWidget>(window.get(), "pnlToolBar");
    const QPoint start = window->pos();
    // On the caption, between "uninstall service" and the settings button.
    const QPoint grip(390, 20);
    // The point must hit no child, so the press reaches the tool bar panel itself rather than a
    // button.
    ASSERT_EQ(toolBar->childAt(grip), nullptr);
    QTest::mousePress(toolBar, Qt::RightButton, {}, grip);
    QTest::mouseMove(toolBar, grip + QPoint(25, 10));
    QTest::mouseRelease(toolBar, Qt::RightButton, {}, grip + QPoint(25, 10));
    // The window moves by exactly the drag, 25 right and 10 down.
    EXPECT_EQ(window->pos(), start + QPoint(25, 10));

    Child<QPushButton>(window.get(), "btnMinimize")->click();
    EXPECT_TRUE(window->isMinimized());
    // Minimized yet still visible: the window is not hidden, so it keeps its place on the task
    // bar.
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowTest, CloseButtonAndExitItemCloseTheWindow)
{
    // Each closer gets a fresh window, since the first one is closed by its test.
    for (const char* closer : {"btnClose", "miExit"}) {
        const auto window = Open();
        if (auto* button = Child<QPushButton>(window.get(), closer))
            button->click();
        else
            window->findChild<QAction*>(QString::fromLatin1(closer))->trigger();
        EXPECT_FALSE(window->isVisible()) << closer;
    }
}

} // namespace
} // namespace tarvik
