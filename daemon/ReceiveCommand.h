#pragma once

#include <optional>

#include "Journal.h"
#include "ProgramFolderCommand.h"

namespace tarvik::daemon {

// The receiver of the records that terminals send themselves, in the foreground, until it is told
// to stop. It writes for the journal on `err`.
class ReceiveCommand : public ProgramFolderCommand {
public:
    ReceiveCommand(std::ostream& out, std::ostream& err);
    void declare(CLI::App& app) override;

private:
    void report(const std::string& message) override;
    int executeInFolder(const TServiceSettings& settings) override;
    const char* serviceName() const override;

    TJournal FJournal;
    std::optional<int> FPort; // instead of the setting
};

} // namespace tarvik::daemon
