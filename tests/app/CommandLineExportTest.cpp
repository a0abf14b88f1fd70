// The command-line export against the simulated terminal over loopback, through the program entry.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "SimTestSupport.h"
#include "TempFiles.h"
#include "app/CommandLineExport.h"
#include "app/ProgramEntry.h"

namespace tarvik::testing {
namespace {

namespace fs = std::filesystem;
using protocol::AttendanceRecord;
using protocol::RecordTime;
using sim::TerminalSim;

class CommandLineExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A terminal that does not answer is given up on quickly.
        setenv("TARVIK_CONNECT_TIMEOUT_MS", "300", 1);
        setenv("TARVIK_ANSWER_TIMEOUT_MS", "2000", 1);
        char pattern[] = "/tmp/tarvik-export-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        file_ = dir_ / "out.json";
    }
    void TearDown() override
    {
        unsetenv("TARVIK_CONNECT_TIMEOUT_MS");
        unsetenv("TARVIK_ANSWER_TIMEOUT_MS");
        fs::remove_all(dir_);
    }

    // Runs the program entry with these arguments; the window application must not start.
    int Run(std::vector<std::string> args)
    {
        args.insert(args.begin(), "tarvik");
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        return RunProgram(static_cast<int>(args.size()), argv.data(), [&](int, char**) {
            ++windowStarts_;
            return 0;
        });
    }

    std::vector<std::string> Args(uint16_t port, const std::string& ctype, const std::string& zktype,
                                  const std::string& pw = "")
    {
        // An absolute path begins with "/", which would start a switch: it goes after ":".
        return {"-IP", "127.0.0.1", "-Port", std::to_string(port), "-File:" + file_.string(), "-CType", ctype, "-PW",
                pw,    "-ZKType",   zktype};
    }

    nlohmann::json Result() const { return nlohmann::json::parse(test::ReadFile(file_)); }

    fs::path dir_;
    fs::path file_;
    int windowStarts_ = 0;
};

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

TEST_F(CommandLineExport, WhatEachCTypeDoes)
{
    struct Case {
        std::string ctype, zktype;
        std::size_t data;
        std::size_t left; // records left on the terminal
    };
    const Case cases[] = {
        {"Log", "2", 7, 7},  {"log", "2", 0, 7}, {"LOG", "2", 0, 7},   {"Other", "2", 0, 7}, {"Log", "4", 0, 7},
        {"Log", " 2", 0, 7}, {"Log", "", 0, 7},  {"Clear", "2", 0, 0}, {"clear", "2", 0, 7},
    };
    for (const Case& c : cases) {
        TerminalSim sim(SimWith(7));
        EXPECT_EQ(Run(Args(sim.Port(), c.ctype, c.zktype)), 0);
        const auto doc = Result();
        EXPECT_EQ(doc["Status"], "Connected") << c.ctype;
        EXPECT_TRUE(doc.contains("DSN"));
        EXPECT_EQ(doc["Data"].size(), c.data) << c.ctype << "/" << c.zktype;
        EXPECT_EQ(sim.RecordCount(), c.left) << c.ctype << "/" << c.zktype;
        EXPECT_FALSE(sim.Disabled());
    }
}

TEST_F(CommandLineExport, UnreachableTerminalAndPortThatIsNotANumber)
{
    uint16_t closedPort = 0;
    {
        TerminalSim gone(SimWith(0));
        closedPort = gone.Port();
    }
    EXPECT_EQ(Run(Args(closedPort, "Log", "2")), 0);
    EXPECT_EQ(test::ReadFile(file_),
              "{\"Status\":\"Not Connected - 127.0.0.1 - " + std::to_string(closedPort) + "\",\"Data\":[]}");

    TerminalSim sim(SimWith(5));
    auto args = Args(sim.Port(), "Log", "2");
    args[3] = "43x70";
    EXPECT_EQ(Run(args), 0);
    EXPECT_EQ(test::ReadFile(file_), "{\"Status\":\"Not Connected - 127.0.0.1 - 43x70\",\"Data\":[]}");
    args[3] = " " + std::to_string(sim.Port()); // kept as typed in the status
    EXPECT_EQ(Run(args), 0);
    EXPECT_EQ(test::ReadFile(file_),
              "{\"Status\":\"Not Connected - 127.0.0.1 -  " + std::to_string(sim.Port()) + "\",\"Data\":[]}");
    EXPECT_TRUE(sim.RequestLog().empty()); // no connection was tried
}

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

TEST_F(CommandLineExport, FileIsCompactAsciiWithEscapes)
{
    auto options = SimWith(0);
    options.serialNumber = "SN/7\"\\\x01\t\xC3\xA9"; // slash, quote, backslash, control, tab, é
    TerminalSim sim(options);
    sim.Punch(Punch("\xD8\xA3\xD8\xAD\xD9\x85\xD8\xAF"
                    "7",
                    {2024, 12, 31, 23, 59, 58}, 5)); // Arabic, then 7
    sim.Punch(Punch("42", {2025, 1, 1, 0, 0, 0}, 0));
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
    args.resize(args.size() - 2); // no -ZKType
    EXPECT_EQ(Run(args), 0);
    EXPECT_EQ(windowStarts_, 1);
    EXPECT_FALSE(fs::exists(file_));
    EXPECT_TRUE(sim.RequestLog().empty());
}

} // namespace
} // namespace tarvik::testing
