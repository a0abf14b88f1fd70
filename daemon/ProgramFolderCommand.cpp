/*
 * Opens the program folder and loads its settings before a command's own work, turning any failure
 * into the usage exit status.
 */
#include "ProgramFolderCommand.h"

#include "env/ProgramFolder.h"

namespace tarvik::daemon {

std::optional<TServiceSettings> OpenProgramFolder(const std::function<void(const std::string&)>& report)
{
    try {
        // An empty path means the folder could not be made, and that is said by the folder's
        // reporter.
        if (GetProgramFolder(true).empty())
            return std::nullopt;
        return LoadServiceSettings();
    } catch (const std::exception& e) { // EServiceFileError, or the settings file's own reader's
        report(e.what());
        return std::nullopt;
    }
}

int ProgramFolderCommand::execute()
{
    const auto say = [this](const std::string& message) { report(message); };
    // The reporter stays in place through executeInFolder, so folder failures during the command
    // reach the same report.
    const TScopedFolderReporter reporter(say);
    const std::optional<TServiceSettings> settings = OpenProgramFolder(say);
    if (!settings)
        return kExitUsage;
    return executeInFolder(*settings);
}

} // namespace tarvik::daemon
