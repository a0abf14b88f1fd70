// The start of a build without the window program: it says so, as a start without a display does.
#include <iostream>
#include <string>
#include <vector>

#include "app/ProgramUsage.h"
#include "app/WindowStart.h"

namespace tarvik {

int StartWindowApplication(int argc, char** argv)
{
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::cerr << NoWindowProgramLine(args) << '\n';
    return kNoDisplayExitCode;
}

} // namespace tarvik
