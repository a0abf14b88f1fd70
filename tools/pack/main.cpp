// tarvik-pack: reads and writes packed data files.
#include <iostream>
#include <string>
#include <vector>

#include "PackTool.h"

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    return tarvik::RunPackTool(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout, std::cerr);
}
