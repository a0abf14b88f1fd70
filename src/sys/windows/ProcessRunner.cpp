#include "sys/ProcessRunner.h"

#include <windows.h>

#include <future>
#include <string>
#include <utility>

#include "sys/PathText.h"

namespace tarvik::sys {
namespace {

// Owns a handle.
class Handle {
public:
    explicit Handle(HANDLE handle = nullptr) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }
    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    void reset(HANDLE handle = nullptr)
    {
        if (handle_)
            ::CloseHandle(handle_);
        handle_ = handle;
    }

private:
    HANDLE handle_;
};

// Appends one argument as the C runtime's command-line parser reads it back: quoted when it is
// empty or holds blanks or quotes; inside the quotes, a quote is preceded by a backslash and the
// backslashes before a quote (or before the closing quote) are doubled.
void AppendArgument(std::wstring& line, const std::wstring& argument)
{
    if (!line.empty())
        line += L' ';
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"')
            line.append(backslashes * 2 + 1, L'\\');
        else
            line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// The null device, for the child to inherit.
Handle OpenNullDevice(DWORD access)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return Handle(
        ::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));
}

// A job that ends every process in it once its last handle closes, so that whatever the program
// started goes with it.
Handle MakeKillingJob()
{
    Handle job(::CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job && !::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits))
        job.reset();
    return job;
}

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
    if (argv.empty())
        return outcome;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::wstring commandLine;
    for (const std::string& argument : argv)
        AppendArgument(commandLine, PathOf(argument).wstring());
    const std::wstring program = PathOf(argv.front()).wstring();

    HANDLE readHandle = nullptr;
    HANDLE writeHandle = nullptr;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (!::CreatePipe(&readHandle, &writeHandle, &inherit, 0))
        return outcome;
    Handle readEnd(readHandle);
    Handle writeEnd(writeHandle);
    ::SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
    const Handle input = OpenNullDevice(GENERIC_READ);
    const Handle errors = OpenNullDevice(GENERIC_WRITE);
    const Handle job = MakeKillingJob();
    if (!input || !errors || !job)
        return outcome;

    // The child inherits these three handles and no other, so that a program started at the same
    // time by another thread does not keep this one's pipe open.
    HANDLE inherited[] = {input.get(), writeEnd.get(), errors.get()};
    SIZE_T attributesSize = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &attributesSize);
    std::string attributesBuffer(attributesSize, '\0');
    const auto attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributesBuffer.data());
    if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &attributesSize))
        return outcome;
    const bool listed = ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                                    sizeof inherited, nullptr, nullptr);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input.get();
    startup.StartupInfo.hStdOutput = writeEnd.get();
    startup.StartupInfo.hStdError = errors.get();
    startup.lpAttributeList = attributes;
    PROCESS_INFORMATION started{};
    // Suspended until it is in the job, so that nothing it starts escapes the job.
    const bool created = listed && ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                                    CREATE_SUSPENDED | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT,
                                                    nullptr, nullptr, &startup.StartupInfo, &started);
    ::DeleteProcThreadAttributeList(attributes);
    if (!created)
        return outcome;
    const Handle process(started.hProcess);
    const Handle thread(started.hThread);
    // Where jobs do not nest (before Windows 8) a program started from inside a job cannot join
    // one of its own: it runs, and a timeout ends it alone.
    const bool inJob = ::AssignProcessToJobObject(job.get(), process.get());
    ::ResumeThread(thread.get());
    writeEnd.reset();

    // The pipe is read on a thread of its own, so that neither a full pipe nor a silent program
    // holds up the deadline; ending the job closes the pipe and so ends the reading.
    std::future<std::string> reading = std::async(std::launch::async, ReadUntilClosed, readEnd.get());
    const bool closed = reading.wait_until(deadline) == std::future_status::ready;
    const bool ended = closed && ::WaitForSingleObject(process.get(), MillisecondsUntil(deadline)) == WAIT_OBJECT_0;
    if (!ended) {
        if (inJob)
            ::TerminateJobObject(job.get(), 1);
        else
            ::TerminateProcess(process.get(), 1);
        ::WaitForSingleObject(process.get(), INFINITE);
    }
    outcome.output = reading.get();
    DWORD exitCode = 0;
    outcome.exited = ended && ::GetExitCodeProcess(process.get(), &exitCode);
    if (outcome.exited)
        outcome.exitCode = static_cast<int>(exitCode);
    return outcome;
}

} // namespace tarvik::sys
