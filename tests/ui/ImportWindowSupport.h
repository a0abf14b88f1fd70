#pragma once
// The import window against simulated terminals: a program folder of its own, an output folder,
// a device list of network devices on the simulators' ports, the window shown (not modal) and
// driven by its buttons, with the plain messages it shows caught and answered.

#include <QAbstractButton>
#include <QApplication>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EnvTestSupport.h"
#include "TerminalSim.h"
#include "core/EnrollDevicesList.h"
#include "device/SharedSdk.h"
#include "env/PackedFile.h"
#include "env/ProgramFolder.h"
#include "env/Settings.h"
#include "sdk/NetworkSdk.h"
#include "ui/ImportWindow.h"
#include "ui/STPanel.h"

namespace tarvik::test {

// Answers every plain message box that shows while it lives, noting its text.
class MessageCatcher {
public:
    MessageCatcher()
    {
        FTimer.setInterval(1);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box != nullptr && box->isVisible()) {
                FMessages.push_back(box->text());
                box->accept();
            }
        });
        FTimer.start();
    }
    const QStringList& messages() const { return FMessages; }

private:
    QTimer FTimer;
    QStringList FMessages;
};

// Deadlines that a simulator on loopback meets with a wide margin, short enough that a silent
// terminal gives up quickly.
inline SdkTimeouts WindowTestTimeouts()
{
    SdkTimeouts t;
    t.connect = std::chrono::milliseconds(400);
    t.answer = std::chrono::milliseconds(400);
    t.transfer = std::chrono::milliseconds(10000);
    return t;
}

inline sim::TerminalSimOptions Answering(std::size_t records)
{
    sim::TerminalSimOptions o;
    o.generatedRecords = records;
    return o;
}

inline sim::TerminalSimOptions Silent()
{
    sim::TerminalSimOptions o;
    o.fault = sim::Fault::kSilent;
    return o;
}

class ImportWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetSharedSdkFactory([] { return CreateNetworkSdk(WindowTestTimeouts()); });
        std::filesystem::create_directories(outputFolder());
        ImportedDataDir = outputFolder().string();
    }

    void TearDown() override
    {
        FWindow.reset();
        SetSharedSdkFactory({});
    }

    std::filesystem::path outputFolder() const { return FFolder.common() / "out"; }
    std::filesystem::path programFolder() const { return FFolder.programFolder(); }

    // A simulated terminal and an active network device on it, numbered from 1 in order.
    sim::TerminalSim& AddTerminal(const std::string& name, sim::TerminalSimOptions options,
                                  TEnrollDevType type = edtFingerPrint)
    {
        FSims.push_back(std::make_unique<sim::TerminalSim>(std::move(options)));
        AddDevice(name, FSims.back()->Port(), type, true);
        return *FSims.back();
    }

    TEnrollDevice& AddDevice(const std::string& name, uint16_t port, TEnrollDevType type, bool active)
    {
        return devices.AddDevice(devices.getNewId(), "", name, "", "", "", type, 0, 0, active, false, 1, edcEtherNet,
                                 "", 0, "127.0.0.1", port, "");
    }

    // The window on the device list, shown.
    TfrmImportData& Open()
    {
        FWindow.reset(new TfrmImportData(devices));
        FWindow->setAttribute(Qt::WA_DeleteOnClose, false);
        FWindow->show();
        return *FWindow;
    }

    template <class T = QWidget> T* Control(const char* name) const
    {
        T* control = FWindow->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    QListWidget* Entries() const { return Control<QListWidget>("chbDevices"); }
    QString Title() const { return Control<TSTPanel>("pnlImportTitle")->caption(); }

    // Presses a button of the window and waits until the window is idle again; the messages it
    // showed meanwhile.
    QStringList Press(const char* button)
    {
        MessageCatcher catcher;
        Control<QAbstractButton>(button)->click();
        EXPECT_TRUE(QTest::qWaitFor([this] { return Idle(); }, 30000)) << "the run did not end";
        return catcher.messages();
    }

    bool Idle() const
    {
        return !FWindow->isRunning() && Control<QWidget>("pnlDevicesList")->isEnabled() &&
               QApplication::activeModalWidget() == nullptr;
    }

    // The check state of each entry, in order.
    std::vector<bool> Checked() const
    {
        std::vector<bool> checked;
        for (int row = 0; row < Entries()->count(); ++row)
            checked.push_back(Entries()->item(row)->checkState() == Qt::Checked);
        return checked;
    }

    // Every line of the log.
    QStringList AllLogLines() const
    {
        QStringList lines;
        const QAbstractItemModel* log = Control<QListView>("lbLog")->model();
        for (int row = 0; row < log->rowCount(); ++row)
            lines << log->index(row, 0).data().toString();
        return lines;
    }

    // The lines the devices wrote: without the separator that opens each run and the summary
    // that ends it.
    QStringList LogLines() const
    {
        QStringList lines;
        for (const QString& line : AllLogLines()) {
            if (!IsSeparator(line) && !line.startsWith(QChar(0x2067)))
                lines << line;
        }
        return lines;
    }

    static bool IsSeparator(const QString& line) { return line.startsWith(QStringLiteral("──")); }

    void SelectEntry(int row)
    {
        QListWidget* list = Entries();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }

    // The operation files in the output folder, by name.
    std::vector<std::filesystem::path> OperationFiles() const
    {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(outputFolder()))
            files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        return files;
    }

    // An operation file's document, read back through the packed files layer.
    static TEnrollOperation ReadOperation(const std::filesystem::path& file)
    {
        std::string text;
        EXPECT_TRUE(ReadPackedText(file.string(), text)) << file;
        TEnrollOperation op(0);
        EXPECT_TRUE(op.FromJSonStr(text)) << file;
        return op;
    }

    // The device list file, read back; empty when there is none.
    static bool ReadDevicesFile(TEnrollDevicesList& list)
    {
        std::string text;
        return ReadPackedText(GetDevicesFilePath(), text) && list.LoadFromJson(text);
    }

    TfrmImportData* window() const { return FWindow.get(); }

    ProgramFolderFixture FFolder;
    TEnrollDevicesList devices;

private:
    std::vector<std::unique_ptr<sim::TerminalSim>> FSims;
    std::unique_ptr<TfrmImportData> FWindow;
};

} // namespace tarvik::test
