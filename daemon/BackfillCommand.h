#pragma once

#include <cstdint>
#include <string>

#include "ProgramFolderCommand.h"

namespace tarvik::daemon {

// Asks a terminal that sends its own records to send a period's records again, at its next poll.
class BackfillCommand : public ProgramFolderCommand {
public:
    BackfillCommand(std::ostream& out, std::ostream& err);
    void declare(CLI::App& app) override;

private:
    void report(const std::string& message) override;
    int executeInFolder(const TServiceSettings& settings) override;

    int32_t FDeviceId = 0;
    std::string FFrom; // "YYYY-MM-DD HH:MM:SS"
    std::string FTo;
};

} // namespace tarvik::daemon
