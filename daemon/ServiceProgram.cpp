#include "ServiceProgram.h"

#include <algorithm>

#include "Command.h"
#include "service/FileVersion.h"

namespace tarvik::daemon {

namespace {

constexpr std::size_t kHelpIndent = 30;
constexpr std::size_t kHelpWidth = 100;

// A command's line of the help: its name and arguments, and its description in a column of its
// own, on the next line when the name is too long.
void PrintCommand(std::ostream& out, const Command& command)
{
    std::string line = "  " + command.name + (command.arguments.empty() ? "" : " " + command.arguments);
    if (line.size() >= kHelpIndent) {
        out << line << '\n';
        line.clear();
    }
    line.resize(kHelpIndent, ' ');
    std::size_t at = 0;
    const std::string& text = command.description;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(at, end - at);
        if (line.size() > kHelpIndent && line.size() + 1 + word.size() > kHelpWidth) {
            out << line << '\n';
            line = std::string(kHelpIndent, ' ');
        }
        line += (line.size() > kHelpIndent ? " " : "") + word;
        at = end + 1;
    }
    out << line << '\n';
}

void PrintHelp(std::ostream& out, const std::vector<std::unique_ptr<Command>>& commands)
{
    out << "usage: tarvik-service <command> [arguments]\n"
           "       tarvik-service --help | --version\n\n"
           "The Tarvik background service: the daily automatic import of the attendance terminals, and\n"
           "the receiver of the records that terminals send themselves (push devices).\n\n"
           "Commands:\n";
    for (const auto& command : commands)
        PrintCommand(out, *command);
    out << "\nExit status: 0 success; 1 a device, the run or the receiver failed, or the backfill's device is\n"
           "unknown or not a push device; 2 bad usage, or an unusable program folder, settings file or\n"
           "device list.\n";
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

} // namespace tarvik::daemon
