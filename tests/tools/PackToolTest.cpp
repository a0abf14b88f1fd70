/*
 * Drives the pack tool in-process through RunPackTool with string streams, and once as the built
 * program, inside a test program folder. Tests write packed files with the library's own writers,
 * or read back what the tool packed. Each test checks the exit code and the stdout and stderr
 * text: 0 on success, 1 when a file cannot be read or written, and 2 for bad arguments. The tool
 * sets the global PackKey for its own run, so run() puts the default back after every call and a
 * --key run cannot leak into the next one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>

#include "EnvTestSupport.h"
#include "OperationFiles.h"
#include "PackTool.h"
#include "core/DayTime.h"
#include "core/EnrollDevicesList.h"
#include "env/PackedFile.h"
#include "env/ProgramFolder.h"
#include "env/Settings.h"
#include "sys/ProcessRunner.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// What one in-process run gave: the exit code and everything written to stdout and stderr.
struct ToolRun {
    int code;
    std::string out;
    std::string err;
};

class PackToolTest : public testing::Test {
protected:
    // TARVIK_CODEPAGE is held under a ScopedEnv with no value, so each test starts without that
    // setting and picks a code page with a ScopedEnv of its own.
    PackToolTest() : codePage("TARVIK_CODEPAGE", std::nullopt) {}

    // input becomes the tool's stdin, which only the pack command reads.
    ToolRun run(const std::vector<std::string>& args, const std::string& input = "")
    {
        std::istringstream in(input);
        std::ostringstream out;
        std::ostringstream err;
        const int code = RunPackTool(args, in, out, err);
        // The tool sets the key for its own run; the system's key is the setting again afterwards.
        PackKey = kDefaultPackKey;
        return {code, out.str(), err.str()};
    }
    // Every file a test names lives in the fixture's common folder.
    std::string file(const char* name) const { return (folder.common() / name).string(); }

    test::ProgramFolderFixture folder;
    test::ScopedEnv codePage;
};

// One device with an Arabic name, so unpack output is compared byte for byte with non-ASCII text
// and the round trip can be checked on that name.
std::string DeviceListDocument()
{
    TEnrollDevicesList list;
    list.AddDevice(1, "{A}", "البوابة الرئيسية", "Main gate", "المبنى أ", "", 0, 0, 0, true, true, 1, 1, "", 0,
                   "192.168.1.201", 4370, "1234");
    return list.GetJSonText();
}

TEST_F(PackToolTest, UnpacksWhatTheSystemWrote)
{
    const std::string document = DeviceListDocument();
    WritePackedText(file("Devices.dev"), document);

    const ToolRun toStdout = run({"unpack", file("Devices.dev")});
    EXPECT_EQ(toStdout.code, 0);
    // The tool ends the document with "\r\n", both on stdout and in the -o file, and pack stores
    // it the same way.
    EXPECT_EQ(toStdout.out, document + "\r\n");
    EXPECT_EQ(toStdout.err, "");

    EXPECT_EQ(run({"unpack", file("Devices.dev"), "-o", file("devices.json")}).code, 0);
    EXPECT_EQ(test::ReadFile(file("devices.json")), document + "\r\n");
}

TEST_F(PackToolTest, TheSystemReadsWhatItPacked)
{
    const std::string document = DeviceListDocument();
    // The document comes in on stdin and is packed with the default key, so ReadPackedText and
    // LoadFromJson read it with no extra setup.
    const ToolRun packed = run({"pack", file("Devices.dev")}, document);
    EXPECT_EQ(packed.code, 0) << packed.err;
    std::string text;
    ASSERT_TRUE(ReadPackedText(file("Devices.dev"), text));
    EXPECT_EQ(text, document + "\r\n");
    TEnrollDevicesList list;
    EXPECT_TRUE(list.LoadFromJson(text));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0].DeviceName, "البوابة الرئيسية");
}

TEST_F(PackToolTest, InfoDescribesAnyPackedFile)
{
    // The tag here is "Other", which info describes but unpack refuses (see the other.dat case
    // below).
    WritePackedList({"one", "اثنان"}, file("other.dat"), "Other", 0);
    const ToolRun info = run({"info", file("other.dat")});
    EXPECT_EQ(info.code, 0) << info.err;
    EXPECT_THAT(info.out, HasSubstr("tag: Other\n"));
    EXPECT_THAT(info.out, HasSubstr("format number: 0\n"));
    // In CP1256, "one" takes 3 bytes and the Arabic word 5, one per letter; the remaining 4 of the
    // 12 bytes are between and after the lines.
    EXPECT_THAT(info.out, HasSubstr("text: 12 bytes, code page CP1256\n"));
    EXPECT_THAT(info.out, HasSubstr("lines: 2\n"));

    // Under code page 1252 the Arabic text has no single-byte form, and info reports it as UTF-8
    // with a byte-order mark.
    test::ScopedEnv western("TARVIK_CODEPAGE", std::string("1252"));
    WritePackedText(file("Devices.dev"), "اثنان");
    EXPECT_THAT(run({"info", file("Devices.dev")}).out, HasSubstr("UTF-8 with a byte-order mark"));
}

TEST_F(PackToolTest, AFileItCannotReadGivesOneLineAndExitCode1)
{
    // The text begins with the letters HC7, yet it is still reported as having no mark.
    test::WriteFile(file("broken.dev"), "HC7 is not enough");
    WritePackedList({"x"}, file("other.dat"), "Other", 1);
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"unpack", file("missing.dev")}, "tarvik-pack: " + file("missing.dev") + ": No such file or directory\n"},
        {{"info", file("broken.dev")},
         "tarvik-pack: " + file("broken.dev") + ": not a packed file (no \"HC7\" mark)\n"},
        {{"unpack", file("other.dat")},
         "tarvik-pack: " + file("other.dat") + ": the tag is \"Other\", not \"Tarvik\"\n"},
        {{"pack", file("no/such/folder.dev")},
         "tarvik-pack: " + file("no/such/folder.dev") + ": No such file or directory\n"},
    };
    for (const Case& c : cases) {
        // "{}" is given as stdin to every case, and only pack reads it; stdout must stay empty on
        // failure.
        const ToolRun result = run(c.args, "{}");
        EXPECT_EQ(result.code, 1) << c.args[0];
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
    }
}

TEST_F(PackToolTest, TheKeyComesFromTheOptionOrTheSettings)
{
    EXPECT_EQ(run({"--key", "Other", "pack", file("a.dev")}, "{}").code, 0);
    std::string text;
    // A file packed under the key "Other" cannot be read with the system's key.
    EXPECT_FALSE(ReadPackedText(file("a.dev"), text));
    EXPECT_EQ(run({"--key", "Other", "unpack", file("a.dev")}).out, "{}\r\n");

    // Without the option: the settings file's key, and the program folder is not made for it.
    EXPECT_EQ(run({"unpack", file("a.dev")}).code, 1);
    // The failed run must not have created the program folder as a side effect of looking for the
    // settings file.
    EXPECT_FALSE(fs::exists(folder.programFolder()));
    fs::create_directory(folder.programFolder());
    // Once the settings file names "Other" as PackKey, unpack reads the file without --key.
    test::WriteFile(folder.programFolder() / "Tarvik.ini", "[Public]\nPackKey=Other\n");
    EXPECT_EQ(run({"unpack", file("a.dev")}).out, "{}\r\n");
}

TEST_F(PackToolTest, HelpAndBadArguments)
{
    const ToolRun help = run({"--help"});
    EXPECT_EQ(help.code, 0);
    for (const char* word : {"unpack", "pack", "info", "--key"})
        EXPECT_THAT(help.out, HasSubstr(word));
    // Exit code 2 covers no arguments, a command without its file, and an unknown command.
    EXPECT_EQ(run({}).code, 2);
    EXPECT_EQ(run({"unpack"}).code, 2);
    EXPECT_EQ(run({"frobnicate", "x"}).code, 2);
}

TEST_F(PackToolTest, TheProgramItself)
{
    const std::string document = DeviceListDocument();
    WritePackedText(file("Devices.dev"), document);
    const sys::ProcessOutcome unpacked =
        sys::RunProcess({TARVIK_PACK_PROGRAM, "unpack", file("Devices.dev")}, std::chrono::seconds(30));
    EXPECT_TRUE(unpacked.exited);
    EXPECT_EQ(unpacked.exitCode, 0);
    EXPECT_EQ(unpacked.output, document + "\r\n");

    const sys::ProcessOutcome missing =
        sys::RunProcess({TARVIK_PACK_PROGRAM, "info", file("missing")}, std::chrono::seconds(30));
    EXPECT_EQ(missing.exitCode, 1);
}

TEST_F(PackToolTest, CsvWritesTheRecordsOfEveryFileUnderOneHeader)
{
    const double may7 = EncodeDate(2024, 5, 7);
    const std::string gate =
        test::WriteOperationFile(folder.common().string(), {1, "البوابة", 5, may7, {{1042, 0, may7, 0.375}}});
    const std::string store = test::WriteOperationFile(
        folder.common().string(), {2, "المستودع", 6, may7, {{7, 1, may7, 0.5}, {8, 4, may7, 0.75}}});

    // A missing file in the middle of the list still lets the other two files' records out under
    // one header, but the run ends with code 1.
    const ToolRun csv = run({"csv", gate, file("missing.edf"), store});
    EXPECT_EQ(csv.code, 1);
    // The output starts with a UTF-8 byte-order mark and ends each line with "\r\n"; rows keep the
    // order of the files and of the records within them.
    EXPECT_EQ(csv.out, "\xEF\xBB\xBF"
                       "DeviceId,DeviceName,OperId,EmpId,MoveType,MoveTypeText,MoveDate,MoveTime\r\n"
                       "1,البوابة,5,1042,0,دخول,2024-05-07,09:00\r\n"
                       "2,المستودع,6,7,1,خروج,2024-05-07,12:00\r\n"
                       "2,المستودع,6,8,4,دخول إضافي,2024-05-07,18:00\r\n");
    EXPECT_THAT(csv.err, HasSubstr(file("missing.edf")));
}

} // namespace
} // namespace tarvik
