// A child for the process runner's tests:
//   echo ARG...      writes each argument as it arrived, each followed by a NUL, to standard output;
//   fill N           writes N bytes "x" to standard output;
//   exit N           exits with status N;
//   tree PIDFILE     runs itself as "sleep PIDFILE" and waits for it;
//   sleep PIDFILE    writes its process id into PIDFILE and sleeps for a minute.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "sys/ProcessRunner.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

long ProcessId()
{
#ifdef _WIN32
    return static_cast<long>(::GetCurrentProcessId());
#else
    return static_cast<long>(::getpid());
#endif
}

int Run(const std::vector<std::string>& args)
{
    if (args.size() < 2)
        return 64;
    const std::string& mode = args[1];
    if (mode == "echo") {
        for (std::size_t i = 2; i < args.size(); ++i)
            std::cout << args[i] << '\0';
        return 0;
    }
    if (mode == "fill" && args.size() == 3) {
        std::cout << std::string(std::strtoul(args[2].c_str(), nullptr, 10), 'x');
        return 0;
    }
    if (mode == "exit" && args.size() == 3)
        return std::atoi(args[2].c_str());
    if (mode == "tree" && args.size() == 3)
        return tarvik::sys::RunProcess({args[0], "sleep", args[2]}, std::chrono::minutes(1)).exited ? 0 : 1;
    if (mode == "sleep" && args.size() == 3) {
        std::ofstream(args[2]) << ProcessId() << '\n';
        std::this_thread::sleep_for(std::chrono::minutes(1));
        return 0;
    }
    return 64;
}

} // namespace

#ifdef _WIN32
// The arguments as the C runtime parses the UTF-16 command line, in UTF-8.
int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
        const int size = ::WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
        ::WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, arg.data(), size, nullptr, nullptr);
        arg.pop_back();
        args.push_back(arg);
    }
    // Bytes as they are, without the text mode's carriage returns.
    ::_setmode(::_fileno(stdout), _O_BINARY);
    return Run(args);
}
#else
int main(int argc, char** argv)
{
    return Run(std::vector<std::string>(argv, argv + argc));
}
#endif
