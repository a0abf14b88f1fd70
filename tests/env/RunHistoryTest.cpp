// The run history: what its one writer appends, what its one reader gives back, and its bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "EnvTestSupport.h"
#include "env/ProgramFolder.h"
#include "env/RunHistory.h"

namespace tarvik {
namespace {

// The fixture gives each test its own program folder, and the constructor makes that folder so the
// history file has a place to live.
class RunHistoryTest : public ::testing::Test {
protected:
    // Members are built before this body runs, so the folder fixture is already in place when the
    // folder is made.
    RunHistoryTest() { GetProgramFolder(true); }

    // Builds an entry with the four fields every test sets; the other fields keep their defaults.
    static TRunHistoryEntry Entry(const std::string& time, const char* trigger, const std::string& device,
                                  TRunResult result)
    {
        TRunHistoryEntry entry;
        entry.Time = time;
        entry.Trigger = trigger;
        entry.Device = device;
        entry.Result = result;
        return entry;
    }

    test::ProgramFolderFixture folder;
};

TEST_F(RunHistoryTest, EntriesComeBackAsWrittenWhateverTheirTextsHold)
{
    // The device name holds a TAB and the error holds a newline, a carriage return and an escape
    // byte, yet both come back equal, so such bytes can neither split a field nor break a line.
    TRunHistoryEntry imported = Entry("2026-05-04 12:00:03", kTriggerAutomatic, "البوابة\tالرئيسية", TRunResult::Imported);
    imported.Records = 1234;
    imported.File = "D1_2026-05-04_12-00.edf";
    imported.Held = 2;
    TRunHistoryEntry failed = Entry("2026-05-04 12:00:03", kTriggerAutomatic, "Gate \\ B", TRunResult::NotConnected);
    failed.Error = "no answer\nfrom 10.0.0.2\r\x1b";
    const std::vector<TRunHistoryEntry> run{imported, failed};
    AppendRunHistory(run);
    EXPECT_EQ(ReadRunHistory(), run);

    // One line per device, eight TAB-separated fields.
    const std::string text = test::ReadFile(RunHistoryFilePath());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    // Two lines of eight fields have seven TABs each, 14 in all, so any TAB left raw inside a text
    // would raise the count.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\t'), 14);
    // An imported line ends with its record count, its file name, its held count and an empty
    // error field.
    EXPECT_NE(text.find("\timported\t1234\tD1_2026-05-04_12-00.edf\t2\t\n"), std::string::npos) << text;
}

TEST_F(RunHistoryTest, ALongErrorIsCutAtACharactersStart)
{
    TRunHistoryEntry entry = Entry("2026-05-04 12:00:03", kTriggerByHand, "Gate", TRunResult::Failed);
    // Each of these letters takes two bytes in UTF-8, so the error runs far past
    // kRunHistoryErrorBytes and must be cut.
    for (int i = 0; i < 400; ++i)
        entry.Error += "خطأ";
    AppendRunHistory({entry});
    const auto history = ReadRunHistory();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_LE(history[0].Error.size(), kRunHistoryErrorBytes);
    EXPECT_GE(history[0].Error.size(), kRunHistoryErrorBytes - 1);
    // An even length shows the cut fell between letters, which is why the kept text may be one
    // byte short of the bound.
    EXPECT_EQ(history[0].Error.size() % 2, 0u) << "a two-byte letter was cut";
}

TEST_F(RunHistoryTest, ALineACrashCutShortIsPassedOverAndTheNextRunStartsALineOfItsOwn)
{
    AppendRunHistory({Entry("2026-05-03 12:00:00", kTriggerAutomatic, "A", TRunResult::Imported)});
    // Adds an unfinished line without a newline, as a crash in mid-write would leave it.
    test::WriteFile(RunHistoryFilePath(), test::ReadFile(RunHistoryFilePath()) + "2026-05-04 12:00:00\tautomatic\tA\timp");
    // This append must begin on a new line, or its text would run on from the broken one.
    AppendRunHistory({Entry("2026-05-05 12:00:00", kTriggerAutomatic, "A", TRunResult::Failed)});
    const auto history = ReadRunHistory();
    // The broken line is passed over on reading, so two entries remain.
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].Time, "2026-05-03 12:00:00");
    EXPECT_EQ(history[1].Time, "2026-05-05 12:00:00");
}

TEST_F(RunHistoryTest, TheFileKeepsItsBoundDroppingTheOldestLines)
{
    // A history three lines short of the bound; then runs of 7 devices.
    std::string text;
    // Stops three lines short of kRunHistoryMaxLines, so a run of seven lines crosses the bound.
    for (std::size_t line = 0; line + 3 < kRunHistoryMaxLines; ++line)
        text += "old " + std::to_string(line) + "\tautomatic\tOld\timported\t1\tD9.edf\t0\t\n";
    test::WriteFile(RunHistoryFilePath(), text);
    const auto run = [](int number) {
        std::vector<TRunHistoryEntry> lines;
        for (int device = 0; device < 7; ++device)
            lines.push_back(Entry("run " + std::to_string(number), kTriggerAutomatic, "D" + std::to_string(device),
                                  TRunResult::Imported));
        return lines;
    };

    AppendRunHistory(run(1));
    auto history = ReadRunHistory();
    // Crossing the bound trims the file to kRunHistoryKeptLines, keeping the newest lines: the
    // seven new ones and kRunHistoryKeptLines minus 7 old ones.
    ASSERT_EQ(history.size(), kRunHistoryKeptLines) << "past the bound: the oldest lines went";
    // The old lines are numbered 0 to kRunHistoryMaxLines - 4, and the kept ones are the last of
    // them. With a bound of 1000 and 800 kept lines, 997 - 793 gives "old 204".
    EXPECT_EQ(history.front().Time, "old " + std::to_string(kRunHistoryMaxLines - 3 - (kRunHistoryKeptLines - 7)));
    EXPECT_EQ(LastRun(history, kTriggerAutomatic), run(1));

    // Below the bound again: the next run is appended.
    AppendRunHistory(run(2));
    history = ReadRunHistory();
    EXPECT_EQ(history.size(), kRunHistoryKeptLines + 7);
    EXPECT_EQ(LastRun(history, kTriggerAutomatic), run(2));
}

TEST_F(RunHistoryTest, TheLastRunIsTheNewestOfItsTrigger)
{
    // A missing file reads as an empty history.
    EXPECT_TRUE(LastRun(ReadRunHistory(), kTriggerAutomatic).empty()) << "no file, no run";
    AppendRunHistory({Entry("2026-05-03 12:00:00", kTriggerAutomatic, "A", TRunResult::Imported),
                      Entry("2026-05-03 12:00:00", kTriggerAutomatic, "B", TRunResult::Imported)});
    AppendRunHistory({Entry("2026-05-04 12:00:00", kTriggerAutomatic, "A", TRunResult::Imported),
                      Entry("2026-05-04 12:00:00", kTriggerAutomatic, "B", TRunResult::NotConnected)});
    AppendRunHistory({Entry("2026-05-04 15:30:00", kTriggerByHand, "B", TRunResult::Imported)});
    const auto history = ReadRunHistory();
    // LastRun gives the newest run of the trigger, so the run by hand that follows does not hide
    // the automatic one.
    const auto automatic = LastRun(history, kTriggerAutomatic);
    ASSERT_EQ(automatic.size(), 2u);
    EXPECT_EQ(automatic[0].Time, "2026-05-04 12:00:00");
    // Device B's NotConnected entry counts as not succeeded.
    EXPECT_FALSE(automatic[1].Succeeded());
    const auto byHand = LastRun(history, kTriggerByHand);
    ASSERT_EQ(byHand.size(), 1u);
    EXPECT_TRUE(byHand[0].Succeeded());

    // Two runs by hand in one second.
    AppendRunHistory({Entry("2026-05-04 15:31:00", kTriggerByHand, "A", TRunResult::Imported),
                      Entry("2026-05-04 15:31:00", kTriggerByHand, "B", TRunResult::Imported)});
    // Both runs share the trigger and the time, yet only the second comes back, so runs are told
    // apart by more than their time.
    AppendRunHistory({Entry("2026-05-04 15:31:00", kTriggerByHand, "B", TRunResult::Failed)});
    const auto last = LastRun(ReadRunHistory(), kTriggerByHand);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_FALSE(last[0].Succeeded());
}

} // namespace
} // namespace tarvik
