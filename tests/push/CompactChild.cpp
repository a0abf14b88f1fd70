// A compaction of a device's spool as a child process of the tests, so that they can kill it
// at each of its steps: compact-child FOLDER DEVICE KEEP.
#include <exception>
#include <iostream>
#include <string>

#include "push/PushSpoolCompact.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: compact-child FOLDER DEVICE KEEP\n";
        return 2;
    }
    try {
        tarvik::push::CompactSpool(argv[1], std::stoi(argv[2]), std::stoul(argv[3]));
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
