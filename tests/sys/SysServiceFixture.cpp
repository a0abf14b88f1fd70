// A service program for the tests of this process as a service: sys_service_fixture FOLDER.
// It writes in FOLDER "started" (where its log went) once it runs, reports itself ready, waits for
// a request to stop, and writes "ended" as its run ends cleanly.
#include <string>

#include "sys/DurableFile.h"
#include "sys/PathText.h"
#include "sys/ServiceProcess.h"
#include "sys/StopRequests.h"

int main(int argc, char** argv)
{
    using namespace tarvik::sys;
    if (argc != 2)
        return 2;
    const std::filesystem::path folder = PathOf(argv[1]);
    return RunAsService("TarvikServiceProcessTest", [&folder] {
        TStopRequests requests;
        const bool logged = WriteServiceLog(6, "Started");
        WriteDurably(folder / "started", logged ? "service log\n" : "standard error\n", kSharedFile);
        TellServiceReady();
        requests.Wait();
        TellServiceStopping();
        WriteDurably(folder / "ended", "cleanly\n", kSharedFile);
        return 0;
    });
}
