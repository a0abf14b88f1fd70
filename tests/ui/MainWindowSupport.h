#pragma once
// What the main window and start-up tests share: a program folder of their own, the background
// service in an in-memory service manager, and a watch that closes the modal windows that show.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "EnvTestSupport.h"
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

// Closes every modal window that shows while it lives, recording what it was: a plain message
// box by its text (answered with OK), any other window by its name (cancelled).
class ModalWatch {
public:
    ModalWatch()
    {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                shown.push_back(box->text());
                box->button(QMessageBox::Ok)->click();
            } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                shown.push_back(dialog->objectName());
                dialog->reject();
            }
        });
        timer.start();
    }

    std::vector<QString> shown;

private:
    QTimer timer;
};

} // namespace tarvik::test
