#pragma once

#include "Command.h"

namespace tarvik::daemon {

// The receiver of the records that terminals send themselves, in the foreground, until it is told
// to stop.
class ReceiveCommand : public Command {
public:
    ReceiveCommand();
    int execute(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) override;
};

} // namespace tarvik::daemon
