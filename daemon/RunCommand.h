#pragma once

#include "Command.h"

namespace tarvik::daemon {

// The background service: the daily automatic import, in the foreground, until it is told to stop.
class RunCommand : public Command {
public:
    RunCommand();
    int execute(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) override;
};

} // namespace tarvik::daemon
