// The import window importing a device whose terminal sends its own records: the receiver's spool
// in the program folder, written by the receiver's own spool code, goes into an operation file
// with exactly its records, and leaves the spool only once that file exists.
#include <QColor>
#include <QRegularExpression>

#include "ImportWindowSupport.h"
#include "PushHeardSupport.h"
#include "core/DayTime.h"
#include "push/PushFiles.h"
#include "push/PushSpool.h"
#include "push/PushSpoolTake.h"

namespace tarvik::test {
namespace {

push::PushRecord Punch(const std::string& pin, int minute, int status)
{
    char time[32];
    std::snprintf(time, sizeof time, "2026-03-09 07:%02d:%02d", minute, 59 - minute);
    return {pin, time, status, 1, 0};
}

class ImportWindowPushTest : public ImportWindowTest {
protected:
    // An active push device, numbered next, whose spool holds `records` as the receiver stores
    // them, its terminal last heard `heardAgo` before now.
    TEnrollDevice& AddPushDevice(const std::string& name, const std::vector<push::PushRecord>& records,
                                 std::chrono::seconds heardAgo = std::chrono::seconds{10})
    {
        TEnrollDevice& device = devices.AddDevice(devices.getNewId(), "", name, "", "", "", edtFingerPrint, 0, 0, true,
                                                  false, 1, edcPush, "", 0, "", 0, "", "CQZ" + name);
        std::filesystem::create_directories(folder);
        push::PushSpool spool(push::SpoolFile(folder, device.DeviceId));
        spool.MakeDurable(spool.Append(records).Ticket);
        RecordHeard(device.DeviceId, heardAgo);
        return device;
    }

    std::vector<push::PushRecord> Untaken(int32_t deviceId) const
    {
        return push::ReadUntaken(folder, deviceId).Records;
    }

    const std::filesystem::path folder = push::PushFolderPath();
    const std::vector<push::PushRecord> eight{Punch("1", 0, 0),  Punch("2", 1, 0), Punch("3", 2, 1), Punch("1", 3, 1),
                                              Punch("40", 4, 0), Punch("5", 5, 4), Punch("6", 6, 5), Punch("7", 7, 0)};
};

TEST_F(ImportWindowPushTest, TheSpoolsRecordsGoIntoAnOperationFileAndThenLeaveTheSpool)
{
    AddTerminal("Net", Answering(6));
    const TEnrollDevice& push = AddPushDevice("P", eight);
    Open();
    EXPECT_TRUE(Press("btnImport").isEmpty());

    const auto files = OperationFiles();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1].filename().string().substr(0, 3), "D2_");
    const TEnrollOperation op = ReadOperation(files[1]);
    ASSERT_EQ(op.Count(), eight.size());
    for (std::size_t i = 0; i < eight.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(op[i].EmpId, std::stoi(eight[i].Pin));
        EXPECT_EQ(op[i].MoveType, eight[i].Status);
        EXPECT_EQ(op[i].MoveDate, EncodeDate(2026, 3, 9));
        EXPECT_NEAR(op[i].MoveTime, EncodeTime(7, static_cast<int>(i), 0), 1e-9); // as the file's text keeps it
    }
    EXPECT_TRUE(Untaken(push.DeviceId).empty());

    const QString spool = QString::fromStdString(push::SpoolFile(folder, push.DeviceId).string());
    const QStringList lines = LogLines();
    const QStringList pushLines = lines.mid(lines.indexOf(" Connecting device : P By push spool : " + spool));
    EXPECT_EQ(pushLines,
              (QStringList{" Connecting device : P By push spool : " + spool, " Connection successfully with : P",
                           "Device Serial_No : CQZP", "Total records : 8", "Lang Start importing process please wait",
                           "Import_done", "Time attendance has been emptied", "Disconnect_from : P"}));

    // What the terminal sends later waits in the spool for the next import, alone.
    {
        push::PushSpool spool(push::SpoolFile(folder, push.DeviceId));
        spool.MakeDurable(spool.Append({eight[0], Punch("9", 9, 0)}).Ticket);
    }
    EXPECT_EQ(Untaken(push.DeviceId), std::vector<push::PushRecord>{Punch("9", 9, 0)});
}

TEST_F(ImportWindowPushTest, WithoutItsOperationFileTheSpoolKeepsItsRecords)
{
    const TEnrollDevice& push = AddPushDevice("P", eight);
    // The settings file, which takes the operation number, cannot be written.
    std::filesystem::create_directories(programFolder() / "Tarvik.ini");
    Open();
    EXPECT_TRUE(Press("btnImport").isEmpty());
    EXPECT_TRUE(OperationFiles().empty());
    EXPECT_EQ(Untaken(push.DeviceId), eight);
    EXPECT_EQ(LogLines()
                  .filter(QRegularExpression(QStringLiteral("^The records could not be saved; the spool keeps them: ")))
                  .size(),
              1);

    // Once the file can be written, the next run takes them all.
    std::filesystem::remove(programFolder() / "Tarvik.ini");
    EXPECT_TRUE(Press("btnImport").isEmpty());
    ASSERT_EQ(OperationFiles().size(), 1u);
    EXPECT_EQ(ReadOperation(OperationFiles()[0]).Count(), eight.size());
    EXPECT_TRUE(Untaken(push.DeviceId).empty());
}

// What a terminal sent waits in its spool: a terminal not heard lately only gets a warning line,
// and its records are imported with the others.
TEST_F(ImportWindowPushTest, APushDeviceNotHeardLatelyIsImportedWithAWarning)
{
    AddTerminal("Net", Answering(6));
    const TEnrollDevice& push = AddPushDevice("P", eight, std::chrono::minutes{4});
    Open();
    EXPECT_TRUE(Press("btnImport").isEmpty());
    EXPECT_EQ(Checked(), (std::vector<bool>{true, true}));
    ASSERT_EQ(OperationFiles().size(), 2u);
    EXPECT_EQ(OperationFiles()[1].filename().string().substr(0, 3), "D2_");
    EXPECT_EQ(ReadOperation(OperationFiles()[1]).Count(), eight.size());
    EXPECT_TRUE(Untaken(push.DeviceId).empty());

    const QString warning = "The terminal of P was not heard lately; the records it sent before are imported";
    const QStringList lines = LogLines();
    ASSERT_TRUE(lines.contains(warning));
    const QAbstractItemModel* log = Control<QListView>("lbLog")->model();
    const QColor warningColour =
        log->index(int(AllLogLines().indexOf(warning)), 0).data(Qt::ForegroundRole).value<QColor>();
    EXPECT_TRUE(warningColour.isValid());
    EXPECT_NE(warningColour, log->index(int(AllLogLines().indexOf(" Connection successfully with : Net")), 0)
                                 .data(Qt::ForegroundRole)
                                 .value<QColor>());
}

// A push device whose terminal was never heard and that has no spool has nothing to import: it is
// named as not connected, as a terminal that does not answer.
TEST_F(ImportWindowPushTest, APushDeviceWithoutASpoolIsNamedAndLeftOut)
{
    AddTerminal("Net", Answering(6));
    devices.AddDevice(devices.getNewId(), "", "P", "", "", "", edtFingerPrint, 0, 0, true, false, 1, edcPush, "", 0, "",
                      0, "", "CQZP");
    Open();
    EXPECT_EQ(Press("btnImport"), QStringList{QStringLiteral("الأجهزة التالية غير متصلة :") + QChar(13) + "P"});
    EXPECT_EQ(Checked(), (std::vector<bool>{true, false}));
    EXPECT_TRUE(OperationFiles().empty());
}

} // namespace
} // namespace tarvik::test
