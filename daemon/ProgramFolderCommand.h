#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Command.h"
#include "ServiceSettings.h"

namespace tarvik::daemon {

// The program folder made and the settings loaded; nothing when either cannot be used. A folder
// that cannot be made is said by the program folder's reporter, a settings file that cannot be
// read to `report`.
std::optional<TServiceSettings> OpenProgramFolder(const std::function<void(const std::string&)>& report);

// A command that works on the program folder. Before it runs, the folder is made and the settings
// loaded, and when either cannot be used it ends with exit status 2; while it runs, the program
// folder's failures are said where the command says its own. (`run` waits for a usable folder
// instead, minute by minute, and is none.)
class ProgramFolderCommand : public Command {
public:
    int execute() final;

protected:
    using Command::Command;

    // Says one of the command's failures where its user reads them.
    virtual void report(const std::string& message) = 0;
    // Runs in the usable program folder with its settings; gives the exit status.
    virtual int executeInFolder(const TServiceSettings& settings) = 0;
};

} // namespace tarvik::daemon
