#pragma once

#include "Command.h"
#include "Journal.h"

namespace tarvik::daemon {

// The background service: the daily automatic import, in the foreground, until it is told to stop.
// It writes for the journal on `err`.
class RunCommand : public Command {
public:
    RunCommand(std::ostream& out, std::ostream& err);
    int execute() override;
    const char* serviceName() const override;

private:
    TJournal FJournal;
};

} // namespace tarvik::daemon
