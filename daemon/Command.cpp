#include "Command.h"

#include "BackfillCommand.h"
#include "ImportNowCommand.h"
#include "ReceiveCommand.h"
#include "RunCommand.h"

namespace tarvik::daemon {

std::string Command::usage() const
{
    return "usage: tarvik-service " + name + (arguments.empty() ? "" : " " + arguments);
}

std::vector<std::unique_ptr<Command>> AllCommands()
{
    std::vector<std::unique_ptr<Command>> commands;
    commands.push_back(std::make_unique<RunCommand>());
    commands.push_back(std::make_unique<ImportNowCommand>());
    commands.push_back(std::make_unique<ReceiveCommand>());
    commands.push_back(std::make_unique<BackfillCommand>());
    return commands;
}

} // namespace tarvik::daemon
