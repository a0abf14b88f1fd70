/*
 * Routes the program start. "--help", "-h" or "--version" anywhere answers on standard output with
 * 0. All six export switches run the export, which reports on standard error. Anything else passes
 * argc and argv unchanged to the window application.
 */
#include "app/ProgramEntry.h"

#include <iostream>
#include <string>
#include <vector>

#include "app/CommandLineExport.h"
#include "app/ProgramUsage.h"
#include "service/FileVersion.h"
#include "sys/Folders.h"
#include "sys/PathText.h"

namespace tarvik {

int RunProgram(int argc, char** argv, const WindowApplicationStart& startWindowApplication)
{
    // Skips the program path, and an argc of 0 gives no arguments.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            WriteProgramUsage(std::cout);
            return 0;
        }
        if (arg == "--version") {
            const std::string version = FileVersionText(sys::Utf8(sys::RunningProgram()));
            std::cout << "tarvik " << (version.empty() ? "(no version stamped)" : version) << '\n';
            return 0;
        }
    }
    TExportSwitches switches;
    if (FindExportSwitches(args, switches))
        return RunCommandLineExport(switches, std::cerr);
    return startWindowApplication(argc, argv);
}

} // namespace tarvik
