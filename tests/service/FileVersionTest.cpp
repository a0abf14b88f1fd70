/*
 * Checks that FileVersionText reads the version stamp built into a program file, for both the
 * fixture program and the running test program, and that a stripped copy keeps it on ELF systems.
 * A file without a stamp, a missing path, empty or cut-short files and a folder all give the empty
 * text. VersionTextFromStamp turns stamp text into four dotted numbers, or into the empty text
 * when the stamp cannot be read.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Platform.h"
#include "TestSupport.h"
#include "service/FileVersion.h"
#include "sys/Folders.h"
#include "sys/PathText.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

TEST(FileVersion, ReadsTheStampOfAStampedProgram)
{
    EXPECT_EQ(FileVersionText(TARVIK_TEST_STAMPED_PROGRAM), TARVIK_TEST_VERSION);
    EXPECT_EQ(FileVersionText(sys::Utf8(sys::RunningProgram())), TARVIK_TEST_VERSION) << "the running program";
    // Fixes the stamp the build gives, so that the table of stamps below and the fixture programs
    // agree on one value.
    EXPECT_EQ(std::string(TARVIK_TEST_VERSION), "1.0.0.0");
}

TEST(FileVersion, StrippingKeepsTheStamp)
{
    if (!test::kElfPrograms)
        GTEST_SKIP() << "the version of a Windows program is its version resource, which strip keeps as it is";
    if (!fs::exists("/usr/bin/strip"))
        GTEST_SKIP() << "no strip program";
    test::TempDir dir;
    const fs::path copy = dir.path() / "stripped";
    fs::copy_file(TARVIK_TEST_STAMPED_PROGRAM, copy);
    // The path is quoted for the shell, and strip must exit with 0 for the check to mean anything.
    ASSERT_EQ(std::system(("/usr/bin/strip '" + copy.string() + "'").c_str()), 0);
    EXPECT_EQ(FileVersionText(copy.string()), TARVIK_TEST_VERSION);
}

TEST(FileVersion, AFileWithoutAStampGivesTheEmptyText)
{
    test::TempDir dir;
    const std::string program = test::ReadFile(TARVIK_TEST_STAMPED_PROGRAM);
    test::WriteFile(dir.path() / "text", "tarvik_version 1.0.0.0\n");
    test::WriteFile(dir.path() / "empty", "");
    // Only the first 64 bytes of a stamped program are kept, so the file has a header but no
    // stamp.
    test::WriteFile(dir.path() / "header-only", program.substr(0, 64));
    test::WriteFile(dir.path() / "cut-short", program.substr(0, program.size() / 2));
    for (const std::string& file :
         {std::string(TARVIK_TEST_PLAIN_PROGRAM), std::string("/nonexistent"), (dir.path() / "text").string(),
          (dir.path() / "empty").string(), (dir.path() / "header-only").string(), dir.path().string()}) {
        EXPECT_EQ(FileVersionText(file), "") << file;
    }
    // A file cut short keeps its section table at the end: nothing is read beyond it. (A Windows
    // program keeps its resources before its debugging data: half the file still holds them.)
    if (test::kElfPrograms) {
        EXPECT_EQ(FileVersionText((dir.path() / "cut-short").string()), "");
    }
}

TEST(FileVersion, StampTextBecomesFourNumbers)
{
    // Missing fields become zeros and leading zeros are dropped. More than four fields, an empty
    // field, a value over 65535, a prefix or a trailing space each give the empty text, and so
    // does 123456 alone, which exceeds 65535.
    const std::pair<const char*, const char*> table[] = {
        {"1.0.0.0", "1.0.0.0"},
        {"1.0.3.12", "1.0.3.12"},
        {"65535.0.0.65535", "65535.0.0.65535"},
        {"2.1", "2.1.0.0"},
        {"007.01.0.0", "7.1.0.0"},
        {"", ""},
        {"1.0.0.0.0", ""},
        {"65536.0.0.0", ""},
        {"1..0.0", ""},
        {"1.0.0.", ""},
        {"v1.0", ""},
        {"1.0 ", ""},
        {"123456", ""},
    };
    for (const auto& [stamp, text] : table)
        EXPECT_EQ(VersionTextFromStamp(stamp), text) << stamp;
}

} // namespace
} // namespace tarvik
