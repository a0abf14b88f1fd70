// One import run at a time on the machine: while one runs (here a window's, held at its terminal),
// an import asked for in another window is refused with the program's message before any terminal
// is contacted, nothing is imported twice, and the lock is free again once the run has ended.
#include <QAbstractButton>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>

#include "ImportWindowSupport.h"
#include "env/ProgramLocks.h"
#include "import/ImportSaving.h"
#include "ui/ImportRun.h"
#include "ui/WindowApplication.h"

namespace tarvik::test {
namespace {

// Holds a simulated terminal at the first transfer of its log until it is let go (or a minute has
// passed), so that the import reading it stays running meanwhile. Counts the connections made.
class TerminalHold {
public:
    // Options for the terminal: `records` records, held by `hold`, which the terminal keeps alive.
    static sim::TerminalSimOptions Options(std::size_t records, const std::shared_ptr<TerminalHold>& hold)
    {
        sim::TerminalSimOptions options = Answering(records);
        options.log = [hold](const std::string& request) { hold->Request(request); };
        return options;
    }

    bool Held()
    {
        const std::lock_guard lock(FLock);
        return FHeld;
    }

    void Release()
    {
        const std::lock_guard lock(FLock);
        FReleased = true;
        FChanged.notify_all();
    }

    int Connections()
    {
        const std::lock_guard lock(FLock);
        return FConnections;
    }

private:
    void Request(const std::string& request)
    {
        std::unique_lock lock(FLock);
        if (request.find(" CONNECT ") != std::string::npos)
            ++FConnections;
        if (request.find(" DATA_REQUEST ") == std::string::npos || FHeld)
            return;
        FHeld = true;
        FChanged.wait_for(lock, std::chrono::minutes(1), [this] { return FReleased; });
    }

    std::mutex FLock;
    std::condition_variable FChanged;
    bool FHeld = false;
    bool FReleased = false;
    int FConnections = 0;
};

class ImportRunLockTest : public ImportWindowTest {
protected:
    void SetUp() override
    {
        ImportWindowTest::SetUp();
        // Made at the program's start; the lock file lives in it.
        std::filesystem::create_directories(programFolder());
        // The held terminal answers within this deadline once it is let go.
        SetSharedSdkFactory([] {
            SdkTimeouts t = WindowTestTimeouts();
            t.answer = std::chrono::seconds(60);
            return CreateNetworkSdk(t);
        });
    }
};

TEST_F(ImportRunLockTest, ASecondImportIsRefusedWhileOneRunsAndNothingIsImportedTwice)
{
    const auto hold = std::make_shared<TerminalHold>();
    sim::TerminalSim& terminal = AddTerminal("A", TerminalHold::Options(9, hold));
    Open();
    Control<QAbstractButton>("btnImport")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hold->Held(); }, 30000)) << "the import did not reach the log";
    EXPECT_TRUE(IsLockHeld(GetRunLockPath()));
    const int connections = hold->Connections(); // the first window's check and import

    // Another administrator's window, on its own copy of the device list.
    TEnrollDevicesList otherDevices;
    ASSERT_TRUE(otherDevices.LoadFromJson(devices.GetJSonText()));
    TfrmImportData other(otherDevices);
    other.show();
    {
        MessageCatcher catcher;
        other.findChild<QAbstractButton*>(QStringLiteral("btnImport"))->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !catcher.messages().isEmpty(); }, 10000));
        EXPECT_EQ(catcher.messages(), QStringList{QString::fromUtf8(kImportUnderWayMessage)});
    }
    EXPECT_FALSE(other.isRunning());
    EXPECT_TRUE(other.findChild<QWidget*>(QStringLiteral("pnlDevicesList"))->isEnabled());

    hold->Release();
    ASSERT_TRUE(QTest::qWaitFor([this] { return Idle(); }, 30000)) << "the run did not end";
    EXPECT_EQ(hold->Connections(), connections) << "the refused window contacted the terminal";
    EXPECT_TRUE(LogLines().contains("Import_done"));
    ASSERT_EQ(OperationFiles().size(), 1u);
    EXPECT_EQ(ReadOperation(OperationFiles().front()).OperTotalEnrolls, 9);
    EXPECT_EQ(terminal.RecordCount(), 0u);

    // Free again: the other window's import now runs, and finds the terminal emptied.
    EXPECT_FALSE(IsLockHeld(GetRunLockPath()));
    {
        MessageCatcher catcher;
        other.findChild<QAbstractButton*>(QStringLiteral("btnImport"))->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !other.isRunning() && hold->Connections() > connections; }, 30000));
        EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join(QChar('\n')).toStdString();
    }
    EXPECT_EQ(OperationFiles().size(), 1u);
    EXPECT_FALSE(IsLockHeld(GetRunLockPath()));
}

// The run takes the lock itself: one asked for just after another run took it imports nothing,
// contacts no terminal and says why.
TEST_F(ImportRunLockTest, ARunStartedWhileTheLockIsTakenImportsNothing)
{
    const auto hold = std::make_shared<TerminalHold>();
    sim::TerminalSim& terminal = AddTerminal("A", TerminalHold::Options(4, hold));
    TImportRun run(ProgramImportSaving(devices));
    bool finished = false;
    bool refused = false;
    std::vector<TImportLogLine> lines;
    QObject::connect(&run, &TImportRun::logLines, [&](const std::vector<TImportLogLine>& taken) {
        lines.insert(lines.end(), taken.begin(), taken.end());
    });
    QObject::connect(&run, &TImportRun::importFinished, [&] { finished = true; });
    QObject::connect(&run, &TImportRun::importRefused, [&] { refused = finished; });
    {
        const auto taken = sys::FileLock::TryTake(GetRunLockPath(), sys::FileLock::Kind::Exclusive);
        ASSERT_TRUE(taken.has_value());
        ASSERT_TRUE(run.StartImport({&devices[0]}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return refused; }, 30000));
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, "Another import is running; try again when it has ended");
    EXPECT_EQ(hold->Connections(), 0);
    EXPECT_EQ(terminal.RecordCount(), 4u);
    EXPECT_TRUE(OperationFiles().empty());
}

} // namespace
} // namespace tarvik::test
