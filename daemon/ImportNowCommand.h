#pragma once

#include <cstdint>
#include <vector>

#include "ProgramFolderCommand.h"

namespace tarvik::daemon {

// One import of every active device (or of the numbered ones) now, in the foreground.
class ImportNowCommand : public ProgramFolderCommand {
public:
    ImportNowCommand(std::ostream& out, std::ostream& err);
    void declare(CLI::App& app) override;

private:
    void report(const std::string& message) override;
    int executeInFolder(const TServiceSettings& settings) override;

    std::vector<int32_t> FDeviceIds; // none: every active device
};

} // namespace tarvik::daemon
