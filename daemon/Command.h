#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tarvik::daemon {

// Exit statuses of the program.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// One subcommand of tarvik-service: its name, its usage and what it does.
class Command {
public:
    Command(std::string name, std::string arguments, std::string description)
        : name(std::move(name)), arguments(std::move(arguments)), description(std::move(description))
    {
    }
    virtual ~Command() = default;

    // Runs with the arguments after the subcommand's name; gives the exit status.
    virtual int execute(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) = 0;

    // "usage: tarvik-service <name> <arguments>"
    std::string usage() const;

    const std::string name;
    const std::string arguments;
    const std::string description;
};

// Every subcommand, in the order the help lists them.
std::vector<std::unique_ptr<Command>> AllCommands();

} // namespace tarvik::daemon
