#include "ChildStart.h"

#include "sys/PathText.h"

namespace tarvik::sys::windows {
namespace {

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

// A job that ends every process in it once its last handle closes, so that whatever the program
// started goes with it.
THandle MakeKillingJob()
{
    THandle job(::CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job && !::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits))
        job.reset();
    return job;
}

// The block CreateProcessW takes: each variable ended by a nul, and one more nul at the end.
std::wstring EnvironmentBlock(const std::vector<std::string>& variables)
{
    std::wstring block;
    for (const std::string& variable : variables) {
        block += PathOf(variable).wstring();
        block += L'\0';
    }
    block += L'\0';
    return block;
}

} // namespace

THandle OpenNullDevice(DWORD access)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return THandle(
        ::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));
}

std::optional<TPipe> MakeInheritedPipe()
{
    HANDLE readHandle = nullptr;
    HANDLE writeHandle = nullptr;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (!::CreatePipe(&readHandle, &writeHandle, &inherit, 0))
        return std::nullopt;
    TPipe pipe{THandle(readHandle), THandle(writeHandle)};
    ::SetHandleInformation(pipe.read.get(), HANDLE_FLAG_INHERIT, 0);
    return pipe;
}

void TChild::Terminate(UINT exitCode) const
{
    if (inJob)
        ::TerminateJobObject(job.get(), exitCode);
    else
        ::TerminateProcess(process.get(), exitCode);
}

std::optional<TChild> StartChild(const std::vector<std::string>& argv, HANDLE input, HANDLE output, HANDLE errors,
                                 DWORD creationFlags, const std::optional<std::vector<std::string>>& environment)
{
    if (argv.empty())
        return std::nullopt;
    std::wstring commandLine;
    for (const std::string& argument : argv)
        AppendArgument(commandLine, PathOf(argument).wstring());
    const std::wstring program = PathOf(argv.front()).wstring();
    std::wstring block;
    if (environment)
        block = EnvironmentBlock(*environment);
    TChild child;
    child.job = MakeKillingJob();
    if (!child.job)
        return std::nullopt;

    // The child inherits these three handles and no other, so that a program started at the same
    // time by another thread does not keep this one's pipes open.
    HANDLE inherited[] = {input, output, errors};
    SIZE_T attributesSize = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &attributesSize);
    std::string attributesBuffer(attributesSize, '\0');
    const auto attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributesBuffer.data());
    if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &attributesSize))
        return std::nullopt;
    const bool haveList = ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                                      sizeof inherited, nullptr, nullptr);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input;
    startup.StartupInfo.hStdOutput = output;
    startup.StartupInfo.hStdError = errors;
    startup.lpAttributeList = attributes;
    PROCESS_INFORMATION started{};
    // Suspended until it is in the job, so that nothing it starts escapes the job.
    const DWORD flags = creationFlags | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT |
                        (environment ? CREATE_UNICODE_ENVIRONMENT : 0);
    const bool created =
        haveList && ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags,
                                     environment ? block.data() : nullptr, nullptr, &startup.StartupInfo, &started);
    ::DeleteProcThreadAttributeList(attributes);
    if (!created)
        return std::nullopt;
    child.process.reset(started.hProcess);
    const THandle thread(started.hThread);
    child.id = started.dwProcessId;
    child.inJob = ::AssignProcessToJobObject(child.job.get(), child.process.get());
    ::ResumeThread(thread.get());
    return child;
}

} // namespace tarvik::sys::windows
