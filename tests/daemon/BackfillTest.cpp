/*
 * Tests the service's backfill command, which queues a request to resend a period of attendance
 * records for one push device. ServiceProgramTest supplies helpers that add devices, write the
 * device list and run the program. A bad argument exits with 2 and the usage text, an unfit device
 * exits with 1, and a successful call exits with 0 and appends one line to "<device>.commands" in
 * the push folder. The last test starts the receiver and a pushing terminal to show that the
 * terminal takes the command and resends the period while the spool keeps each record once.
 */
#include <csignal>
#include <set>
#include <sstream>

#include "ServiceTestSupport.h"

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;

// How long the last test waits for the receiver to exit after SIGTERM.
constexpr std::chrono::seconds kBound{120};

TEST_F(ServiceProgramTest, BackfillWithBadArgumentsQueuesNothingAndSaysWhy)
{
    AddPushDevice("Gate P", "PUSH0001");
    WriteDevices();
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    // The cases are: missing options; an option given twice; an unexpected option; device numbers
    // that are not plain decimal digits within int32 (2147483648 is one past the largest); dates
    // that do not exist or have a 24:00:00 time; a date carrying a line break or tab with a second
    // command after it; and a period whose end comes before its start. That last message shows a
    // bare --from date starting at 00:00:00 and a bare --to date ending at 23:59:59.
    const Case cases[] = {
        {{}, "--device is required"},
        {{"--device", "1", "--from", "2024-01-01"}, "--to is required"},
        {{"--device", "1", "--from", "2024-01-01", "--to"}, "--to: 1 required DATE missing"},
        {{"--device", "1", "--device=1", "--from", "2024-01-01", "--to", "2024-01-02"},
         "--device: At Most 1 required but received 2"},
        {{"--device", "1", "--from", "2024-01-01", "--to", "2024-01-02", "--now"},
         "The following argument was not expected: --now"},
        {{"--device", "one", "--from", "2024-01-01", "--to", "2024-01-02"}, "--device: 'one' is not a device number"},
        // Decimal digits alone: no sign, and no octal or hexadecimal number.
        {{"--device", "+1", "--from", "2024-01-01", "--to", "2024-01-02"}, "--device: '+1' is not a device number"},
        {{"--device", "0x1", "--from", "2024-01-01", "--to", "2024-01-02"}, "--device: '0x1' is not a device number"},
        {{"--device", "2147483648", "--from", "2024-01-01", "--to", "2024-01-02"},
         "--device: '2147483648' is not a device number"},
        {{"--device", "1", "--from", "2024-02-30", "--to", "2024-03-01"}, "--from: '2024-02-30' is not a date"},
        {{"--device", "1", "--from", "2024-01-01", "--to", "2024-01-01 24:00:00"},
         "--to: '2024-01-01 24:00:00' is not"},
        {{"--device", "1", "--from", "1/2/2024", "--to", "2024-01-02"}, "--from: '1/2/2024' is not a date"},
        // The period goes into a line of the terminal's command queue: no second command rides along.
        {{"--device", "1", "--from", "2024-01-01", "--to", "2024-01-02\nREBOOT"},
         "--to: '2024-01-02\nREBOOT' is not a date"},
        {{"--device", "1", "--from", "2024-01-01 07:00:00\tREBOOT", "--to", "2024-01-02"},
         "--from: '2024-01-01 07:00:00\tREBOOT' is not a date"},
        {{"--device", "1", "--from", "2024-01-02", "--to", "2024-01-01"},
         "the period ends (2024-01-01 23:59:59) before it begins (2024-01-02 00:00:00)"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"backfill"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string errors;
        // Each case exits with 2 and prints both its own message and the usage line.
        EXPECT_EQ(RunHere(args, nullptr, &errors), 2) << testing::PrintToString(args);
        EXPECT_TRUE(Contains(errors, "tarvik-service backfill: " + c.says)) << errors;
        EXPECT_TRUE(Contains(errors, "usage: tarvik-service backfill --device ID --from DATE --to DATE")) << errors;
    }
    // Device 1 is the only device here, and no failed case created its queue file.
    EXPECT_FALSE(fs::exists(pushFolder() / "1.commands"));
}

TEST_F(ServiceProgramTest, BackfillQueuesTheCommandForAPushDeviceAloneWithItsPeriod)
{
    AddTerminal("Gate N", Answering(1));
    AddPushDevice("Gate S", "");
    AddPushDevice("Gate P", "PUSH0003");
    WriteDevices();
    struct Case {
        std::string device;
        std::string says;
    };
    // Devices are numbered in the order they were added: 1 is the networked "Gate N", 2 is the
    // push device with no serial number and 3 is the push device "PUSH0003".
    const Case refused[] = {
        {"9", "there is no device numbered 9 in " + devicesFile().string()},
        {"010", "there is no device numbered 10 in "}, // decimal, not octal 8
        {"1", "device 1 (\"Gate N\") is not a push device"},
        {"2", "device 2 (\"Gate S\") has no serial number, so the receiver never hears its terminal"},
    };
    for (const Case& c : refused) {
        std::string errors;
        // A refused device exits with 1 and leaves no queue file for that number.
        EXPECT_EQ(
            Run({"backfill", "--device", c.device, "--from", "2024-01-01", "--to", "2024-01-31"}, nullptr, &errors), 1)
            << c.device;
        EXPECT_TRUE(Contains(errors, "tarvik-service backfill: " + c.says)) << errors;
        EXPECT_FALSE(fs::exists(pushFolder() / (c.device + ".commands")));
    }

    std::string output, errors;
    // Both the "--device=3" and the "--device 3" forms are accepted, and so is any order of
    // options.
    ASSERT_EQ(Run({"backfill", "--device=3", "--from=2024-01-01", "--to", "2024-01-31"}, &output, &errors), 0)
        << errors;
    ASSERT_EQ(Run({"backfill", "--to", "2024-02-01 12:30:00", "--from", "2024-02-01 08:00:00", "--device", "3"},
                  nullptr, nullptr),
              0);
    // Each successful call appends one line, DATA QUERY ATTLOG with StartTime and EndTime
    // separated by a tab; the date-only --to of the first call becomes 23:59:59.
    EXPECT_EQ(ReadFile(pushFolder() / "3.commands"),
              "DATA QUERY ATTLOG StartTime=2024-01-01 00:00:00\tEndTime=2024-01-31 23:59:59\n"
              "DATA QUERY ATTLOG StartTime=2024-02-01 08:00:00\tEndTime=2024-02-01 12:30:00\n");
    EXPECT_EQ(output, "Queued: terminal \"PUSH0003\" of device 3 (\"Gate P\") sends its records from 2024-01-01 "
                      "00:00:00 to 2024-01-31 23:59:59 again at its next poll\n");
    // A terminal the receiver has not yet heard only draws a warning on standard error; the exit
    // code is still 0.
    EXPECT_TRUE(Contains(errors, "the receiver has not heard this terminal yet")) << errors;

    // A device list that cannot be read is no reason to guess.
    WriteFile(devicesFile(), "not a device list");
    errors.clear();
    // An unreadable device list exits with 2, and the queue file gains no line for March.
    EXPECT_EQ(Run({"backfill", "--device", "3", "--from", "2024-03-01", "--to", "2024-03-02"}, nullptr, &errors), 2);
    EXPECT_TRUE(Contains(errors, "The device list " + devicesFile().string() +
                                     " cannot be read: not a packed file (no \"HC7\" mark)"))
        << errors;
    EXPECT_EQ(ReadFile(pushFolder() / "3.commands").find("2024-03-01"), std::string::npos);
}

// Against the receiver and a pushing terminal: the terminal takes the command at its next poll and
// sends the period again, and the spool still holds each record once.
TEST_F(ServiceProgramTest, BackfillMakesThePushingTerminalSendThePeriodAgainWithoutDoublingTheSpool)
{
    AddPushDevice("Gate P", "BACK");
    WriteDevices();
    int port = 0;
    const auto receiver = StartReceiver(port);
    // Starts a terminal with serial number "BACK" that pushes 300 records to the receiver's port.
    const auto pushing = StartPushingTerminal(port, "BACK", 300, "none", false);
    ChildProcess& terminal = *pushing;
    // Reads the terminal's lines until three upload lines ending in " 100 ok" have come; each
    // match adds 1 through the bool.
    for (int delivered = 0; delivered < 3;) {
        const auto line = terminal.ReadLine();
        ASSERT_TRUE(line) << "the terminal stopped before it delivered its records";
        delivered += line->starts_with("upload ") && line->ends_with(" 100 ok");
    }

    // Records 0 to 67 fall on the first hour of 2024-01-01 (one every 53 seconds from 07:00:00).
    std::string errors;
    ASSERT_EQ(Run({"backfill", "--device", "1", "--from", "2024-01-01 07:00:00", "--to", "2024-01-01 07:59:59"},
                  nullptr, &errors),
              0)
        << errors;
    EXPECT_EQ(errors, "") << "the terminal has been heard";
    std::vector<std::string> after;
    // Collects lines until one starting with "command " shows that the terminal ran the queued
    // command.
    while (true) {
        const auto line = terminal.ReadLine();
        ASSERT_TRUE(line) << "the terminal never ran the command";
        after.push_back(*line);
        if (line->starts_with("command "))
            break;
    }
    terminal.Signal(SIGTERM);
    EXPECT_EQ(terminal.Wait(), 0);
    // The command line ends in " 0", and the "upload 0 68 ok" line shows that records 0 to 67, the
    // 68 in that hour, were sent again.
    EXPECT_TRUE(after.back().ends_with(" 0")) << after.back();
    EXPECT_NE(std::find(after.begin(), after.end(), "upload 0 68 ok"), after.end()) << testing::PrintToString(after);

    // The spool lines go into a multiset: 300 lines with 300 distinct values means the 68 resent
    // records were not stored a second time.
    std::istringstream spool(ReadFile(pushFolder() / "1.spool"));
    std::multiset<std::string> lines;
    for (std::string line; std::getline(spool, line);)
        lines.insert(line);
    EXPECT_EQ(lines.size(), 300u);
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), 300u);
    // After the run the queue file is either gone or empty.
    EXPECT_FALSE(fs::exists(pushFolder() / "1.commands") && !ReadFile(pushFolder() / "1.commands").empty())
        << "the command left the queue";

    receiver->Signal(SIGTERM);
    EXPECT_EQ(receiver->Wait(kBound), 0) << receiver->Errors();
    // The receiver logs on standard error the exact command text it sent to the terminal.
    EXPECT_TRUE(Contains(receiver->Errors(), "(DATA QUERY ATTLOG StartTime=2024-01-01 07:00:00\tEndTime=2024-01-01 "
                                             "07:59:59) sent to terminal \"BACK\""))
        << receiver->Errors();
}

} // namespace
} // namespace tarvik::test
