// tarvik-pack: reads and writes packed data files.
#include <iostream>
#include <string>
#include <vector>

#include "PackTool.h"
#include "sys/StandardStreams.h"

int main(int argc, char** argv)
{
    // Packed text and CSV go out and come in byte for byte, as on every system.
    tarvik::sys::UseBinaryStandardStreams();
    std::ios::sync_with_stdio(false);
    return tarvik::RunPackTool(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout, std::cerr);
}
