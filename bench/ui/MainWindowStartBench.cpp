// The time from the window program's start to its main window's first paint, with a device list
// file of 1,000 devices, on the platform that QT_QPA_PLATFORM names (offscreen by default). Each
// run is a fresh process, as a start is:
//
//   build/default/bench/ui/bench_ui [RUNS]       (default 15 runs)
//
// A run's own figure is taken from the top of main() (the QApplication included); the wall time
// from spawning the process to its answer adds loading the program and its libraries. The
// background service is the in-memory one: no service manager of the system is asked.
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/EnrollDevicesList.h"
#include "env/PackedFile.h"
#include "env/ProgramFolder.h"
#include "service/MemoryServiceBackend.h"
#include "ui/EndRequests.h"
#include "ui/MainWindow.h"
#include "ui/ProgramStyle.h"
#include "ui/WindowApplication.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kDevices = 1000;

// Closes the main window at its first paint, noting the time and the devices it loaded.
class FirstPaint : public QObject {
public:
    Clock::time_point at;
    int devices = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<tarvik::TfrmMain*>(watched);
        if (window && event->type() == QEvent::Paint && devices < 0) {
            at = Clock::now();
            devices = window->DevicesList().Count();
            QTimer::singleShot(0, window, &QWidget::close);
        }
        return false;
    }
};

// One start of the window program; prints the microseconds from main() to the first paint.
int RunOnce(int argc, char** argv, Clock::time_point start)
{
    QApplication app(argc, argv);
    tarvik::ApplyProgramStyle(app);
    FirstPaint paint;
    app.installEventFilter(&paint);
    const tarvik::TEndRequests ends;
    tarvik::RunWindowApplication({std::make_shared<tarvik::MemoryServiceBackend>(), nullptr}, ends);
    if (paint.devices != kDevices) {
        std::fprintf(stderr, "the main window showed %d devices\n", paint.devices);
        return 1;
    }
    std::printf("%lld\n", static_cast<long long>(
                              std::chrono::duration_cast<std::chrono::microseconds>(paint.at - start).count()));
    std::fflush(stdout);
    return 0;
}

// A program folder in a temporary folder with a device list file of kDevices devices.
std::filesystem::path MakeProgramFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvik-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    setenv("TARVIK_COMMON_APPDATA", pattern.c_str(), 1);
    tarvik::TEnrollDevicesList devices;
    for (int id = 1; id <= kDevices; ++id)
        devices.AddDevice(id, "{6F1C2A9E-3B4D-4E5F-8A7B-" + std::to_string(100000000000 + id) + "}",
                          "البوابة " + std::to_string(id), "Gate " + std::to_string(id), "المبنى الإداري", "",
                          tarvik::edtFingerPrint, tarvik::emtAuto, 5, true, true, 1, tarvik::edcEtherNet, "", 19200,
                          "10.0." + std::to_string(id / 256) + "." + std::to_string(id % 256), 4370, "1234");
    tarvik::WritePackedText(tarvik::GetDevicesFilePath(), devices.GetJSonText());
    return pattern;
}

// Runs this program with --once; the microseconds it reports and the wall time until it ended.
bool SpawnOnce(const char* self, long long& inProcess, long long& wall)
{
    int out[2];
    if (pipe(out) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char once[] = "--once";
    char* args[] = {const_cast<char*>(self), once, nullptr};
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    const bool spawned = posix_spawn(&pid, self, &actions, nullptr, args, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    FILE* in = fdopen(out[0], "r");
    const bool answered = spawned && in && std::fscanf(in, "%lld", &inProcess) == 1;
    wall = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    if (in)
        std::fclose(in);
    int status = 0;
    if (spawned)
        waitpid(pid, &status, 0);
    return answered && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Report(const char* what, std::vector<long long> us)
{
    std::sort(us.begin(), us.end());
    std::printf("%-40s min %7.1f ms   median %7.1f ms   max %7.1f ms\n", what, us.front() / 1000.0,
                us[us.size() / 2] / 1000.0, us.back() / 1000.0);
}

} // namespace

int main(int argc, char** argv)
{
    const Clock::time_point start = Clock::now();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1 && std::string(argv[1]) == "--once")
        return RunOnce(argc, argv, start);

    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const std::filesystem::path folder = MakeProgramFolder();
    std::vector<long long> inProcess, wall;
    bool ok = true;
    for (int i = 0; i < runs && ok; ++i) {
        long long mine = 0, all = 0;
        ok = SpawnOnce("/proc/self/exe", mine, all);
        inProcess.push_back(mine);
        wall.push_back(all);
    }
    std::filesystem::remove_all(folder);
    if (!ok) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    std::printf("Start to the main window's first paint, %d devices, %d runs (%s):\n", kDevices, runs,
                qgetenv("QT_QPA_PLATFORM").constData());
    Report("from main() (QApplication included)", inProcess);
    Report("from spawning the process", wall);
    return 0;
}
