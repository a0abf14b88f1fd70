/*
 * Parses the command line with CLI11 and runs the chosen command. Each command declares its
 * options on its own subcommand, and at most one may be chosen. Help, version and parse errors end
 * the program before any command runs. A command with a service name runs inside the system's
 * service runner, and one without runs directly.
 */
#include "ServiceProgram.h"

#include <algorithm>

#include "Command.h"
#include "HelpFormat.h"
#include "env/ProgramFolder.h"
#include "service/FileVersion.h"
#include "sys/Folders.h"
#include "sys/PathText.h"
#include "sys/ServiceProcess.h"
#include "sys/SystemError.h"

namespace tarvik::daemon {

namespace {

constexpr const char* kDescription =
    "The Tarvik background service: the daily automatic import of the attendance terminals, and\n"
    "the receiver of the records that terminals send themselves (push devices).";

constexpr const char* kExitStatuses =
    "Exit status: 0 success; 1 a device, the run or the receiver failed, or the backfill's device is\n"
    "unknown or not a push device; 2 bad usage, or an unusable program folder, settings file or\n"
    "device list.";

} // namespace

int ServiceMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    const auto commands = AllCommands(out, err);
    CLI::App app(kDescription, kServiceExeName);
    app.formatter(std::make_shared<THelpFormat>());
    app.set_version_flag("--version", [] {
        return std::string(kServiceExeName) + " " + FileVersionText(sys::Utf8(sys::RunningProgram()));
    });
    // No subcommand at all parses without error, so that case is handled after parsing, with the
    // help and the usage status.
    app.require_subcommand(0, 1);
    for (const auto& command : commands)
        command->declare(*app.add_subcommand(command->name, command->description));
    app.footer(kExitStatuses); // after the commands, which would take it over into their own help

    try {
        // CLI11 takes the arguments last first.
        app.parse(std::vector<std::string>(args.rbegin(), args.rend()));
    } catch (const CLI::CallForHelp&) {
        out << app.help(); // the chosen command's, when there is one
        return kExitSuccess;
    } catch (const CLI::CallForVersion& e) {
        out << e.what() << '\n';
        return kExitSuccess;
    } catch (const CLI::ParseError& e) {
        // When a subcommand was recognised before the error, the message names it and shows its
        // usage; otherwise it shows the whole program's help.
        const auto chosen = app.get_subcommands();
        if (chosen.empty()) {
            err << kServiceExeName << ": " << e.what() << "\n\n" << app.help();
        } else {
            err << kServiceExeName << ' ' << chosen.front()->get_name() << ": " << e.what() << '\n'
                << Usage(*chosen.front());
        }
        return kExitUsage;
    }
    const auto chosen = app.get_subcommands();
    if (chosen.empty()) {
        err << app.help();
        return kExitUsage;
    }
    const auto command = std::find_if(commands.begin(), commands.end(),
                                      [&](const auto& c) { return c->name == chosen.front()->get_name(); });
    const char* service = (*command)->serviceName();
    // A null service name: the command runs directly in this process.
    if (service == nullptr)
        return (*command)->execute();
    try {
        // A failure to run as a service comes as ESystemError and gives exit status 1; otherwise
        // the command's own status is returned.
        return sys::RunAsService(service, [&] { return (*command)->execute(); });
    } catch (const sys::ESystemError& e) {
        err << kServiceExeName << ": " << e.what() << '\n';
        return kExitFailure;
    }
}

} // namespace tarvik::daemon
