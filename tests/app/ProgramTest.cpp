// The program `tarvik` as a caller runs it: a child process with an environment of the test's
// choosing, its standard output and error read whole.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "SimTestSupport.h"
#include "TempFiles.h"
#include "service/FileVersion.h"

namespace tarvik::test {
namespace {

struct Outcome {
    bool exited = false;
    int exitCode = -1;
    int signal = 0;
    std::string out, err;
};

// Runs the program with `args` and exactly the environment `env`; waits for it to end.
Outcome RunTarvik(const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    std::vector<std::string> argv = {TARVIK_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess program(argv, env);
    const int status = program.Wait(std::chrono::seconds(60)); // -1: it hung, and the test fails below
    Outcome outcome;
    outcome.signal = program.EndSignal();
    outcome.exited = status >= 0 && outcome.signal == 0;
    outcome.exitCode = outcome.exited ? status : -1;
    outcome.out = program.Output();
    outcome.err = program.Errors();
    return outcome;
}

// No display of any kind; the program folder in a temporary folder, should the window start.
std::vector<std::string> Headless(const test::TempDir& dir)
{
    return {"PATH=/usr/bin:/bin", "HOME=" + dir.path().string(), "TARVIK_COMMON_APPDATA=" + dir.path().string()};
}

TEST(Program, HelpAndVersionWithoutAWindow)
{
    test::TempDir dir;
    for (const char* help : {"--help", "-h"}) {
        const Outcome o = RunTarvik({help}, Headless(dir));
        EXPECT_TRUE(o.exited && o.exitCode == 0) << help << ": " << o.err;
        for (const char* part : {"-IP", "-Port", "-File", "-CType", "-PW", "-ZKType", "the window program",
                                 "tarvik -IP 192.168.1.201 -Port 4370 -File /srv/att/gate1.json", "Read Failed"})
            EXPECT_NE(o.out.find(part), std::string::npos) << help << " lacks " << part;
        EXPECT_EQ(o.err, "");
    }
    const Outcome o = RunTarvik({"--version"}, Headless(dir));
    EXPECT_TRUE(o.exited && o.exitCode == 0) << o.err;
    const std::string version = FileVersionText(TARVIK_PROGRAM);
    ASSERT_FALSE(version.empty());
    EXPECT_EQ(o.out, "tarvik " + version + "\n");
}

TEST(Program, WithoutADisplayOneLineAndExitTwo)
{
    test::TempDir dir;
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> env; // beside the headless environment
        const char* missing;
    } cases[] = {
        {{}, {}, "-IP, -Port, -File, -CType, -PW, -ZKType"},
        {{"-IP", "10.0.0.5", "/Port:4370", "-File", "/srv/att/gate1.json"}, {}, "-CType, -PW, -ZKType"},
        {{"-IP", "10.0.0.5"}, {"QT_QPA_PLATFORM=xcb"}, "-Port, -File, -CType, -PW, -ZKType"},
        {{}, {"QT_QPA_PLATFORM=wayland", "DISPLAY=:0"}, "-IP, -Port, -File, -CType, -PW, -ZKType"},
        // A display named that is not there: Qt gives up, and the program says the same.
        {{}, {"QT_QPA_PLATFORM=xcb", "DISPLAY=:7913"}, "-IP, -Port, -File, -CType, -PW, -ZKType"},
    };
    for (const auto& c : cases) {
        auto env = Headless(dir);
        env.insert(env.end(), c.env.begin(), c.env.end());
        const Outcome o = RunTarvik(c.args, env);
        EXPECT_EQ(o.signal, 0) << "killed by a signal: " << o.err;
        EXPECT_TRUE(o.exited && o.exitCode == 2) << ::testing::PrintToString(c.env) << ": " << o.err;
        const std::string line =
            "tarvik: the window program needs a display, and there is none; the command-line export needs all six "
            "switches (missing: " +
            std::string(c.missing) + "); see tarvik --help\n";
        EXPECT_EQ(o.err, line);
        EXPECT_EQ(o.out, "");
    }
}

TEST(Program, ExportsWithAnAbsolutePathWithoutADisplay)
{
    test::TempDir dir;
    sim::TerminalSim sim(SimWith(6));
    const std::string file = (dir.path() / "gate1.json").string();
    const Outcome o = RunTarvik({"-IP", "127.0.0.1", "-Port", std::to_string(sim.Port()), "-File", file, "-CType",
                                 "Log", "-PW", "", "-ZKType", "2"},
                                Headless(dir));
    EXPECT_TRUE(o.exited && o.exitCode == 0) << o.err;
    const auto doc = nlohmann::json::parse(test::ReadFile(file));
    EXPECT_EQ(doc["Status"], "Connected");
    EXPECT_EQ(doc["Data"].size(), 6u);
}

} // namespace
} // namespace tarvik::test
