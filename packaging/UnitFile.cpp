// tarvik-unit-file PROGRAM OUTPUT: writes the unit of the service "Tarvik" running PROGRAM, as the
// window program's service control creates it, to OUTPUT. The build makes the package's unit
// with it.
#include <fstream>
#include <iostream>

#include "service/SystemdUnit.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: tarvik-unit-file PROGRAM OUTPUT\n";
        return 2;
    }
    const auto text = tarvik::UnitFileText({"Tarvik", "Tarvik", argv[1], {}});
    if (!text) {
        std::cerr << "tarvik-unit-file: no unit can run " << argv[1] << "\n";
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << *text;
    out.close();
    if (!out) {
        std::cerr << "tarvik-unit-file: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
