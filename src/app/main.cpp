// tarvik: the window program, or, with the six export switches, the command-line export.
#include "app/ProgramEntry.h"
#include "app/WindowStart.h"

int main(int argc, char** argv)
{
    return tarvik::RunProgram(argc, argv, tarvik::StartWindowApplication);
}
