// The command-line export against the simulated terminal over loopback, through the program entry.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "FileFaults.h"
#include "Platform.h"
#include "SimTestSupport.h"
#include "TempFiles.h"
#include "app/CommandLineExport.h"
#include "app/ProgramEntry.h"
#include "core/JsonWriter.h"

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;
using protocol::AttendanceRecord;
using protocol::RecordTime;
using sim::TerminalSim;

// Each test gets a fresh temporary folder, with the two timeouts set through the environment so
// that a silent terminal fails fast.
class CommandLineExport : public ::testing::Test {
protected:
    // A terminal that does not answer is given up on quickly.
    const ScopedEnv connectTimeout_{"TARVIK_CONNECT_TIMEOUT_MS", "300"};
    const ScopedEnv answerTimeout_{"TARVIK_ANSWER_TIMEOUT_MS", "2000"};
    const TempDir temp_;

    // Runs the program entry with these arguments; the window application must not start.
    int Run(std::vector<std::string> args)
    {
        // argv[0] is the program name, so the switches start at argv[1].
        args.insert(args.begin(), "tarvik");
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        // A null entry after the last argument, as a C main receives it.
        argv.push_back(nullptr);
        // The lambda stands in for the window application. It only counts its starts, so a test
        // can check that the entry did not fall through to the window.
        return RunProgram(static_cast<int>(args.size()), argv.data(), [&](int, char**) {
            ++windowStarts_;
            return 0;
        });
    }

    // The six switches in "-Name value" form. The port value is args[3], and an empty password
    // still passes "-PW" followed by an empty argument.
    std::vector<std::string> Args(uint16_t port, const std::string& ctype, const std::string& zktype,
                                  const std::string& pw = "")
    {
        return {"-IP", "127.0.0.1", "-Port", std::to_string(port), "-File", file_.string(), "-CType", ctype, "-PW",
                pw,    "-ZKType",   zktype};
    }

    // Throws, and so fails the test, when the result file is not valid JSON.
    nlohmann::json Result() const { return nlohmann::json::parse(test::ReadFile(file_)); }

    // Declared after temp_, so temp_ already exists when dir_ and file_ are initialised.
    const fs::path dir_ = temp_.path();
    const fs::path file_ = dir_ / "out.json";
    int windowStarts_ = 0;
};

// Two punches read through each of the three ZKTypes: ZKType 1 sets every second to 0, while 2 and
// 3 keep them (59 and 7).
TEST_F(CommandLineExport, EachRecordCallGivesItsOwnFields)
{
    TerminalSim sim(SimWith(0));
    sim.Punch(Punch("1001", {2024, 3, 5, 8, 5, 59}, 0));
    sim.Punch(Punch("1002", {2024, 3, 5, 17, 0, 7}, 1));
    const auto second = [](int s, const char* id, int inOut, int hour, int minute) {
        return nlohmann::json{{"dwEnrollNumber", id}, {"dwInOutMode", inOut}, {"dwYear", 2024},     {"dwMonth", 3},
                              {"dwDay", 5},           {"dwHour", hour},       {"dwMinute", minute}, {"dwsecond", s}};
    };
    for (const char* zk : {"3", "2", "1"}) {
        EXPECT_EQ(Run(Args(sim.Port(), "Log", zk)), 0);
        const auto doc = Result();
        EXPECT_EQ(doc["Status"], "Connected");
        EXPECT_EQ(doc["DSN"], "TRVKSIM0000001");
        const bool seconds = std::string(zk) != "1";
        EXPECT_EQ(doc["Data"], (nlohmann::json{second(seconds ? 59 : 0, "1001", 0, 8, 5),
                                               second(seconds ? 7 : 0, "1002", 1, 17, 0)}))
            << zk;
        EXPECT_EQ(sim.RecordCount(), 2u); // reading does not clear
    }
    EXPECT_EQ(windowStarts_, 0);
}

// Only the exact word "Log" reads records, and only the exact word "Clear" clears them, even with
// an empty ZKType. Any other spelling or word still connects but returns no data and leaves all 7
// records.
TEST_F(CommandLineExport, WhatEachCTypeDoes)
{
    struct Case {
        std::string ctype, zktype;
        std::size_t data;
        std::size_t left; // records left on the terminal
    };
    const Case cases[] = {
        {"Log", "2", 7, 7},   {"log", "2", 0, 7},   {"LOG", "2", 0, 7},  {"Other", "2", 0, 7},
        {"Other", "4", 0, 7}, {"Clear", "2", 0, 0}, {"Clear", "", 0, 0}, {"clear", "2", 0, 7},
    };
    for (const Case& c : cases) {
        TerminalSim sim(SimWith(7));
        EXPECT_EQ(Run(Args(sim.Port(), c.ctype, c.zktype)), 0);
        const auto doc = Result();
        EXPECT_EQ(doc["Status"], "Connected") << c.ctype;
        EXPECT_TRUE(doc.contains("DSN"));
        EXPECT_EQ(doc["Data"].size(), c.data) << c.ctype << "/" << c.zktype;
        EXPECT_EQ(sim.RecordCount(), c.left) << c.ctype << "/" << c.zktype;
        // No CType leaves the terminal disabled after the call.
        EXPECT_FALSE(sim.Disabled());
    }
}

TEST_F(CommandLineExport, UnreachableTerminalAndPortThatIsNotANumber)
{
    uint16_t closedPort = 0;
    {
        // The simulator is destroyed at the end of this block, so its port is closed when the
        // export tries it.
        TerminalSim gone(SimWith(0));
        closedPort = gone.Port();
    }
    EXPECT_EQ(Run(Args(closedPort, "Log", "2")), 0);
    EXPECT_EQ(test::ReadFile(file_),
              "{\"Status\":\"Not Connected - 127.0.0.1 - " + std::to_string(closedPort) + "\",\"Data\":[]}");

    TerminalSim sim(SimWith(5));
    auto args = Args(sim.Port(), "Log", "2");
    // A port that is not a number gives "Not Connected", with the text exactly as typed.
    args[3] = "43x70";
    EXPECT_EQ(Run(args), 0);
    EXPECT_EQ(test::ReadFile(file_), "{\"Status\":\"Not Connected - 127.0.0.1 - 43x70\",\"Data\":[]}");
    // A leading blank is refused as well. The status keeps it, which is why two spaces follow the
    // dash.
    args[3] = " " + std::to_string(sim.Port()); // kept as typed in the status
    EXPECT_EQ(Run(args), 0);
    EXPECT_EQ(test::ReadFile(file_),
              "{\"Status\":\"Not Connected - 127.0.0.1 -  " + std::to_string(sim.Port()) + "\",\"Data\":[]}");
    // Neither bad port reached this simulator.
    EXPECT_TRUE(sim.RequestLog().empty()); // no connection was tried
}

// With the communication key set to 4321, only that exact text connects. Empty, blank, wrong or
// non-numeric passwords all fail.
TEST_F(CommandLineExport, CommunicationPassword)
{
    auto options = SimWith(5);
    options.commKey = 4321;
    TerminalSim sim(options);
    struct Case {
        std::string pw;
        bool connects;
    };
    const Case cases[] = {{"4321", true}, {"1", false}, {"", false}, {"  ", false}, {"key", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(Run(Args(sim.Port(), "Log", "3", c.pw)), 0);
        EXPECT_EQ(Result()["Status"] == "Connected", c.connects) << "'" << c.pw << "'";
    }
}

// The switches are given in the "/name:value" form, with an empty password after "/pw:".
TEST_F(CommandLineExport, FileIsCompactAsciiWithEscapes)
{
    auto options = SimWith(0);
    options.serialNumber = "SN/7\"\\\x01\t\xC3\xA9"; // slash, quote, backslash, control, tab, é
    TerminalSim sim(options);
    sim.Punch(Punch("\xD8\xA3\xD8\xAD\xD9\x85\xD8\xAF"
                    "7",
                    {2024, 12, 31, 23, 59, 58}, 5)); // Arabic, then 7
    sim.Punch(Punch("42", {2025, 1, 1, 0, 0, 0}, 0));
    // Longer than the new result, so any leftover tail would show up in the exact comparison
    // below.
    std::ofstream(file_) << "an older and much longer content that must not stay behind";
    EXPECT_EQ(Run({"/ip:127.0.0.1", "/PORT:" + std::to_string(sim.Port()), "/file:" + file_.string(), "/ctype:Log",
                   "/pw:", "/zktype:3"}),
              0);
    EXPECT_EQ(
        test::ReadFile(file_),
        R"({"Status":"Connected","DSN":"SN\/7\"\\\u0001\t\u00e9","Data":[)"
        R"({"dwEnrollNumber":"\u0623\u062d\u0645\u062f7","dwInOutMode":5,"dwYear":2024,"dwMonth":12,"dwDay":31,"dwHour":23,"dwMinute":59,"dwsecond":58},)"
        R"({"dwEnrollNumber":"42","dwInOutMode":0,"dwYear":2025,"dwMonth":1,"dwDay":1,"dwHour":0,"dwMinute":0,"dwsecond":0}]})");
}

// Called through RunCommandLineExport directly: a path under a missing folder returns 1 and writes
// one error line.
TEST_F(CommandLineExport, ResultFileThatCannotBeWritten)
{
    TerminalSim sim(SimWith(5));
    TExportSwitches s{"127.0.0.1", std::to_string(sim.Port()), (dir_ / "missing" / "out.json").string(), "Log", "",
                      "2"};
    std::ostringstream errors;
    EXPECT_EQ(RunCommandLineExport(s, errors), 1);
    EXPECT_EQ(errors.str(),
              "tarvik: the result file \"" + s.File + "\" could not be written: No such file or directory\n");
}

TEST_F(CommandLineExport, WithoutAllSixSwitchesTheWindowApplicationStarts)
{
    TerminalSim sim(SimWith(5));
    auto args = Args(sim.Port(), "Log", "2");
    // Drops "-ZKType" and "2", leaving five switches.
    args.resize(args.size() - 2); // no -ZKType
    EXPECT_EQ(Run(args), 0);
    EXPECT_EQ(windowStarts_, 1);
    EXPECT_FALSE(fs::exists(file_));
    // The terminal was never contacted and no file was made.
    EXPECT_TRUE(sim.RequestLog().empty());
}

TEST_F(CommandLineExport, AbsolutePathAfterFileAndSwitchesBeginningWithASlash)
{
    TerminalSim sim(SimWith(5));
    const std::string port = std::to_string(sim.Port());
    const std::string file = file_.string();
    // Switch names are matched without regard to case, after "-" or "/", with the value either as
    // the next argument or after ":". In the second call, "/PW" is followed directly by "/ZKType",
    // so the password is simply left out.
    const std::vector<std::string> calls[] = {
        {"-IP", "127.0.0.1", "-Port", port, "-File", file, "-CType", "Log", "-PW", "", "-ZKType", "2"},
        {"/IP", "127.0.0.1", "/Port:" + port, "/File", file, "/CType", "Log", "/PW", "/ZKType", "2"},
        {"/ip:127.0.0.1", "/Port", port, "-file", file, "/ctype:Log", "/pw:", "/zktype:2"},
        // The path with "/" between its names (on Windows, where it is written with "\\" above).
        {"-IP", "127.0.0.1", "-Port", port, "-File", file_.generic_string(), "-CType", "Log", "-PW", "", "-ZKType",
         "2"},
    };
    for (const auto& args : calls) {
        // Removed first, so Result can only read what this run wrote.
        fs::remove(file_);
        EXPECT_EQ(Run(args), 0) << ::testing::PrintToString(args);
        EXPECT_EQ(Result()["Data"].size(), 5u) << ::testing::PrintToString(args);
    }
    EXPECT_EQ(windowStarts_, 0);
}

// Each unusable path is refused with both CTypes before any connection is made, so even Clear
// leaves all 5 records.
TEST_F(CommandLineExport, UnusableResultFileStopsTheExportBeforeTheTerminal)
{
    test::WriteFile(dir_ / "plain", "a file, not a folder");
    fs::create_directory(dir_ / "folder");
    const struct {
        std::string file;
        std::string line;
    } cases[] = {
        {"", "tarvik: -File names no result file\n"},
        {(dir_ / "missing" / "out.json").string(), "tarvik: the result file \"" +
                                                       (dir_ / "missing" / "out.json").string() +
                                                       "\" could not be written: No such file or directory\n"},
        {(dir_ / "plain" / "out.json").string(), "tarvik: the result file \"" + (dir_ / "plain" / "out.json").string() +
                                                     "\" could not be written: " + kPathThroughAFileMessage + "\n"},
        {(dir_ / "folder").string(),
         "tarvik: the result file \"" + (dir_ / "folder").string() + "\" could not be written: Is a directory\n"},
        {(dir_ / "folder").string() + "/",
         "tarvik: the result file \"" + (dir_ / "folder").string() + "/\" could not be written: Is a directory\n"},
    };
    for (const auto& c : cases) {
        for (const char* ctype : {"Clear", "Log"}) {
            TerminalSim sim(SimWith(5));
            TExportSwitches s{"127.0.0.1", std::to_string(sim.Port()), c.file, ctype, "", "2"};
            std::ostringstream errors;
            EXPECT_EQ(RunCommandLineExport(s, errors), 1) << c.file;
            EXPECT_EQ(errors.str(), c.line);
            EXPECT_TRUE(sim.RequestLog().empty()) << c.file; // the terminal was not contacted
            EXPECT_EQ(sim.RecordCount(), 5u);
        }
    }
    // No file, temporary or not, was left inside the folder.
    EXPECT_TRUE(fs::is_empty(dir_ / "folder"));
}

TEST_F(CommandLineExport, ResultWhoseFolderCannotBeFlushedIsAFailure)
{
    TerminalSim sim(SimWith(5));
    std::ostringstream errors;
    int result = 0;
    {
        // The flush failure is in force only inside this block, for the one export it wraps.
        const test::FolderFlushFailure failure(EIO);
        result =
            RunCommandLineExport({"127.0.0.1", std::to_string(sim.Port()), file_.string(), "Log", "", "2"}, errors);
    }
    // Writing the file is not enough: a folder that cannot be flushed makes the export fail.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(errors.str(),
              "tarvik: the result file \"" + file_.string() +
                  "\" could not be written: Its folder could not be flushed to disk: Input/output error\n");
}

TEST_F(CommandLineExport, ZKTypeThatNamesNoRecordCallIsRefusedBeforeTheTerminal)
{
    // Log needs exactly "1", "2" or "3": a blank, a leading zero, empty text, 0 and 4 are all
    // refused before the terminal is contacted or a file is written.
    for (const char* zk : {"4", " 2", "", "0", "3 ", "02"}) {
        TerminalSim sim(SimWith(7));
        TExportSwitches s{"127.0.0.1", std::to_string(sim.Port()), file_.string(), "Log", "", zk};
        std::ostringstream errors;
        EXPECT_EQ(RunCommandLineExport(s, errors), 1) << "'" << zk << "'";
        EXPECT_EQ(errors.str(), std::string("tarvik: -CType Log needs -ZKType 1, 2 or 3, not \"") + zk + "\"\n");
        EXPECT_TRUE(sim.RequestLog().empty());
        EXPECT_FALSE(fs::exists(file_));
    }
}

TEST_F(CommandLineExport, FailedReadOrClearIsNotConnected)
{
    struct Case {
        sim::Fault fault;
        std::string ctype;
        std::string status;
        std::size_t data;
        std::size_t left; // records left on the terminal
    };
    // A break in the transfer gives "Read Failed" with no data. A short count also gives "Read
    // Failed" but keeps the records that arrived. A refused clear fails only Clear, and Log and
    // Other do not notice these faults.
    const Case cases[] = {
        {sim::Fault::kCloseMidTransfer, "Log", "Read Failed", 0, 3000},
        {sim::Fault::kShortCount, "Log", "Read Failed", 3000, 3000}, // what came is kept
        {sim::Fault::kRefuseClear, "Clear", "Clear Failed", 0, 3000},
        {sim::Fault::kRefuseClear, "Log", "Connected", 3000, 3000},
        {sim::Fault::kShortCount, "Other", "Connected", 0, 3000},
    };
    for (const Case& c : cases) {
        auto options = SimWith(3000);
        options.fault = c.fault;
        options.serialNumber = "SN-9";
        TerminalSim sim(options);
        // The same simulator serves all three ZKTypes, so every run must leave its 3000 records in
        // place.
        for (const char* zk : {"1", "2", "3"}) {
            ASSERT_EQ(Run(Args(sim.Port(), c.ctype, zk)), 0);
            const auto doc = Result();
            // Only a failed status has " - IP - port" appended to it.
            const std::string where = c.status == "Connected" ? "" : " - 127.0.0.1 - " + std::to_string(sim.Port());
            EXPECT_EQ(doc["Status"], c.status + where) << sim::FaultName(c.fault) << " " << c.ctype << " " << zk;
            // The serial number is reported even when the read or clear fails.
            EXPECT_EQ(doc["DSN"], "SN-9");
            EXPECT_EQ(doc["Data"].size(), c.data) << sim::FaultName(c.fault) << " " << c.ctype << " " << zk;
            EXPECT_EQ(sim.RecordCount(), c.left);
        }
        EXPECT_FALSE(sim.Disabled());
    }
}

// For every record layout, the export must return every record whether the terminal reports the
// true record count or zero.
TEST_F(CommandLineExport, EveryRecordLayoutIsExportedWhateverTheTerminalCounts)
{
    for (protocol::RecordLayout layout : protocol::kRecordLayouts) {
        for (sim::Fault fault : {sim::Fault::kNone, sim::Fault::kZeroCount}) {
            auto options = SimWith(300, layout);
            options.fault = fault;
            TerminalSim sim(options);
            const auto records = sim.Records();
            ASSERT_EQ(Run(Args(sim.Port(), "Log", "2")), 0);
            const auto doc = Result();
            const std::string what = std::string(sim::RecordLayoutName(layout)) + " " + sim::FaultName(fault);
            EXPECT_EQ(doc["Status"], "Connected") << what;
            ASSERT_EQ(doc["Data"].size(), records.size()) << what;
            // Checks the first and last records, indices 0 and 299 of the 300.
            for (std::size_t i : {std::size_t{0}, records.size() - 1}) {
                const auto t = protocol::DecodeRecordTime(records[i].time);
                EXPECT_EQ(doc["Data"][i]["dwEnrollNumber"], records[i].userId) << what;
                EXPECT_EQ(doc["Data"][i]["dwInOutMode"], records[i].inOutMode) << what;
                EXPECT_EQ(doc["Data"][i]["dwYear"], t.year) << what;
                EXPECT_EQ(doc["Data"][i]["dwsecond"], t.second) << what;
            }
        }
    }
}

// The document as the export wrote it before it streamed its records: built whole, then written.
std::string DocumentBuiltWhole(const std::string& serial, const std::vector<AttendanceRecord>& records, bool zkType1)
{
    // The reference document is built in memory with the same ASCII escaping, each record taken as
    // the k40 layout stores it.
    JsonWriter w(JsonWriter::Escaping::Ascii);
    w.BeginObject().Key("Status").String("Connected").Key("DSN").String(serial).Key("Data").BeginArray();
    for (const auto& stored : records) {
        const auto r = AsStored(stored, protocol::RecordLayout::k40);
        const auto t = protocol::DecodeRecordTime(r.time);
        w.BeginObject();
        // ZKType 1 writes the enroll number as its integer text and, below, sets seconds to 0.
        w.Key("dwEnrollNumber").String(zkType1 ? std::to_string(protocol::EnrollNumberAsInteger(r)) : r.userId);
        w.Key("dwInOutMode").Integer(r.inOutMode);
        w.Key("dwYear").Integer(t.year).Key("dwMonth").Integer(t.month).Key("dwDay").Integer(t.day);
        w.Key("dwHour").Integer(t.hour).Key("dwMinute").Integer(t.minute);
        w.Key("dwsecond").Integer(zkType1 ? 0 : t.second);
        w.EndObject();
    }
    w.EndArray().EndObject();
    return w.TakeText();
}

TEST_F(CommandLineExport, StreamedResultIsTheDocumentBuiltWhole)
{
    // 4000000000, punched below, is beyond the signed 32-bit maximum of 2,147,483,647, which puts
    // ZKType 1's integer form to the test.
    auto options = SimWith(12000); // many blocks of the result file
    options.serialNumber = "SN\xC3\xA9/1";
    TerminalSim sim(options);
    sim.Punch(Punch("\xD8\xA3\xD8\xAD\xD9\x85\xD8\xAF", {2025, 2, 3, 4, 5, 6}, 2));
    sim.Punch(Punch("4000000000", {2025, 2, 3, 4, 5, 7}, 0));
    const auto records = sim.Records();
    for (const char* zk : {"1", "2", "3"}) {
        ASSERT_EQ(Run(Args(sim.Port(), "Log", zk)), 0);
        // The streamed file must equal the whole document byte for byte, for each ZKType.
        EXPECT_EQ(test::ReadFile(file_), DocumentBuiltWhole(options.serialNumber, records, std::string(zk) == "1"))
            << zk;
    }
    EXPECT_EQ(fs::directory_iterator(dir_)->path(), file_); // no temporary file stays behind
}

TEST_F(CommandLineExport, ReaderSeesTheOldFileOrTheNewOneNeverAPart)
{
    if (!ReplacesOpenFiles())
        GTEST_SKIP() << "Wine refuses to replace a file that a reader holds open (the export fails, saying so)";
    // 20000 records, so the write takes long enough for the reader loop to read many times while
    // it runs.
    TerminalSim sim(SimWith(20000));
    const std::string old = "{\"Status\":\"Connected\",\"DSN\":\"old\",\"Data\":[]}";
    test::WriteFile(file_, old);
    // Atomic, so the reading loop sees the flag that the exporter thread sets.
    std::atomic<bool> done = false;
    std::ostringstream errors;
    int result = -1;
    std::thread exporter([&] {
        result =
            RunCommandLineExport({"127.0.0.1", std::to_string(sim.Port()), file_.string(), "Log", "", "2"}, errors);
        done = true;
    });
    std::set<std::string> seen;
    // Collects every content that differs from the old file while the export runs.
    while (!done) {
        std::string text = test::ReadFile(file_);
        if (text != old)
            seen.insert(std::move(text));
    }
    exporter.join();
    // result and errors are read only after join, once the thread has finished with them.
    ASSERT_EQ(result, 0) << errors.str();
    const std::string now = test::ReadFile(file_);
    EXPECT_EQ(nlohmann::json::parse(now)["Data"].size(), 20000u);
    // Every content seen must be as long as the final file, since a part-written file would be
    // shorter.
    for (const auto& text : seen)
        EXPECT_EQ(text.size(), now.size()) << "a reader saw part of the result";
}

} // namespace
} // namespace tarvik::test
