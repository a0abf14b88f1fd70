// The program `tarvik` as a caller runs it: a child process with an environment of the test's
// choosing, its standard output and error read whole.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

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
Outcome RunTarvik(const std::vector<std::string>& args, std::vector<std::string> env)
{
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<std::string> all = {TARVIK_PROGRAM};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, TARVIK_PROGRAM, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    Outcome outcome;
    if (spawned != 0) {
        close(out[0]);
        close(err[0]);
        throw std::runtime_error("cannot start " TARVIK_PROGRAM);
    }
    // Both pipes are read until the program closes them, each wait bounded.
    std::array<pollfd, 2> fds = {pollfd{out[0], POLLIN, 0}, pollfd{err[0], POLLIN, 0}};
    std::array<std::string*, 2> into = {&outcome.out, &outcome.err};
    int open = 2;
    while (open > 0 && poll(fds.data(), fds.size(), 60000) > 0) {
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                into[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    if (open > 0)
        kill(pid, SIGKILL); // it hung: the test fails below rather than wait for ever
    for (auto& f : fds)
        if (f.fd >= 0)
            close(f.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    outcome.exited = WIFEXITED(status);
    outcome.exitCode = outcome.exited ? WEXITSTATUS(status) : -1;
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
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
