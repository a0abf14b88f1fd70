#include "app/WindowStart.h"

#include <QApplication>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/ProgramUsage.h"
#include "service/SystemServiceBackend.h"
#include "sys/StopRequests.h"
#include "ui/EndRequests.h"
#include "ui/ProgramStyle.h"
#include "ui/WindowApplication.h"

namespace tarvik {

namespace {

std::string noDisplayLine;

struct HeldMessage {
    QtMsgType type;
    QString message;
};
std::vector<HeldMessage> heldMessages;

// While the application object connects to the display, Qt's messages are held: a fatal one (a
// display named but not there) ends the program with the same single line and status as no
// display at all, where Qt would abort; otherwise they are passed on once the connection is made.
void HoldMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtFatalMsg) {
        heldMessages.push_back({type, message});
        return;
    }
    std::cerr << noDisplayLine << std::endl;
    std::_Exit(kNoDisplayExitCode);
}

} // namespace

int StartWindowApplication(int argc, char** argv)
{
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    noDisplayLine = NoDisplayLine(args);
    if (!WindowPlatformAvailable(std::getenv)) {
        std::cerr << noDisplayLine << '\n';
        return kNoDisplayExitCode;
    }
    // The system's requests to stop end the window program in order. Heard from before the
    // application object, which starts threads of its own that must leave the requests to the watch.
    TEndRequests ends;
    const sys::TStopRequests stopRequests([&ends] { ends.Request(); });
    const QtMessageHandler qtHandler = qInstallMessageHandler(HoldMessages);
    QApplication app(argc, argv);
    qInstallMessageHandler(qtHandler);
    for (const HeldMessage& held : std::exchange(heldMessages, {}))
        qt_message_output(held.type, QMessageLogContext(), held.message);
    ApplyProgramStyle(app);
    return RunWindowApplication({SystemServiceBackend(), nullptr}, ends);
}

} // namespace tarvik
