#include "ServiceProgram.h"

#include <algorithm>

#include "Command.h"
#include "service/FileVersion.h"

namespace tarvik::service {

namespace {

void PrintHelp(std::ostream& out, const std::vector<std::unique_ptr<Command>>& commands)
{
    out << "usage: tarvik-service <command> [arguments]\n"
           "       tarvik-service --help | --version\n\n"
           "The Tarvik background service: the daily automatic import of the attendance terminals.\n\n"
           "Commands:\n";
    for (const auto& command : commands) {
        const std::string head = command->name + (command->arguments.empty() ? "" : " " + command->arguments);
        out << "  " << head << std::string(head.size() < 28 ? 28 - head.size() : 1, ' ') << command->description
            << '\n';
    }
    out << "\nExit status: 0 success; 1 a device or the run failed; 2 bad usage, or an unusable program\n"
           "folder, settings file or device list.\n";
}

} // namespace

int ServiceMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    const auto commands = AllCommands();
    if (args.empty()) {
        PrintHelp(err, commands);
        return kExitUsage;
    }
    const std::string& first = args.front();
    if (first == "--help" || first == "-h") {
        PrintHelp(out, commands);
        return kExitSuccess;
    }
    if (first == "--version") {
        out << "tarvik-service " << FileVersionText("/proc/self/exe") << '\n';
        return kExitSuccess;
    }
    const auto command =
        std::find_if(commands.begin(), commands.end(), [&](const auto& c) { return c->name == first; });
    if (command == commands.end()) {
        err << "tarvik-service: unknown command '" << first << "'\n\n";
        PrintHelp(err, commands);
        return kExitUsage;
    }
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (rest.size() == 1 && (rest.front() == "--help" || rest.front() == "-h")) {
        out << (*command)->usage() << "\n\n" << (*command)->description << '\n';
        return kExitSuccess;
    }
    return (*command)->execute(rest, out, err);
}

} // namespace tarvik::service
