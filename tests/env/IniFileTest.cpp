/*
 * Tests the settings-file layer. Raw values are turned into integers, booleans or length-capped
 * texts, each with a fallback. The in-memory document looks up sections and keys without regard to
 * case, and its edits keep the rest of the text byte for byte. UpdateIniFile reads the file,
 * passes it to a callback for editing, then writes it back; a failed write raises
 * EIniFileException with the file's name and leaves the old file in place. Two threads updating
 * one counter show that no change is lost.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "EnvTestSupport.h"
#include "env/IniFile.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

TEST(IniReadingRules, IntegersAndBooleans)
{
    struct Case {
        std::optional<std::string> text;
        int32_t integer; // with the fallback 7
        bool boolean;    // with the fallback true
    };
    // Each row gives the raw text and the expected results with fallbacks 7 and true. Hexadecimal
    // text is read as 32 unsigned bits and taken as int32, so 0xFFFFFFFF gives -1, while
    // 0x100000000 does not fit and gives 7. Decimal text must fit in int32, so 2147483648 gives 7.
    // Trailing junk, a bare sign or prefix, empty text and a missing value all give the fallback.
    // A boolean is the integer being non-zero: 0 and 0x0 are false.
    const Case cases[] = {
        {"2", 2, true},
        {"0", 0, false},
        {"-5", -5, true},
        {"+12", 12, true},
        {"0x1F", 31, true},
        {"0X1f", 31, true},
        {"0x0", 0, false},
        {"0xFFFFFFFF", -1, true},
        {"2147483647", 2147483647, true},
        {"-2147483648", -2147483647 - 1, true},
        {"2147483648", 7, true},
        {"0x100000000", 7, true},
        {"yes", 7, true},
        {"12abc", 7, true},
        {"0x", 7, true},
        {"", 7, true},
        {"-", 7, true},
        {std::nullopt, 7, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IniInteger(c.text, 7), c.integer) << c.text.value_or("(missing)");
        EXPECT_EQ(IniBool(c.text, true), c.boolean) << c.text.value_or("(missing)");
    }
    // "yes" is no number, so the boolean is whatever fallback is passed, here false.
    EXPECT_FALSE(IniBool(std::string("yes"), false));
}

TEST(IniReadingRules, TextsAreCutTo2047Characters)
{
    // A missing value gives the fallback, but an empty value stays empty; 3000 ASCII letters come
    // back as the first 2047.
    EXPECT_EQ(IniString(std::nullopt, "fallback"), "fallback");
    EXPECT_EQ(IniString(std::string(), "fallback"), "");
    EXPECT_EQ(IniString(std::string(3000, 'a'), ""), std::string(2047, 'a'));
    // Characters, not bytes: an Arabic letter is one character of two bytes.
    std::string arabic;
    for (int i = 0; i < 2100; ++i)
        arabic += "م";
    // 2100 two-byte letters are cut to 2047 letters, which is 4094 bytes.
    EXPECT_EQ(IniString(arabic, "").size(), 2047u * 2);
    // A character outside the basic plane takes two of the 2,047, and is never cut in half.
    const std::string text = std::string(2046, 'a') + "\xF0\x9F\x98\x80";
    // 2046 letters plus the emoji would need 2048 units, so the emoji is dropped whole and no lone
    // half of it remains.
    EXPECT_EQ(IniString(text, ""), std::string(2046, 'a'));
}

TEST(IniDocument, FindsSectionsAndKeysWithoutRegardToCase)
{
    // Lines starting with ';' are comments. Spaces and CR around keys and values are trimmed. One
    // pair of double or single quotes is removed, and the spaces inside them are kept. When a key
    // appears twice in a section, the first one wins, so setAutoImport in Public reads 1, not the
    // later 0.
    const IniDocument document("; a comment\n"
                               "[Other]\n"
                               "setAutoImport=5\n"
                               "[public]\r\n"
                               "  SETAUTOIMPORT =  1  \r\n"
                               "setAutoImport=0\n"
                               ";setLastEmportId=9\n"
                               "quoted=\"  C:\\ \"\n"
                               "single='x'\n"
                               "empty=\n"
                               "[PUBLIC]\n"
                               "late=1\n");
    EXPECT_EQ(document.Value("Public", "setAutoImport"), "1");
    EXPECT_EQ(document.Value("Other", "setautoimport"), "5");
    EXPECT_EQ(document.Value("Public", "setLastEmportId"), std::nullopt);
    EXPECT_EQ(document.Value("Public", "quoted"), "  C:\\ ");
    EXPECT_EQ(document.Value("Public", "single"), "x");
    EXPECT_EQ(document.Value("Public", "empty"), "");
    // The first of two sections of one name counts.
    EXPECT_EQ(document.Value("Public", "late"), std::nullopt);
    EXPECT_EQ(document.Value("Missing", "setAutoImport"), std::nullopt);
}

TEST(IniDocument, ChangesLeaveEverythingElseAsItWas)
{
    // The text starts with three extra bytes and uses CR LF line ends; both must survive the
    // edits.
    IniDocument document("\xEF\xBB\xBF; kept\r\n"
                         "[Public]\r\n"
                         "SetAutoImport=0\r\n"
                         "Foreign=kept\r\n"
                         "\r\n"
                         "[Service]\r\n"
                         "state=3\r\n");
    document.SetValue("public", "setAutoImport", "1");
    document.SetValue("Public", "setLastEmportId", "4");
    document.SetValue("Other", "a", "line\nbreak");
    // An existing key keeps its own spelling and only its value changes. A new key goes after the
    // last key of its section, before the blank line. A new section is added at the end after a
    // blank line. New lines take the document's CR LF ending, and a line break inside a value
    // becomes a space.
    EXPECT_EQ(document.Text(), "\xEF\xBB\xBF; kept\r\n"
                               "[Public]\r\n"
                               "SetAutoImport=1\r\n"
                               "Foreign=kept\r\n"
                               "setLastEmportId=4\r\n"
                               "\r\n"
                               "[Service]\r\n"
                               "state=3\r\n"
                               "\r\n"
                               "[Other]\r\n"
                               "a=line break\r\n");

    IniDocument empty;
    empty.SetValue("Public", "k", "v");
    // With no line to copy an ending from, lines end in LF, and no blank line comes before the
    // first section.
    EXPECT_EQ(empty.Text(), "[Public]\nk=v\n");
}

TEST(IniFile, AMissingFileReadsAsEmpty)
{
    test::TempDir dir;
    // A file that does not exist reads as an empty document rather than raising.
    EXPECT_EQ(ReadIniFile((dir.path() / "missing.ini").string()).Text(), "");
}

TEST(IniFile, AFailedWriteRaisesAndKeepsTheOldFile)
{
    test::TempDir dir;
    const fs::path file = dir.path() / "Tarvik.ini";
    const std::string old = "[Public]\nsetAutoImport=0\n";
    test::WriteFile(file, old);

    // The child may write files of 64 bytes at most, so the new text cannot be written in full.
    const auto writeTooMuch = [&] {
        test::LimitFileSize(64);
        try {
            UpdateIniFile(file.string(), [](IniDocument& d) { d.SetValue("Public", "big", std::string(500, 'x')); });
        } catch (const EIniFileException& error) {
            std::exit(std::string(error.what()) == "Unable to write to " + file.string() ? 0 : 2);
        }
        std::exit(1);
    };
    // EXPECT_EXIT runs the lambda in a child process, so the file-size limit never reaches the
    // test process. Exit code 0 means the expected exception with the expected message, 2 a wrong
    // message, and 1 no exception at all.
    EXPECT_EXIT(writeTooMuch(), testing::ExitedWithCode(0), "");
    // The parent still finds the old text, so a write that fails part-way never replaces the file.
    EXPECT_EQ(test::ReadFile(file), old);
    // No temporary file is left behind.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        files += entry.path().filename() != "Tarvik.ini.lock";
    EXPECT_EQ(files, 1);
}

TEST(IniFile, AFileThatCannotBeReplacedRaisesWithItsName)
{
    test::TempDir dir;
    const fs::path file = dir.path() / "Tarvik.ini";
    // A folder with something inside, sitting at the file's path, cannot be replaced by a file, so
    // the write fails and the message must name that path.
    fs::create_directories(file / "inside");
    try {
        UpdateIniFile(file.string(), [](IniDocument& d) { d.SetValue("Public", "a", "1"); });
        FAIL() << "no error";
    } catch (const EIniFileException& error) {
        EXPECT_EQ(std::string(error.what()), "Unable to write to " + file.string());
    }
}

TEST(IniFile, WritersTakeTurnsSoNoChangeIsLost)
{
    test::TempDir dir;
    const std::string file = (dir.path() / "counter.ini").string();
    constexpr int kRounds = 25;
    // Each round reads n, adds one and writes it back within a single update. If two updates ran
    // between one read and its write, an increment would be lost and the count would end short.
    const auto count = [&] {
        for (int i = 0; i < kRounds; ++i) {
            UpdateIniFile(file, [](IniDocument& d) {
                d.SetValue("Public", "n", std::to_string(IniInteger(d.Value("Public", "n"), 0) + 1));
            });
        }
    };
    std::thread other(count);
    count();
    other.join();
    // Two callers of 25 rounds each give 2 × 25 = 50.
    EXPECT_EQ(ReadIniFile(file).Value("Public", "n"), std::to_string(2 * kRounds));
}

} // namespace
} // namespace tarvik
