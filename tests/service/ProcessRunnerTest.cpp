#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "TestSupport.h"
#include "service/ProcessRunner.h"

namespace tarvik {
namespace {

using namespace std::chrono_literals;

TEST(ProcessRunner, PassesArgumentsUnchangedWithoutAShell)
{
    const ProcessOutcome outcome = RunProcess({"/bin/echo", "a b", "$(id)", "; rm -rf /", "'\"", "*"}, 10s);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.output, "a b $(id) ; rm -rf / '\" *\n");
}

TEST(ProcessRunner, ReportsTheExitCode)
{
    const ProcessOutcome outcome = RunProcess({"/bin/sh", "-c", "exit 3"}, 10s);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitCode, 3);
}

TEST(ProcessRunner, AMissingProgramDoesNotRun)
{
    EXPECT_FALSE(RunProcess({"/nonexistent/systemctl", "show"}, 10s).exited);
    EXPECT_FALSE(RunProcess({}, 10s).exited);
}

// Whether the process is gone or only waits to be reaped (it no longer runs either way).
bool HasEnded(const std::string& pid)
{
    const std::string stat = test::ReadFile("/proc/" + pid + "/stat");
    const std::size_t close = stat.rfind(')');
    return stat.empty() || (close != std::string::npos && stat.compare(close, 3, ") Z") == 0);
}

TEST(ProcessRunner, AProgramPastItsTimeIsKilledWithWhatItStarted)
{
    test::TempDir dir;
    const auto pidFile = dir.path() / "child.pid";
    const ProcessOutcome outcome =
        RunProcess({"/bin/sh", "-c", "sleep 30 & echo $! > '" + pidFile.string() + "'; wait"}, 300ms);
    EXPECT_FALSE(outcome.exited);
    const std::string pid = test::ReadFile(pidFile).substr(0, test::ReadFile(pidFile).find('\n'));
    ASSERT_FALSE(pid.empty()) << "the program started its child";
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!HasEnded(pid) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_TRUE(HasEnded(pid)) << "the child of the killed program still runs";
}

} // namespace
} // namespace tarvik
