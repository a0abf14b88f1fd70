#include "app/WindowStart.h"

#include <QApplication>
#include <memory>

#include "service/SystemdServiceBackend.h"
#include "ui/ProgramStyle.h"
#include "ui/WindowApplication.h"

namespace tarvik {

int StartWindowApplication(int argc, char** argv)
{
    QApplication app(argc, argv);
    ApplyProgramStyle(app);
    return RunWindowApplication({std::make_shared<SystemdServiceBackend>(), nullptr});
}

} // namespace tarvik
