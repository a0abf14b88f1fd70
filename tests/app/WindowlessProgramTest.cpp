// The program `tarvik` of a build without the window program (on Windows, so far), as a caller runs it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/ProgramUsage.h"
#include "sys/ProcessRunner.h"

namespace tarvik {
namespace {

using namespace std::chrono_literals;

// The line lists what is absent in the fixed order -IP, -Port, -File, -CType, -PW, -ZKType,
// whatever order the given switches came in. It accepts "/Port:4370" and lowercase "/ctype:Log" as
// present.
TEST(WindowlessProgram, SaysTheWindowProgramIsNotPartOfThisBuildAndWhatTheExportLacks)
{
    const struct {
        std::vector<std::string> args;
        const char* missing;
    } cases[] = {
        {{}, "-IP, -Port, -File, -CType, -PW, -ZKType"},
        {{"-IP", "10.0.0.5", "/Port:4370", "-File", "C:\\att\\gate1.json"}, "-CType, -PW, -ZKType"},
        {{"/ctype:Log", "/pw:", "/zktype:2"}, "-IP, -Port, -File"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NoWindowProgramLine(c.args),
                  std::string("tarvik: the window program is not part of this build; "
                              "the command-line export needs all six switches (missing: ") +
                      c.missing + "); see tarvik --help");
    }
}

TEST(WindowlessProgram, StartedWithoutTheExportsSwitchesItEndsWithStatusTwo)
{
    // An empty program path marks a build whose tarvik holds the window program, so there is
    // nothing windowless to run.
    if (std::string(TARVIK_WINDOWLESS_PROGRAM).empty())
        GTEST_SKIP() << "this build's tarvik holds the window program, which the program tests run";
    // With no switches and with only some of them, the program must end with status 2 and write
    // nothing to standard output.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"-IP", "10.0.0.5", "-File", "C:\\att\\gate1.json"}}) {
        std::vector<std::string> argv = {TARVIK_WINDOWLESS_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        const sys::ProcessOutcome outcome = sys::RunProcess(argv, 60s);
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_EQ(outcome.output, "") << "the line goes to standard error";
    }
    const sys::ProcessOutcome version = sys::RunProcess({TARVIK_WINDOWLESS_PROGRAM, "--version"}, 60s);
    // The check below cuts the output after its last character that is neither CR nor LF. So
    // "tarvik V\r\n" and "tarvik V\n" both compare equal to "tarvik " followed by the test
    // version.
    EXPECT_TRUE(version.exited);
    // One line, ended as the system ends a line of text.
    EXPECT_EQ(version.output.substr(0, version.output.find_last_not_of("\r\n") + 1), "tarvik " TARVIK_TEST_VERSION);
}

} // namespace
} // namespace tarvik
