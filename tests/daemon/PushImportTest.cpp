// Push devices imported by the service program: the spool filled by the receiver from a
// simulated pushing terminal over loopback, then imported by `import-now` and by the day's run,
// with the program killed at the steps where a crash could lose or double records.
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "FolderEvents.h"
#include "HttpClient.h"
#include "PushTerminal.h"
#include "ServiceSettings.h"
#include "ServiceTestSupport.h"
#include "core/DayTime.h"
#include "push/PushFiles.h"
#include "push/PushService.h"
#include "push/PushSpoolTake.h"

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr milliseconds kBound{120000};

// A record as an operation keeps it: employee number, in/out code and the moment to the minute.
using Record = std::string;

Record RecordOf(int32_t empId, int32_t status, int year, int month, int day, int hour, int minute)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d %d %04d-%02d-%02d %02d:%02d", empId, status, year, month, day, hour, minute);
    return text;
}

// Sends an attendance upload to the receiver as a terminal does; the answer's body, or nothing when
// none came.
std::string Upload(int port, const std::string& serial, const std::string& body)
{
    sim::HttpClient client("127.0.0.1:" + std::to_string(port));
    const auto answer = client.Post("/iclock/cdata?SN=" + serial + "&table=ATTLOG&Stamp=1", body, "text/plain");
    return answer ? answer->body : std::string();
}

class PushImportTest : public ServiceProgramTest {
protected:
    // Makes the device list hold one push device numbered `id`, emptied after a successful import.
    void SetPushDevice(int32_t id, const std::string& serial)
    {
        while (devices.Count() > 0)
            devices.DeleteDevice(0);
        TEnrollDevice& device = devices.AddDevice(id, "", "Push " + serial, "", "", "", edtFingerPrint, 0, 0, true,
                                                  false, 1, edcPush, "", 0, "", 0, "");
        device.DeviceSerialNo = serial;
        WriteDevices();
    }

    // The receiver of the program folder in this process, and a terminal that pushes until its
    // first `records` generated records are all answered OK.
    void Push(const std::string& serial, std::size_t records)
    {
        push::PushServiceOptions options;
        options.Port = 0;
        push::PushService receiver(options);
        std::stop_source served;
        std::thread serving([&] { receiver.Run(served.get_token()); });
        sim::PushTerminalOptions terminal;
        terminal.url = "http://127.0.0.1:" + std::to_string(receiver.Port());
        terminal.serialNumber = serial;
        terminal.records = records;
        terminal.errorDelay = milliseconds(20);
        terminal.pollDelay = milliseconds(20);
        terminal.untilDelivered = true;
        sim::RunPushTerminal(terminal, {});
        served.request_stop();
        serving.join();
    }

    // Every record of the device's spool, taken or not.
    std::multiset<Record> SpoolRecords(int32_t id) const
    {
        std::multiset<Record> records;
        std::istringstream lines(ReadFile(push::SpoolFile(pushFolder(), id)));
        for (std::string line; std::getline(lines, line);) {
            int32_t pin = 0, status = 0;
            int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
            EXPECT_EQ(std::sscanf(line.c_str(), "%d\t%d-%d-%d %d:%d:%d\t%d", &pin, &year, &month, &day, &hour, &minute,
                                  &second, &status),
                      8)
                << line;
            records.insert(RecordOf(pin, status, year, month, day, hour, minute));
        }
        return records;
    }

    // The records of every operation file of the device, together.
    std::multiset<Record> SavedRecords(int32_t id) const
    {
        std::multiset<Record> records;
        for (const fs::path& file : OperationFiles(id)) {
            const TEnrollOperation operation = ReadOperation(file);
            for (const TEnrollMovement& m : operation.Movements()) {
                const DateTimeParts p = DecodeDateTime(m.MoveDate + m.MoveTime);
                records.insert(RecordOf(m.EmpId, m.MoveType, p.year, p.month, p.day, p.hour, p.minute));
            }
        }
        return records;
    }

    // The receiver of the program folder in this process, for the uploads that `send` makes to its port.
    void Receive(const std::function<void(int port)>& send)
    {
        push::PushServiceOptions options;
        options.Port = 0;
        push::PushService receiver(options);
        std::stop_source served;
        std::thread serving([&] { receiver.Run(served.get_token()); });
        send(receiver.Port());
        served.request_stop();
        serving.join();
    }

    std::size_t UntakenCount(int32_t id) const { return push::ReadUntaken(pushFolder(), id).Records.size(); }

    static bool IsOperationFileOf(int32_t id, const std::string& name)
    {
        return name.starts_with("D" + std::to_string(id) + "_") && name.ends_with(".edf");
    }
};

TEST_F(PushImportTest, ImportNowSavesExactlyTheSpoolsRecordsAndTakesThemOnlyAfterTheFileExists)
{
    SetPushDevice(4, "PUSHNOW");
    Push("PUSHNOW", 700);
    const std::multiset<Record> spool = SpoolRecords(4);
    ASSERT_EQ(spool.size(), 700u);

    FolderEvents events({outputFolder(), pushFolder()});
    std::string output;
    ASSERT_EQ(Run({"import-now"}, &output), 0) << output;

    ASSERT_EQ(OperationFiles(4).size(), 1u);
    EXPECT_EQ(SavedRecords(4), spool);
    EXPECT_EQ(UntakenCount(4), 0u);
    EXPECT_NE(output.find("Push PUSHNOW: imported 700 records into "), std::string::npos) << output;
    EXPECT_NE(output.find("By push spool : " + push::SpoolFile(pushFolder(), 4).string()), std::string::npos) << output;

    // The spool's taken mark moved only after the operation file was in place.
    const std::vector<std::string>& names = events.Names();
    const auto saved = std::find_if(names.begin(), names.end(), [](const auto& n) { return IsOperationFileOf(4, n); });
    const auto taken = std::find(names.begin(), names.end(), "4.taken");
    ASSERT_NE(saved, names.end());
    ASSERT_NE(taken, names.end());
    EXPECT_LT(saved, taken);

    // Nothing is left for a second import.
    ASSERT_EQ(Run({"import-now"}, &output), 0) << output;
    EXPECT_EQ(OperationFiles(4).size(), 1u);
}

TEST_F(PushImportTest, TheDaysRunImportsThePushDeviceAndLaterRecordsGoIntoTheNextOperation)
{
    SetPushDevice(5, "PUSHDAY");
    WriteSettings("setAutoImport=1\n_ImportTime=00:00:00\n");
    Push("PUSHDAY", 400);
    RunTheDay();
    ASSERT_EQ(OperationFiles(5).size(), 1u);
    EXPECT_EQ(SavedRecords(5), SpoolRecords(5));
    EXPECT_EQ(UntakenCount(5), 0u);

    // The terminal holds more by the next import; the records already taken are not sent again
    // into the spool, and the next operation holds the new ones alone.
    Push("PUSHDAY", 650);
    EXPECT_EQ(UntakenCount(5), 250u);
    std::string output;
    ASSERT_EQ(Run({"import-now"}, &output), 0) << output;
    EXPECT_EQ(OperationFiles(5).size(), 2u);
    EXPECT_EQ(SavedRecords(5), SpoolRecords(5));
    EXPECT_EQ(SpoolRecords(5).size(), 650u);
}

TEST_F(PushImportTest, ThePushDevicesSummaryNamesItsSpoolAndItsClockIsLeftToTheReceiver)
{
    SetPushDevice(6, "PUSHFEW");
    WriteSettings(std::string(daemon::kKeySyncTerminalClock) + "=1\n");
    Push("PUSHFEW", 3);
    std::string output;
    ASSERT_EQ(Run({"import-now"}, &output), 0) << output;
    EXPECT_NE(output.find("Push PUSHFEW: 3 records in its spool, fewer than an import takes; left there"),
              std::string::npos)
        << output;

    Push("PUSHFEW", 12);
    ASSERT_EQ(Run({"import-now"}, &output), 0) << output;
    EXPECT_NE(output.find("Push PUSHFEW: imported 12 records into "), std::string::npos) << output;
    EXPECT_EQ(output.find("clock"), std::string::npos) << output;
}

// PINs that are no employee numbers, among good ones, through the receiver: the receiver takes them
// all, the import saves the good ones and holds the others, and the next import is not held up.
TEST_F(PushImportTest, RecordsWhosePinsAreNoEmployeeNumbersAreHeldAndTheOthersImported)
{
    SetPushDevice(7, "PUSHPINS");
    const std::vector<std::string> pins{"1", "ABC", "2", "99999999999", "007", "\xD9\xA5", "3", " 5", "4"};
    std::string body;
    for (std::size_t i = 0; i < pins.size(); ++i)
        body += pins[i] + "\t2024-05-07 08:0" + std::to_string(i) + ":31\t0\t1\t0\t0\t0\n";
    std::string answer;
    Receive([&](int port) { answer = Upload(port, "PUSHPINS", body); });
    ASSERT_NE(answer.find("OK: 9"), std::string::npos) << answer;

    std::string output, errors;
    ASSERT_EQ(Run({"import-now"}, &output, &errors), 0) << output << errors;
    const fs::path held = programFolder() / "Held" / "D7.held";
    EXPECT_NE(output.find("Records that cannot be imported: 4, held in " + held.string()), std::string::npos) << output;
    ASSERT_EQ(OperationFiles(7).size(), 1u);
    EXPECT_EQ(SavedRecords(7),
              (std::multiset<Record>{RecordOf(1, 0, 2024, 5, 7, 8, 0), RecordOf(2, 0, 2024, 5, 7, 8, 2),
                                     RecordOf(7, 0, 2024, 5, 7, 8, 4), RecordOf(3, 0, 2024, 5, 7, 8, 6),
                                     RecordOf(4, 0, 2024, 5, 7, 8, 8)}));
    const std::string heldText = ReadFile(held);
    EXPECT_EQ(std::count(heldText.begin(), heldText.end(), '\n'), 4) << heldText;
    for (const char* pin : {"PIN=ABC\t", "PIN=99999999999\t", "PIN=\xD9\xA5\t", "PIN= 5\t"})
        EXPECT_NE(heldText.find(pin), std::string::npos) << pin << " in " << heldText;
    EXPECT_EQ(UntakenCount(7), 0u);

    // The next upload, with a PIN that is no number again, is imported as well.
    std::string next;
    for (int i = 0; i < 6; ++i)
        next += (i == 3 ? std::string("X1") : std::to_string(20 + i)) + "\t2024-05-08 09:1" + std::to_string(i) +
                ":00\t1\t1\t0\n";
    Receive([&](int port) { answer = Upload(port, "PUSHPINS", next); });
    ASSERT_NE(answer.find("OK: 6"), std::string::npos) << answer;
    ASSERT_EQ(Run({"import-now"}, &output), 0) << output;
    EXPECT_EQ(OperationFiles(7).size(), 2u);
    EXPECT_EQ(SavedRecords(7).size(), 10u);
    EXPECT_EQ(UntakenCount(7), 0u);
    const std::string heldAfter = ReadFile(held);
    EXPECT_EQ(std::count(heldAfter.begin(), heldAfter.end(), '\n'), 5) << heldAfter;
}

// The program killed at each step of taking the records, then started again after the terminal
// pushed more: together the operation files hold each record of the spool exactly once.
TEST_F(PushImportTest, AnImportKilledAtAnyStepLosesAndDoublesNothingOnceStartedAgain)
{
    struct Case {
        const char* program;
        const char* step;
        std::function<bool(int32_t, const std::string&)> reached;
    };
    const auto named = [](const char* extension) {
        return [extension](int32_t id, const std::string& name) { return name == std::to_string(id) + extension; };
    };
    // A durable write's temporary file: ".<name>.XXXXXX".
    const auto beingWritten = [](const char* extension) {
        return [extension](int32_t id, const std::string& name) {
            const std::string prefix = "." + std::to_string(id) + extension + ".";
            return name.size() == prefix.size() + 6 && name.starts_with(prefix);
        };
    };
    const std::vector<Case> cases{
        {"import-now", "the note of what is taken is written", named(".taking")},
        {"import-now", "the operation file is saved", IsOperationFileOf},
        {"import-now", "the taken mark is being written", beingWritten(".taken")},
        {"run", "the note of what is taken is written", named(".taking")},
        {"run", "the operation file is saved", IsOperationFileOf},
    };
    int32_t id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + ", killed when " + c.step);
        ++id;
        const std::string serial = "CRASH" + std::to_string(id);
        SetPushDevice(id, serial);
        WriteSettings(c.program == std::string("run") ? "setAutoImport=1\n_ImportTime=00:00:00\n" : "");
        Push(serial, 300);

        {
            FolderEvents events({outputFolder(), pushFolder()});
            const auto program = Start({c.program});
            ASSERT_TRUE(events.WaitFor([&](const std::string& name) { return c.reached(id, name); }, kBound))
                << program->Errors();
            program->Kill();
            program->Wait(kBound);
        }

        Push(serial, 450);
        if (c.program == std::string("run")) {
            RunTheDay();
        } else {
            std::string output;
            ASSERT_EQ(Run({"import-now"}, &output), 0) << output;
        }
        EXPECT_EQ(SpoolRecords(id).size(), 450u);
        EXPECT_EQ(SavedRecords(id), SpoolRecords(id));
        EXPECT_EQ(UntakenCount(id), 0u);
        EXPECT_FALSE(fs::exists(push::TakingFile(pushFolder(), id)));
    }
}

} // namespace
} // namespace tarvik::test
