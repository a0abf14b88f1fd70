// Importing a device whose terminal sends its own records: from its spool, with real files.
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "DeviceTestSupport.h"
#include "FileFaults.h"
#include "Platform.h"
#include "ProgramFolderFixture.h"
#include "TempFiles.h"
#include "device/AttendanceImport.h"
#include "env/HeldRecords.h"
#include "env/OperationFile.h"
#include "env/Settings.h"
#include "push/PushFiles.h"
#include "push/PushSpool.h"
#include "push/PushSpoolCompact.h"
#include "push/PushSpoolTake.h"

namespace tarvik::test {
namespace {

push::PushRecord Punch(const std::string& pin, int minute, int status = 0)
{
    char time[32];
    std::snprintf(time, sizeof time, "2024-05-07 08:%02d:%02d", minute, 59 - minute);
    return {pin, time, status, 1, 0};
}

class PushSpoolImport : public SharedSdkTest {
protected:
    void SetUp() override
    {
        SharedSdkTest::SetUp();
        ImportedDataDir = (programFolder.common() / "Imported").string();
        std::filesystem::create_directories(ImportedDataDir);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        ImportedDataDir.clear();
        SharedSdkTest::TearDown();
    }

    // Stores the records as the receiver does; gives how many were new.
    std::size_t Push(const std::vector<push::PushRecord>& records)
    {
        push::PushSpool spool(push::SpoolFile(folder, 7));
        const auto appended = spool.Append(records);
        spool.MakeDurable(appended.Ticket);
        return appended.Stored;
    }

    std::unique_ptr<TEnrollDevice> Device(int32_t emptySetting)
    {
        auto device = std::make_unique<TEnrollDevice>(7);
        device->DeviceName = "Gate P";
        device->DeviceType = edtFingerPrint;
        device->DeviceConnSettings.ConnectionType = edcPush;
        device->DeviceSerialNo = "CQZ7";
        device->DeviceEmptySetting = emptySetting;
        return device;
    }

    std::size_t OperationFiles() const
    {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(ImportedDataDir), std::filesystem::directory_iterator{}));
    }

    test::ProgramFolderFixture programFolder;
    std::filesystem::path folder = push::PushFolderPath();
    const std::vector<push::PushRecord> seven{Punch("1", 0), Punch("2", 1), Punch("3", 2, 1), Punch("1", 3, 1),
                                              Punch("4", 4), Punch("5", 5), Punch("6", 6, 5)};
};

TEST_F(PushSpoolImport, SavesExactlyTheSpoolsRecordsAndTakesThemOnlyOnceTheFileExists)
{
    ASSERT_EQ(Push(seven), 7u);
    auto device = Device(1);
    TLogStrings log;
    std::string saved;
    const auto save = [&](TEnrollDevice& d) {
        // Before the file exists, the records are all still in the spool, and the take is noted.
        EXPECT_EQ(push::ReadUntaken(folder, 7).Records.size(), 7u);
        EXPECT_TRUE(std::filesystem::exists(push::TakingFile(folder, 7)));
        SaveOperationFile(d, saved);
    };
    const bool imported = ImportData(*device, &log, {}, {}, 9, save).Imported();
    ASSERT_TRUE(imported);
    EXPECT_TRUE(std::filesystem::exists(saved));
    EXPECT_FALSE(std::filesystem::exists(push::TakingFile(folder, 7)));

    const auto& moves = device->EnrollOperation.Movements();
    ASSERT_EQ(moves.size(), seven.size());
    for (std::size_t i = 0; i < moves.size(); ++i) {
        EXPECT_EQ(moves[i].EmpId, std::stoi(seven[i].Pin));
        EXPECT_EQ(moves[i].MoveType, seven[i].Status);
    }
    EXPECT_EQ(device->EnrollOperation.OperTotalEnrolls, 7);
    const std::string spool = push::SpoolFile(folder, 7).string();
    EXPECT_EQ(LinesOf(log, 7), (std::vector<LoggedLine>{
                                   {" Connecting device : Gate P By push spool : " + spool, eltNormal},
                                   {" Connection successfully with : Gate P", eltOk},
                                   {"Device Serial_No : CQZ7", eltInfo},
                                   {"Total records : 7", eltInfo},
                                   {"Lang Start importing process please wait", eltNormal},
                                   {"Import_done", eltOk},
                                   {"Time attendance has been emptied", eltOk},
                                   {"Disconnect_from : Gate P", eltNormal},
                               }));
    EXPECT_TRUE(calls_->empty()); // no terminal is called

    // Taken records are still recognised when the terminal sends them again.
    EXPECT_TRUE(push::ReadUntaken(folder, 7).Records.empty());
    EXPECT_EQ(Push({Punch("1", 0), Punch("7", 7)}), 1u);
    EXPECT_EQ(push::ReadUntaken(folder, 7).Records, std::vector<push::PushRecord>{Punch("7", 7)});
}

TEST_F(PushSpoolImport, SpoolKeepsItsRecordsWhenNotToBeEmptiedOrWhenTheyCannotBeSaved)
{
    ASSERT_EQ(Push(seven), 7u);
    struct Case {
        const char* what;
        int32_t emptySetting;
        bool saveFails;
    };
    for (const Case c : {Case{"emptying off", 0, false}, Case{"save fails", 1, true}}) {
        auto device = Device(c.emptySetting);
        TLogStrings log;
        const auto save = [&](TEnrollDevice&) {
            if (c.saveFails)
                throw std::runtime_error("disk full");
        };
        const bool imported = ImportData(*device, &log, {}, {}, 9, save).Imported();
        EXPECT_EQ(imported, !c.saveFails) << c.what;
        EXPECT_EQ(push::ReadUntaken(folder, 7).Records, seven) << c.what;
    }
    // A note left by the failed save is dropped by the next import, which takes everything.
    auto device = Device(1);
    std::string saved;
    ASSERT_TRUE(
        ImportData(*device, nullptr, {}, {}, 9, [&](TEnrollDevice& d) { SaveOperationFile(d, saved); }).Imported());
    EXPECT_EQ(device->EnrollOperation.Movements().size(), 7u);
    EXPECT_TRUE(push::ReadUntaken(folder, 7).Records.empty());
}

// Records that cannot become movements, among good ones, as the receiver stores them and as a
// spool may hold them (a line damaged, or of a day that does not exist): the good ones are saved,
// the others held with their raw fields, all taken, and the next import is not stopped by them.
TEST_F(PushSpoolImport, RecordsThatCannotBeMovementsAreHeldAndTheOthersSaved)
{
    const std::vector<push::PushRecord> bad{Punch("ABC", 10), Punch("99999999999", 11), Punch(" 5", 12),
                                            Punch("\xD9\xA5", 13), Punch("-3", 14)};
    std::vector<push::PushRecord> records;
    for (std::size_t i = 0; i < seven.size(); ++i) {
        records.push_back(seven[i]);
        if (i < bad.size())
            records.push_back(bad[i]);
    }
    records.push_back(Punch("007", 20));
    ASSERT_EQ(Push(records), records.size());
    {
        std::ofstream spool(push::SpoolFile(folder, 7), std::ios::app | std::ios::binary);
        spool << "8\t2024-02-30 08:00:00\t0\t1\t0\n"
              << "no tabs \x01 here\n";
    }

    auto device = Device(1);
    TLogStrings log;
    std::string saved;
    ASSERT_TRUE(
        ImportData(*device, &log, {}, {}, 9, [&](TEnrollDevice& d) { SaveOperationFile(d, saved); }).Imported());
    const auto& moves = device->EnrollOperation.Movements();
    ASSERT_EQ(moves.size(), seven.size() + 1);
    for (std::size_t i = 0; i < seven.size(); ++i)
        EXPECT_EQ(moves[i].EmpId, std::stoi(seven[i].Pin));
    EXPECT_EQ(moves.back().EmpId, 7); // "007"
    EXPECT_EQ(device->EnrollOperation.OperTotalEnrolls, static_cast<int32_t>(records.size() + 2));

    const std::string heldFile = HeldRecordsFilePath(7);
    const auto lines = LinesOf(log, 7);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        LoggedLine{"Records that cannot be imported: 7, held in " + heldFile, eltError}),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), LoggedLine{"Time attendance has been emptied", eltOk}),
              lines.end());
    std::ifstream held(heldFile);
    std::vector<std::string> heldLines;
    for (std::string line; std::getline(held, line);)
        heldLines.push_back(line.substr(line.find('\t') + 1)); // without the time it was held
    ASSERT_EQ(heldLines.size(), 7u);
    EXPECT_EQ(heldLines[0],
              "Reason=a spool line that is not a record: bad time\tLine=8\\x092024-02-30 08:00:00\\x090\\x091\\x090");
    EXPECT_EQ(heldLines[1], "Reason=a spool line that is not a record: too few fields\tLine=no tabs \\x01 here");
    for (std::size_t i = 0; i < bad.size(); ++i) {
        EXPECT_EQ(heldLines[2 + i], "Reason=the PIN is not an employee number (digits, at most 2147483647)\tPIN=" +
                                        bad[i].Pin + "\tTime=" + bad[i].Time + "\tStatus=0\tVerify=1\tWorkCode=0");
    }
    EXPECT_TRUE(push::ReadUntaken(folder, 7).Records.empty());

    // The next import takes what came since, and holds nothing more.
    ASSERT_EQ(Push({Punch("11", 30), Punch("12", 31), Punch("13", 32), Punch("14", 33), Punch("15", 34)}), 5u);
    auto next = Device(1);
    ASSERT_TRUE(
        ImportData(*next, nullptr, {}, {}, 10, [&](TEnrollDevice& d) { SaveOperationFile(d, saved); }).Imported());
    EXPECT_EQ(next->EnrollOperation.Movements().size(), 5u);
    EXPECT_TRUE(push::ReadUntaken(folder, 7).Records.empty());
    std::ifstream heldAgain(heldFile);
    EXPECT_EQ(std::count(std::istreambuf_iterator<char>(heldAgain), {}, '\n'), 7);
}

// The system refuses to replace the spool when the import compacts it (Windows without POSIX
// renames, while the receiver holds it open): the import stands, says so, and the spool keeps its
// records whole for the next import, which compacts it where the system allows.
TEST_F(PushSpoolImport, ACompactionTheSystemRefusesIsJournalledAndTheSpoolStaysWhole)
{
    // One record more than a compacted spool keeps, so that there is one to remove.
    std::vector<push::PushRecord> many;
    for (std::size_t i = 0; i <= push::kKeptTakenRecords; ++i) {
        const std::size_t minute = i / 50;
        char time[32];
        std::snprintf(time, sizeof time, "2024-05-%02zu %02zu:%02zu:00", 1 + minute / 1440, minute / 60 % 24,
                      minute % 60);
        many.push_back({std::to_string(1 + i % 50), time, 0, 1, 0});
    }
    ASSERT_EQ(Push(many), many.size());
    const std::filesystem::path spool = push::SpoolFile(folder, 7);
    const std::string whole = ReadFile(spool);
    std::string saved;
    const auto save = [&](TEnrollDevice& d) { SaveOperationFile(d, saved); };
    const auto refusals = [](const TLogStrings& log, const std::string& spoolPath) {
        const auto lines = LinesOf(log, 7);
        const std::string start =
            "The spool could not be compacted; the next import tries again: Cannot replace file \"" + spoolPath + '"';
        return std::count_if(lines.begin(), lines.end(),
                             [&](const LoggedLine& l) { return l.text.starts_with(start) && l.type == eltWarn; });
    };

    auto device = Device(1);
    TLogStrings log;
    {
        const ReplacementRefusal refusal(spool);
        ASSERT_TRUE(ImportData(*device, &log, {}, {}, 9, save).Imported());
    }
    EXPECT_EQ(device->EnrollOperation.Movements().size(), many.size());
    EXPECT_EQ(refusals(log, spool.string()), 1);
    EXPECT_EQ(ReadFile(spool), whole);
    EXPECT_TRUE(push::ReadUntaken(folder, 7).Records.empty());
    EXPECT_FALSE(std::filesystem::exists(push::NextSpoolFile(folder, 7)));
    EXPECT_FALSE(std::filesystem::exists(push::CompactingFile(folder, 7)));

    ASSERT_EQ(Push({Punch("11", 30), Punch("12", 31), Punch("13", 32), Punch("14", 33), Punch("15", 34)}), 5u);
    auto next = Device(1);
    TLogStrings nextLog;
    ASSERT_TRUE(ImportData(*next, &nextLog, {}, {}, 10, save).Imported());
    EXPECT_EQ(next->EnrollOperation.Movements().size(), 5u);
    EXPECT_TRUE(push::ReadUntaken(folder, 7).Records.empty());
    // Where the system refuses by itself (Wine), the compaction holding the spool open is enough.
    const bool compacts = test::ReplacesOpenFiles();
    EXPECT_EQ(refusals(nextLog, spool.string()), compacts ? 0 : 1);
    const std::string after = ReadFile(spool);
    EXPECT_EQ(static_cast<std::size_t>(std::count(after.begin(), after.end(), '\n')),
              compacts ? push::kKeptTakenRecords : many.size() + 5);
}

// The import process dies (as under SIGKILL) at a point of its saving; the next import in a new
// process finds the spool and the operation files consistent.
TEST_F(PushSpoolImport, ImportKilledBeforeOrAfterTheSaveLosesAndDoublesNothing)
{
    if (!test::kForkedDeathTests)
        GTEST_SKIP() << "The killed import must share this test's program folder: a death test's child is a fork "
                        "on POSIX systems only";
    struct Case {
        const char* what;
        bool fileWritten;
    };
    for (const Case c : {Case{"killed before the file is written", false}, Case{"killed once it is written", true}}) {
        std::filesystem::remove_all(folder);
        std::filesystem::remove_all(ImportedDataDir);
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(ImportedDataDir);
        ASSERT_EQ(Push(seven), 7u);
        EXPECT_EXIT(
            {
                auto device = Device(1);
                ImportData(*device, nullptr, {}, {}, 9, [&](TEnrollDevice& d) {
                    if (c.fileWritten) {
                        std::string name;
                        SaveOperationFile(d, name);
                    }
                    _exit(9);
                });
            },
            ::testing::ExitedWithCode(9), "")
            << c.what;
        EXPECT_EQ(OperationFiles(), c.fileWritten ? 1u : 0u) << c.what;

        auto device = Device(1);
        std::string saved;
        TLogStrings log;
        const bool imported =
            ImportData(*device, &log, {}, {}, 10, [&](TEnrollDevice& d) { SaveOperationFile(d, saved); }).Imported();
        // Either the first file holds the records and nothing is left, or the second import takes them all.
        EXPECT_EQ(imported, !c.fileWritten) << c.what;
        EXPECT_EQ(device->EnrollOperation.Movements().size(), c.fileWritten ? 0u : 7u) << c.what;
        EXPECT_EQ(OperationFiles(), 1u) << c.what;
        EXPECT_TRUE(push::ReadUntaken(folder, 7).Records.empty()) << c.what;
        EXPECT_FALSE(std::filesystem::exists(push::TakingFile(folder, 7))) << c.what;
    }
}

} // namespace
} // namespace tarvik::test
