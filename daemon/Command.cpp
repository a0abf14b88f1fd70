/*
 * Holds the base of the service's subcommands and the list of them; AllCommands makes one of each
 * over the same two streams, and the order of the pushes is the order in which the help lists
 * them.
 */
#include "Command.h"

#include "BackfillCommand.h"
#include "ImportNowCommand.h"
#include "ReceiveCommand.h"
#include "RunCommand.h"
#include "StatusCommand.h"

namespace tarvik::daemon {

Command::Command(std::string name, std::string description, std::ostream& out, std::ostream& err)
    : name(std::move(name)), description(std::move(description)), out(out), err(err)
{
}

// The default declares no options, so a command that keeps it has an empty synopsis.
void Command::declare(CLI::App&) {}

std::vector<std::unique_ptr<Command>> AllCommands(std::ostream& out, std::ostream& err)
{
    std::vector<std::unique_ptr<Command>> commands;
    commands.push_back(std::make_unique<RunCommand>(out, err));
    commands.push_back(std::make_unique<ImportNowCommand>(out, err));
    commands.push_back(std::make_unique<ReceiveCommand>(out, err));
    commands.push_back(std::make_unique<BackfillCommand>(out, err));
    commands.push_back(std::make_unique<StatusCommand>(out, err));
    return commands;
}

} // namespace tarvik::daemon
