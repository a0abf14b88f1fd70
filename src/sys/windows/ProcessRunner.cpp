#include "sys/ProcessRunner.h"

#include <windows.h>

#include <future>
#include <string>

#include "ChildStart.h"

namespace tarvik::sys {
namespace {

using windows::THandle;

// Reads the pipe until every writer has closed it.
std::string ReadUntilClosed(HANDLE pipe)
{
    std::string output;
    char buffer[4096];
    DWORD count = 0;
    while (::ReadFile(pipe, buffer, sizeof buffer, &count, nullptr) && count > 0)
        output.append(buffer, count);
    return output;
}

DWORD MillisecondsUntil(std::chrono::steady_clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    return left > 0 ? static_cast<DWORD>(left) : 0;
}

} // namespace

ProcessOutcome RunProcess(const std::vector<std::string>& argv, std::chrono::milliseconds timeout)
{
    ProcessOutcome outcome;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::optional<windows::TPipe> pipe = windows::MakeInheritedPipe();
    const THandle input = windows::OpenNullDevice(GENERIC_READ);
    const THandle errors = windows::OpenNullDevice(GENERIC_WRITE);
    if (!pipe || !input || !errors)
        return outcome;
    const std::optional<windows::TChild> child =
        windows::StartChild(argv, input.get(), pipe->write.get(), errors.get(), CREATE_NO_WINDOW, std::nullopt);
    if (!child)
        return outcome;
    pipe->write.reset();

    // The pipe is read on a thread of its own, so that neither a full pipe nor a silent program
    // holds up the deadline; ending the job closes the pipe and so ends the reading.
    std::future<std::string> reading = std::async(std::launch::async, ReadUntilClosed, pipe->read.get());
    const bool closed = reading.wait_until(deadline) == std::future_status::ready;
    const bool ended =
        closed && ::WaitForSingleObject(child->process.get(), MillisecondsUntil(deadline)) == WAIT_OBJECT_0;
    if (!ended) {
        child->Terminate(1);
        ::WaitForSingleObject(child->process.get(), INFINITE);
    }
    outcome.output = reading.get();
    DWORD exitCode = 0;
    outcome.exited = ended && ::GetExitCodeProcess(child->process.get(), &exitCode);
    if (outcome.exited)
        outcome.exitCode = static_cast<int>(exitCode);
    return outcome;
}

} // namespace tarvik::sys
