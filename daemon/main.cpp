// tarvik-service: the background service of Tarvik and imports from a shell.
#include <iostream>

#include "ServiceProgram.h"

int main(int argc, char** argv)
{
    return tarvik::daemon::ServiceMain({argv + 1, argv + argc}, std::cout, std::cerr);
}
