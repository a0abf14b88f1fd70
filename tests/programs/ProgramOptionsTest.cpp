#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "sys/ProcessRunner.h"

namespace tarvik {
namespace {

using namespace std::chrono_literals;

// Every installed program answers --version with its name and the project's version on one
// line, which the manual pages are made from, and --help with its usage; both end it at once.
TEST(ProgramOptions, EveryProgramHasVersionAndHelp)
{
    for (const char* program : {TARVIK_TEST_PROGRAMS}) {
        const std::string name = std::filesystem::path(program).filename().string();
        SCOPED_TRACE(name);
        const sys::ProcessOutcome version = sys::RunProcess({program, "--version"}, 60s);
        EXPECT_TRUE(version.exited);
        EXPECT_EQ(version.exitCode, 0);
        EXPECT_EQ(version.output, name + " " + TARVIK_TEST_VERSION + "\n");

        const sys::ProcessOutcome help = sys::RunProcess({program, "--help"}, 60s);
        EXPECT_TRUE(help.exited);
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_NE(help.output.find("--version"), std::string::npos) << help.output;
        EXPECT_NE(help.output.find(name), std::string::npos) << help.output;
    }
}

} // namespace
} // namespace tarvik
