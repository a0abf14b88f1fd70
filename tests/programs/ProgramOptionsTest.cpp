#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "Platform.h"
#include "sys/Folders.h"
#include "sys/PathText.h"
#include "sys/ProcessRunner.h"

namespace tarvik {
namespace {

using namespace std::chrono_literals;

struct BuiltProgram {
    const char* name;   // as the program names itself
    const char* folder; // where the build put its file
};

// Every installed program answers --version with its name and the project's version on one
// line, which the manual pages are made from, and --help with its usage; both end it at once.
TEST(ProgramOptions, EveryProgramHasVersionAndHelp)
{
    for (const auto& [name, folder] : std::initializer_list<BuiltProgram>{TARVIK_TEST_PROGRAMS}) {
        const std::string program = sys::Utf8(std::filesystem::path(folder) / sys::ProgramFile(name));
        SCOPED_TRACE(program);
        const sys::ProcessOutcome version = sys::RunProcess({program, "--version"}, 60s);
        EXPECT_TRUE(version.exited);
        EXPECT_EQ(version.exitCode, 0);
        // A program that writes its output as bytes (tarvik-pack) ends the line with "\n" everywhere.
        const std::string line = std::string(name) + " " + TARVIK_TEST_VERSION;
        EXPECT_THAT(version.output, ::testing::AnyOf(line + "\n", line + test::kTextLineEnd));

        const sys::ProcessOutcome help = sys::RunProcess({program, "--help"}, 60s);
        EXPECT_TRUE(help.exited);
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_NE(help.output.find("--version"), std::string::npos) << help.output;
        EXPECT_NE(help.output.find(name), std::string::npos) << help.output;
    }
}

} // namespace
} // namespace tarvik
