#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace tarvik::daemon {

// Exit statuses of the program.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// One subcommand of tarvik-service: its name, what it does, its options, and its run. It writes
// to the streams it is made with: `out` for what it was asked for, `err` for the rest.
class Command {
public:
    Command(std::string name, std::string description, std::ostream& out, std::ostream& err);
    virtual ~Command() = default;
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    // Declares the command's options on its part of the command line, bound to its members; the
    // help's synopsis is made from them.
    virtual void declare(CLI::App& app);
    // Runs once the arguments are parsed into the members; gives the exit status.
    virtual int execute() = 0;
    // The system's service that runs the command, under which name it registers with the service
    // manager when that started it; nothing for a command of the shell only.
    virtual const char* serviceName() const { return nullptr; }

    const std::string name;
    // The help's text of the command; a line break in it stays one in the help's column.
    const std::string description;

protected:
    std::ostream& out;
    std::ostream& err;
};

// Every subcommand, in the order the help lists them, writing to `out` and `err`.
std::vector<std::unique_ptr<Command>> AllCommands(std::ostream& out, std::ostream& err);

} // namespace tarvik::daemon
