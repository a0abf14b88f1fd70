/*
 * Tests "tarvik-service run" as a child process against simulated terminals on loopback. The tests
 * cover clearing a stale importing flag and doing the day's import when its time has passed. They
 * also cover journalling failures at their priorities and doing nothing when the automatic import
 * is off. The last test checks the systemd notifications of both "run" and "receive", through
 * NotifySocket, which only builds on non-Windows systems; on Windows that test is skipped.
 */
#ifndef _WIN32
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <csignal>
#include <cstring>
#include <optional>

#include "ServiceTestSupport.h"
#include "SimTestSupport.h"

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;

// The limit for the bounded waits on lines, notifications and exits, 60 seconds; NotifySocket also
// uses it for each poll.
constexpr std::chrono::seconds kBound{60};

TEST_F(ServiceProgramTest, RunClearsAnImportingFlagThatNoRunHolds)
{
    // A flag of 1 with no run holding it must be logged as a warning and written back as 0.
    WriteSettings("set_IsImporting=1\n");
    const auto service = Start({"run"});
    // The signal is sent only once "Started" is seen, so the start-up checks have already run.
    EXPECT_TRUE(service->WaitForErrorLine([](const std::string& line) { return line == "<6>Started"; }, kBound))
        << service->Errors();
    service->Signal(SIGTERM);
    EXPECT_EQ(service->Wait(kBound), 0) << service->Errors();
    EXPECT_TRUE(Contains(service->Errors(), "<4>set_IsImporting was left at 1")) << service->Errors();
    EXPECT_TRUE(Contains(SettingsText(), "set_IsImporting=0")) << SettingsText();
}

// The service started when the day's import time has passed and the last import was long ago.
class DaysImportTest : public ServiceProgramTest {
protected:
    // Runs the service until the day's import has ended; its journal.
    std::string RunTheDaysImport()
    {
        // An import time of midnight has always passed, so the import is due at start.
        // setAutoImport=1 wins over WriteSettings' own setAutoImport=0 because it comes first.
        WriteSettings("setAutoImport=1\n_ImportTime=00:00:00\n");
        const auto service = Start({"run"});
        EXPECT_TRUE(service->WaitForErrorLine(
            [](const std::string& line) { return line == "<6>The day's import has ended"; }, std::chrono::seconds(120)))
            << service->Errors();
        service->Signal(SIGTERM);
        EXPECT_EQ(service->Wait(kBound), 0) << service->Errors();
        return service->Errors();
    }
};

TEST_F(DaysImportTest, RunImportsADayThatWasMissedSoonAfterItStarts)
{
    // Gate A answers with 12 records and Gate B never answers; they are devices 1 and 2.
    auto& terminal = AddTerminal("Gate A", Answering(12));
    AddTerminal("Gate B", Silent());
    WriteDevices();

    const std::string journal = RunTheDaysImport();
    EXPECT_TRUE(Contains(journal, "<6>Gate A: Import_done")) << journal;
    EXPECT_TRUE(Contains(journal, "<6>Gate A: imported 12 records into ")) << journal;
    // _RetryDelaySecs=0 in the settings makes the three tries follow one another at once.
    EXPECT_TRUE(Contains(journal, "<3>Gate B: FAILED: the terminal did not answer (3 tries)")) << journal;
    // The terminal is expected to hold no records after a successful import.
    EXPECT_EQ(terminal.RecordCount(), 0u);
    EXPECT_EQ(OperationFiles(1).size(), 1u);
    const std::string settings = SettingsText();
    EXPECT_TRUE(Contains(settings, "set_IsImporting=0")) << settings;
    // _LastImportDate must be written, and not left empty.
    EXPECT_FALSE(Contains(settings, "_LastImportDate=\n")) << settings;
    EXPECT_TRUE(Contains(settings, "_LastImportDate=")) << settings;
}

// The lines that say what went wrong reach the journal at the priority of their kind.
TEST_F(DaysImportTest, RunJournalsHeldRecordsCutTransfersAndFillLevelsAtTheirPriorities)
{
    auto cut = Answering(3000);
    cut.fault = sim::Fault::kCloseMidTransfer;
    AddTerminal("Gate A", cut);
    auto filling = Answering(80);
    // The 80 generated records plus the one punch below make the 81 of 100 (81%) that must give
    // the filling-up warning.
    filling.capacity = 100;
    auto& mixed = AddTerminal("Gate B", filling);
    ASSERT_TRUE(mixed.Punch(Punch("A7", {2024, 3, 5, 8, 0, 0})));
    WriteDevices();

    const std::string journal = RunTheDaysImport();
    EXPECT_TRUE(
        Contains(journal, "<3>Gate A: The terminal stopped answering after 0 of 3000 records; it keeps its records"))
        << journal;
    EXPECT_TRUE(Contains(journal, "<3>Gate A: FAILED: see the lines above")) << journal;
    EXPECT_TRUE(Contains(journal, "<3>Gate B: Records that cannot be imported: 1, held in ")) << journal;
    EXPECT_TRUE(Contains(journal, "<4>Gate B: The terminal holds 81 of 100 records (81%); it is filling up")) << journal;
    EXPECT_TRUE(Contains(journal, "; 1 of them held, see the lines above")) << journal;
}

TEST_F(ServiceProgramTest, RunImportsNothingWithTheAutomaticImportOff)
{
    AddTerminal("Gate A", Answering(12));
    WriteDevices();
    // With automatic import off, the due time set here must cause no import.
    WriteSettings("setAutoImport=0\n_ImportTime=00:00:00\n");
    const auto service = Start({"run"});
    EXPECT_TRUE(service->WaitForErrorLine(
        [](const std::string& line) { return line == "<6>The automatic import is off"; }, kBound));
    service->Signal(SIGTERM);
    EXPECT_EQ(service->Wait(kBound), 0) << service->Errors();
    // The terminal's watch must log no request at all.
    EXPECT_TRUE(Watch(0).requests.empty());
}

#ifndef _WIN32
// systemd's notification socket as systemd hands it to a service that it starts: a datagram socket
// of the test's own, named in NOTIFY_SOCKET for the programs the test starts.
class NotifySocket {
public:
    // The members start in declaration order: FFolder, then FPath inside it, then FEnv naming that
    // path. Moving the declarations would use FPath before it is set.
    NotifySocket() : FPath(FFolder.path() / "notify"), FEnv("NOTIFY_SOCKET", FPath.string())
    {
        // SOCK_CLOEXEC keeps this descriptor out of the child processes; they reach the socket
        // through its path in NOTIFY_SOCKET.
        FSocket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The copy stops one byte short, so the zeroed last byte of sun_path always ends the
        // string. A longer path would be cut short.
        std::strncpy(address.sun_path, FPath.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(FSocket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    }
    ~NotifySocket() { ::close(FSocket); }
    NotifySocket(const NotifySocket&) = delete;
    NotifySocket& operator=(const NotifySocket&) = delete;

    // The next message, or nothing when none came within the bound.
    std::optional<std::string> Next()
    {
        pollfd readable{FSocket, POLLIN, 0};
        // Waits up to kBound (60000 ms). A timeout or a poll error both give nothing.
        if (::poll(&readable, 1, static_cast<int>(std::chrono::milliseconds(kBound).count())) != 1)
            return std::nullopt;
        char message[4096];
        // Each recv takes one datagram, so each call returns one whole notification, as long as it
        // fits in 4096 bytes.
        const ssize_t size = ::recv(FSocket, message, sizeof message, 0);
        return size < 0 ? std::nullopt : std::optional<std::string>(std::string(message, size));
    }

private:
    TempDir FFolder;
    std::filesystem::path FPath;
    ScopedEnv FEnv;
    int FSocket = -1;
};
#endif

TEST_F(ServiceProgramTest, RunAndReceiveTellSystemdThatTheyAreReadyWhatTheyDoAndThatTheyStop)
{
#ifdef _WIN32
    GTEST_SKIP() << "systemd's notifications are Linux's; on Windows the service manager is told the states";
#else
    // The default settings have automatic import off, hence the expected STATUS text.
    WriteSettings();
    NotifySocket notify;
    const auto service = Start({"run"});
    // "run" sends READY and STATUS as two messages, while "receive" sends both in one message
    // (checked below).
    EXPECT_EQ(notify.Next(), "READY=1");
    EXPECT_EQ(notify.Next(), "STATUS=The automatic import is off");
    service->Signal(SIGTERM);
    EXPECT_EQ(notify.Next(), "STOPPING=1");
    EXPECT_EQ(service->Wait(kBound), 0) << service->Errors();

    int port = 0;
    const auto receiver = StartReceiver(port);
    EXPECT_EQ(notify.Next(), "READY=1\nSTATUS=Receiving on 127.0.0.1 port " + std::to_string(port));
    receiver->Signal(SIGTERM);
    EXPECT_EQ(notify.Next(), "STOPPING=1");
    EXPECT_EQ(receiver->Wait(kBound), 0) << receiver->Errors();
#endif
}

} // namespace
} // namespace tarvik::test
