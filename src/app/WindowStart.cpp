#include "app/WindowStart.h"

#include <iostream>

namespace tarvik {

// The window program is not part of this build yet; the command-line export is.
int StartWindowApplication(int, char**)
{
    std::cout << "tarvik: the window program is not available in this build; for the command-line export give "
                 "-IP, -Port, -File, -CType, -PW and -ZKType\n";
    return 0;
}

} // namespace tarvik
