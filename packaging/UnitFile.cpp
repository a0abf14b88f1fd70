// tarvik-unit-file import|receive PROGRAM OUTPUT: writes the unit of the import service "Tarvik"
// (as the window program's service control creates it) or of the receiver of pushed records
// "Tarvik-push", running PROGRAM, to OUTPUT. The build makes the package's units with it.
#include <fstream>
#include <iostream>
#include <string>

#include "service/SystemdUnit.h"

int main(int argc, char** argv)
{
    const std::string kind = argc == 4 ? argv[1] : "";
    if (kind != "import" && kind != "receive") {
        std::cerr << "usage: tarvik-unit-file import|receive PROGRAM OUTPUT\n";
        return 2;
    }
    const char* program = argv[2];
    const char* output = argv[3];
    const auto text =
        kind == "import" ? tarvik::UnitFileText({"Tarvik", "Tarvik", program, {}}) : tarvik::PushUnitFileText(program);
    if (!text) {
        std::cerr << "tarvik-unit-file: no unit can run " << program << "\n";
        return 1;
    }
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << *text;
    out.close();
    if (!out) {
        std::cerr << "tarvik-unit-file: cannot write " << output << "\n";
        return 1;
    }
    return 0;
}
