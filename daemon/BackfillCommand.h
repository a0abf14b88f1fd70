#pragma once

#include "Command.h"

namespace tarvik::daemon {

// Asks a terminal that sends its own records to send a period's records again, at its next poll.
class BackfillCommand : public Command {
public:
    BackfillCommand();
    int execute(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) override;
};

} // namespace tarvik::daemon
