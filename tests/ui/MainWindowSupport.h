#pragma once
// What the main window and start-up tests share: a program folder of their own, the background
// service in an in-memory service manager, and a watch that answers the plain message boxes.

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "../env/EnvTestSupport.h"
#include "env/ProgramFolder.h"
#include "service/MemoryServiceBackend.h"
#include "service/ServiceRoutines.h"

namespace tarvik::test {

class MainWindowFixture : public ::testing::Test {
protected:
    MainWindowFixture() : backend(std::make_shared<MemoryServiceBackend>()), control{backend, nullptr}
    {
        folder = GetProgramFolder(true);
    }

    // The background service "Tarvik", as the main window would install it.
    void AddService(ServiceState state) { backend->addService({"Tarvik", "Tarvik", GetServiceExePath(), {}}, state); }
    std::optional<ServiceState> ServiceStateNow() const
    {
        const auto service = backend->service("Tarvik");
        return service ? service->state : std::nullopt;
    }

    // The settings file with these lines in its section.
    void WriteSettings(const std::string& lines) const
    {
        WriteFile(std::filesystem::path(GetSettingsFilePath()), "[Public]\r\n" + lines);
    }

    ProgramFolderFixture programFolder;
    std::string folder;
    std::shared_ptr<MemoryServiceBackend> backend;
    ServiceControl control;
};

// Answers every plain message box that shows while it lives with OK, recording its text.
class PlainMessageWatch {
public:
    PlainMessageWatch()
    {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            texts.push_back(box->text());
            box->button(QMessageBox::Ok)->click();
        });
        timer.start();
    }

    std::vector<QString> texts;

private:
    QTimer timer;
};

} // namespace tarvik::test
