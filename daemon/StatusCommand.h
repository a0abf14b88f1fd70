#pragma once

#include <string>

#include "ProgramFolderCommand.h"

namespace tarvik {
struct TProgramStatus;
}

namespace tarvik::daemon {

// Prints what the window program's status shows: the import service and the receiver, the last
// automatic import device by device, the next one, and when each push terminal was last heard.
class StatusCommand : public ProgramFolderCommand {
public:
    StatusCommand(std::ostream& out, std::ostream& err);

private:
    void report(const std::string& message) override;
    int executeInFolder(const TServiceSettings& settings) override;
};

// The status as the command prints it, one fact a line.
std::string StatusText(const TProgramStatus& status);

} // namespace tarvik::daemon
