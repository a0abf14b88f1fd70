#include "ChildProcess.h"

#include <windows.h>

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "sys/windows/ChildStart.h"
#include "sys/windows/StopEvent.h"

namespace tarvik::test {

namespace {

// The programs write their text in the C runtime's text mode, whose line ends are CR LF; the lines
// are read as on POSIX. `carriage` holds a CR that ended the last piece.
void AppendText(std::string& into, const char* text, std::size_t size, bool& carriage)
{
    for (std::size_t i = 0; i < size; ++i) {
        if (carriage && text[i] != '\n')
            into += '\r';
        carriage = text[i] == '\r';
        if (!carriage)
            into += text[i];
    }
}

} // namespace

// Anonymous pipes cannot be waited on with a bound, so each stream is read by a thread of its own
// into what the test's thread then takes, waiting for it with a bound.
struct ChildProcess::TWindows {
    sys::windows::TChild child;
    sys::windows::THandle out;
    sys::windows::THandle err;
    std::mutex lock;
    std::condition_variable came;
    std::string newOutput;
    std::string newErrors;
    bool outOpen = true;
    bool errOpen = true;
    std::thread outReader;
    std::thread errReader;

    void Read(HANDLE pipe, std::string& into, bool& open)
    {
        char buffer[4096];
        DWORD count = 0;
        bool carriage = false;
        while (::ReadFile(pipe, buffer, sizeof buffer, &count, nullptr) && count > 0) {
            const std::lock_guard held(lock);
            AppendText(into, buffer, count, carriage);
            came.notify_all();
        }
        const std::lock_guard held(lock);
        if (carriage)
            into += '\r';
        open = false;
        came.notify_all();
    }
};

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::optional<std::vector<std::string>>& environment)
    : FWindows(std::make_unique<TWindows>())
{
    std::optional<sys::windows::TPipe> out = sys::windows::MakeInheritedPipe();
    std::optional<sys::windows::TPipe> err = sys::windows::MakeInheritedPipe();
    const sys::windows::THandle input = sys::windows::OpenNullDevice(GENERIC_READ);
    if (!out || !err || !input)
        throw std::runtime_error("no pipe");
    // A process group of its own and no console window: the test's own console events (a test of
    // them sends some) do not reach it. It is asked to stop through its stop event instead.
    std::optional<sys::windows::TChild> child =
        sys::windows::StartChild(argv, input.get(), out->write.get(), err->write.get(),
                                 CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW, environment);
    if (!child)
        throw std::runtime_error("cannot start " + argv.at(0));
    FWindows->child = std::move(*child);
    FPid = static_cast<pid_t>(FWindows->child.id);
    FWindows->out = std::move(out->read);
    FWindows->err = std::move(err->read);
    TWindows& w = *FWindows;
    w.outReader = std::thread([&w] { w.Read(w.out.get(), w.newOutput, w.outOpen); });
    w.errReader = std::thread([&w] { w.Read(w.err.get(), w.newErrors, w.errOpen); });
}

ChildProcess::~ChildProcess()
{
    // Ending the job closes the pipes' write ends, which ends the readers.
    if (FPid > 0) {
        FWindows->child.Terminate(static_cast<UINT>(kKilledStatus));
        ::WaitForSingleObject(FWindows->child.process.get(), INFINITE);
    }
    FWindows->outReader.join();
    FWindows->errReader.join();
}

bool ChildProcess::OutputOpen() const
{
    return FOutOpen;
}

bool ChildProcess::ReadSome(std::chrono::steady_clock::time_point deadline)
{
    if (!FOutOpen && !FErrOpen)
        return false;
    TWindows& w = *FWindows;
    std::unique_lock held(w.lock);
    const bool changed = w.came.wait_until(held, deadline, [&] {
        return !w.newOutput.empty() || !w.newErrors.empty() || w.outOpen != FOutOpen || w.errOpen != FErrOpen;
    });
    if (!changed)
        return false;
    FOutput += w.newOutput;
    FErrors += w.newErrors;
    w.newOutput.clear();
    w.newErrors.clear();
    FOutOpen = w.outOpen;
    FErrOpen = w.errOpen;
    return true;
}

void ChildProcess::Signal(int signal)
{
    if (FPid <= 0)
        return;
    if (signal != SIGTERM && signal != SIGINT) {
        Kill();
        return;
    }
    // A program that watches no requests (yet) ends, as it would at the signal.
    if (!sys::windows::RequestStop(FWindows->child.id))
        FWindows->child.Terminate(static_cast<UINT>(128 + signal));
}

void ChildProcess::Kill()
{
    if (FPid > 0)
        FWindows->child.Terminate(static_cast<UINT>(kKilledStatus));
}

int ChildProcess::Wait(Duration bound)
{
    if (FPid <= 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (FOutOpen || FErrOpen) {
        if (!ReadSome(deadline) && (FOutOpen || FErrOpen))
            return -1;
    }
    // Both streams ended, which a program does as it ends; its end is waited for within the bound too.
    const auto left = std::chrono::duration_cast<Duration>(deadline - std::chrono::steady_clock::now()).count();
    const HANDLE process = FWindows->child.process.get();
    DWORD status = 0;
    if (::WaitForSingleObject(process, static_cast<DWORD>(std::max<Duration::rep>(0, left))) != WAIT_OBJECT_0 ||
        !::GetExitCodeProcess(process, &status))
        return -1;
    FPid = -1;
    return static_cast<int>(status);
}

} // namespace tarvik::test
