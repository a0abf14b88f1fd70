#pragma once

#include "Command.h"

namespace tarvik::daemon {

// One import of every active device (or of the numbered ones) now, in the foreground.
class ImportNowCommand : public Command {
public:
    ImportNowCommand();
    int execute(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) override;
};

} // namespace tarvik::daemon
