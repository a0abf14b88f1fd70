// Files a person may edit (with Notepad on Windows, whose lines end in CR LF) read as the same
// values whichever line ends they have.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "EnvTestSupport.h"
#include "TempFiles.h"
#include "env/DeliveredRecords.h"
#include "env/HeldRecords.h"
#include "env/IniFile.h"
#include "env/ProgramFolder.h"
#include "env/PushDevicesFile.h"
#include "sys/PathText.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

// Writes `text` to the file, making its folder.
void Put(const fs::path& file, const std::string& text)
{
    // Any missing folders on the way are made, so a case's file can sit in a folder the program
    // has not created yet.
    fs::create_directories(file.parent_path());
    test::WriteFile(file, text);
}

TEST(LineEndingsTest, LinesEndingInCrLfReadAsTheSameValuesAsLinesEndingInLf)
{
    // Each case names a kind of file and gives its contents with LF line ends. It also says where
    // the program looks for that file and how to read it back into one string to compare.
    struct Case {
        const char* file;
        const char* text; // lines ending in LF
        std::function<fs::path()> path;
        std::function<std::string()> read; // what was read, as one text
        const char* expected;
    };
    const Case cases[] = {
        {"held records",
         "2024-05-08 10:00:00\tReason=date does not exist\tUserId=12\tNote=a b\n"
         "2024-05-08 10:01:00\tReason=x\n",
         [] { return HeldRecordsFilePath(7); },
         [] {
             std::string read;
             for (const THeldLine& line : ReadHeldRecords(7)) {
                 read += line.When + "|" + line.Record.Reason;
                 for (const auto& [name, value] : line.Record.Fields)
                     read += "|" + name + "=" + value;
                 read += ";";
             }
             return read;
         },
         "2024-05-08 10:00:00|date does not exist|UserId=12|Note=a b;2024-05-08 10:01:00|x;"},
        {"delivered records", "12 2024-05-07 08:30:00\n13 2024-05-07 08:31:00\n",
         [] { return DeliveredRecordsFilePath(7); },
         [] {
             // TakeNew tells whether a key is new. The two keys in the file must read as delivered
             // whatever their line ends, and a third key must read as new; a stray CR kept on a
             // key would make the first two look new.
             TDeliveredRecords store(7);
             std::string read;
             for (const char* key : {"12 2024-05-07 08:30:00", "13 2024-05-07 08:31:00", "14 2024-05-07 08:32:00"})
                 read += store.TakeNew(key) ? "new;" : "delivered;";
             return read;
         },
         "delivered;delivered;new;"},
        {"push terminals", "3\tAJ5Z\t10.0.0.3\n4\tBK6Y\t\n", [] { return PushDevicesFilePath(); },
         [] {
             std::string read;
             // A file that yields no value reads as no devices, which gives an empty string, and
             // that empty string fails the comparison.
             for (const TPushDevice& device : ReadPushDevicesFile().value_or(std::vector<TPushDevice>{}))
                 read += std::to_string(device.DeviceId) + "|" + device.Serial + "|" + device.Address + ";";
             return read;
         },
         "3|AJ5Z|10.0.0.3;4|BK6Y|;"},
        {"settings", "[Options]\nImportTime=13:30\nPackKey=\"Q1\"\n\n[Other]\nImportTime=x\n",
         [] { return InProgramFolder({"settings.ini"}); },
         [] {
             const IniDocument settings = ReadIniFile(sys::Utf8(InProgramFolder({"settings.ini"})));
             return settings.Value("Options", "ImportTime").value_or("-") + "|" +
                    settings.Value("Options", "PackKey").value_or("-") + "|" +
                    settings.Value("Other", "ImportTime").value_or("-");
         },
         "13:30|Q1|x"},
    };
    for (const Case& c : cases) {
        // Every case runs twice: once with the text as written, and once with each LF turned into
        // CR LF.
        for (const std::string end : {"\n", "\r\n"}) {
            SCOPED_TRACE(std::string(c.file) + (end == "\n" ? " with LF" : " with CR LF"));
            // Each run gets a fresh program folder, so the LF run's file does not remain for the
            // CR LF run.
            test::ProgramFolderFixture folder;
            GetProgramFolder(true);
            std::string text = c.text;
            // After each replacement the search starts again past the inserted line end, so the LF
            // inside a new CR LF is never found again: "a\nb\n" becomes "a\r\nb\r\n".
            for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + end.size()))
                text.replace(at, 1, end);
            Put(c.path(), text);
            EXPECT_EQ(c.read(), c.expected);
        }
    }
}

} // namespace
} // namespace tarvik
