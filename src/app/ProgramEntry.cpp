#include "app/ProgramEntry.h"

#include <iostream>
#include <string>
#include <vector>

#include "app/CommandLineExport.h"

namespace tarvik {

int RunProgram(int argc, char** argv, const WindowApplicationStart& startWindowApplication)
{
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    TExportSwitches switches;
    if (FindExportSwitches(args, switches))
        return RunCommandLineExport(switches, std::cerr);
    return startWindowApplication(argc, argv);
}

} // namespace tarvik
