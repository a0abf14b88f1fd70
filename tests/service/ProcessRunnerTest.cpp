#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Platform.h"
#include "Processes.h"
#include "TempFiles.h"
#include "sys/ProcessRunner.h"

namespace tarvik {
namespace {

using namespace std::chrono_literals;

// What the fixture's "echo" writes for these arguments.
std::string EchoOf(const std::vector<std::string>& arguments)
{
    std::string text;
    for (const std::string& argument : arguments)
        text += argument + '\0';
    return text;
}

TEST(ProcessRunner, PassesArgumentsUnchangedWithoutAShell)
{
    // Each arrives as one argument, byte for byte: blanks, quotes and backslashes in every
    // position (which a Windows command line must quote), shell syntax, and text beyond ASCII.
    const std::vector<std::string> awkward = {
        "a b",
        "",
        "$(id)",
        "; rm -rf /",
        "'\"",
        "*",
        "%PATH%",
        "\"",
        "\"\"",
        "a\"b",
        "\\",
        "\\\\",
        "a\\",
        "a\\\\",
        "a\\\"b",
        "\\\"",
        "C:\\Program Files\\Tarvik\\",
        "tab\there",
        "line\nbreak",
        "\"quoted\\\\\"",
        "a b\\",
        "  ",
        "^&|<>",
        "عربي",
    };
    std::vector<std::string> argv = {TARVIK_TEST_PROCESS_FIXTURE, "echo"};
    argv.insert(argv.end(), awkward.begin(), awkward.end());
    const sys::ProcessOutcome outcome = sys::RunProcess(argv, 60s);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.output, EchoOf(awkward));
}

TEST(ProcessRunner, ReadsOutputLargerThanAPipeHolds)
{
    // The child blocks while the pipe is full: only a runner that reads as it waits gets it all.
    constexpr std::size_t kSize = 4 * 1024 * 1024;
    const sys::ProcessOutcome outcome =
        sys::RunProcess({TARVIK_TEST_PROCESS_FIXTURE, "fill", std::to_string(kSize)}, 60s);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.output, std::string(kSize, 'x'));
}

TEST(ProcessRunner, ReportsTheExitCode)
{
    for (const int code : {0, 3, 255}) {
        const sys::ProcessOutcome outcome =
            sys::RunProcess({TARVIK_TEST_PROCESS_FIXTURE, "exit", std::to_string(code)}, 60s);
        EXPECT_TRUE(outcome.exited) << code;
        EXPECT_EQ(outcome.exitCode, code);
    }
}

TEST(ProcessRunner, AMissingProgramDoesNotRun)
{
    EXPECT_FALSE(sys::RunProcess({"/nonexistent/systemctl", "show"}, 10s).exited);
    EXPECT_FALSE(sys::RunProcess({}, 10s).exited);
}

TEST(ProcessRunner, AProgramPastItsTimeIsKilledWithWhatItStarted)
{
    test::TempDir dir;
    const auto pidFile = dir.path() / "child.pid";
    // A program that starts a child and waits for it: on POSIX systems a shell, elsewhere the
    // fixture.
    const std::vector<std::string> tree =
        test::kPosixShell
            ? std::vector<std::string>{"/bin/sh", "-c", "sleep 30 & echo $! > '" + pidFile.string() + "'; wait"}
            : std::vector<std::string>{TARVIK_TEST_PROCESS_FIXTURE, "tree", pidFile.string()};
    // Long enough for the child to start and say its number on a loaded machine.
    const sys::ProcessOutcome outcome = sys::RunProcess(tree, 3s);
    EXPECT_FALSE(outcome.exited);
    const std::string pid = test::ReadFile(pidFile).substr(0, test::ReadFile(pidFile).find('\n'));
    ASSERT_FALSE(pid.empty()) << "the program started its child";
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!test::ProcessHasEnded(pid) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_TRUE(test::ProcessHasEnded(pid)) << "the child of the killed program still runs";
}

} // namespace
} // namespace tarvik
