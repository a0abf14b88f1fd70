#pragma once
// What the devices window tests share: a device list in memory with its change notifications
// counted, the window on it, a connection tester that records what it was asked, and the ways a
// test types, clicks and answers the message dialogs.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/EnrollDevicesList.h"
#include "ui/ConnectionTestText.h"
#include "ui/DevicesWindow.h"
#include "ui/MessageDialog.h"
#include "ui/STComboBox.h"
#include "ui/STEdit.h"

namespace tarvik::test {

// The answer to a connection test that failed, with its reason on the second line, unwrapped.
inline QString NotConnectedText(TConnectFailure why)
{
    return QStringLiteral("فشل الإتصال\n") + ConnectFailureText(why).replace(QChar(' '), QChar(0x00A0));
}

// A stored device, with values that make each field tell itself apart.
struct TStoredDevice {
    int id = 1;
    std::string name;
    int connection = edcEtherNet;
    std::string comPort;
    std::string ipAddress;
    int ipPort = 4370;
    int type = edtFingerPrint;
    std::string serialNo;
};

inline void Store(TEnrollDevicesList& devices, const TStoredDevice& d)
{
    devices.AddDevice(d.id, "{00000000-0000-0000-0000-00000000000" + std::to_string(d.id % 10) + "}", d.name,
                      d.name + " L", d.name + " place", d.name + " note", d.type, emtCheckIn, 3, true, true, 1,
                      d.connection, d.comPort, 9600, d.ipAddress, d.ipPort, "77", d.serialNo);
}

// The message dialogs that show while it lives: each one's text is recorded and it is answered
// with OK, or Cancel when `ok` is false, once it is the active window. A dialog that does not
// become active within the bound is a failure and is closed, so that no test hangs on it.
class MessageWatch {
public:
    explicit MessageWatch(bool ok = true, int boundMs = 5000)
    {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [this, ok, boundMs] {
            auto* dialog = qobject_cast<TFDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) {
                waiting.invalidate();
                return;
            }
            if (!dialog->isActiveWindow()) {
                if (!waiting.isValid())
                    waiting.start();
                else if (waiting.hasExpired(boundMs)) {
                    ADD_FAILURE() << "a message dialog did not become active";
                    dialog->reject();
                }
                return;
            }
            waiting.invalidate();
            texts.push_back(dialog->findChild<QLabel*>(QStringLiteral("lbl_Msg"))->text());
            const char* button = ok ? "Btn_OK" : "Btn_Cancel";
            QTest::mouseClick(dialog->findChild<QAbstractButton*>(QString::fromLatin1(button)), Qt::LeftButton);
        });
        timer.start();
    }

    QStringList texts;

private:
    QTimer timer;
    QElapsedTimer waiting;
};

// What the window asked the connection tester.
struct TTried {
    TEnrollDevType DeviceType;
    TEnrollDevConnectType ConnectionType;
    std::string ComPort;
    int BaudRate;
    std::string IpAddress;
    int IpPort;
    std::string CommPassword;
    int32_t DeviceId;
    std::string DeviceSerialNo;
    friend bool operator==(const TTried&, const TTried&) = default;
};

class DevicesWindowFixture : public ::testing::Test {
protected:
    void TearDown() override { window.reset(); }

    // Opens the window on `devices`; from now on every change notification is counted.
    void Open(TConnectionTester tester = {})
    {
        devices.SetOnDataChange([this](TEnrollDevicesList&) { ++changes; });
        if (!tester)
            tester = RecordingTester();
        window = std::make_unique<TFrmDevices>(devices, std::move(tester));
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Answers `answer` (no answer, when false) and records the settings it was asked to try.
    TConnectionTester RecordingTester()
    {
        return [this](TEnrollDevType type, TEnrollDevConnectType connection, const std::string& comPort, int baudRate,
                      const std::string& ipAddress, int ipPort, const std::string& password, int32_t deviceId,
                      const std::string& serialNo) {
            std::lock_guard lock(triedLock);
            tried.push_back({type, connection, comPort, baudRate, ipAddress, ipPort, password, deviceId, serialNo});
            TConnectionTest test;
            test.connected = answer;
            test.failure = answer ? TConnectFailure::None : TConnectFailure::NoAnswer;
            return test;
        };
    }

    std::vector<TTried> Tried()
    {
        std::lock_guard lock(triedLock);
        return tried;
    }

    template <class T> T* Control(const char* name) const
    {
        T* control = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    TSTEdit* Field(const char* name) const { return Control<TSTEdit>(name); }
    QString Shown(const char* name) const { return Field(name)->text(); }
    QListWidget* List() const { return Control<QListWidget>("lbDevices"); }
    int Selected() const
    {
        const auto selected = List()->selectedItems();
        return selected.isEmpty() ? -1 : List()->row(selected.first());
    }

    // Puts text into an editable field, as a paste does.
    void Type(const char* name, const QString& text)
    {
        TSTEdit* field = Field(name);
        ASSERT_FALSE(field->isReadOnly()) << name;
        ASSERT_TRUE(field->isEnabled()) << name;
        field->edit()->setText(text);
    }
    void Choose(const char* name, int position) { Control<TSTComboBox>(name)->combo()->setCurrentIndex(position); }

    void Click(const char* name)
    {
        auto* button = Control<QAbstractButton>(name);
        ASSERT_TRUE(button->isVisible()) << name;
        ASSERT_TRUE(button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void ClickEntry(int row)
    {
        QListWidget* list = List();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }

    // Waits for the connection test that the last action started, if any, and for what its
    // answer sets off (a message, the save).
    void FinishTest()
    {
        auto* run = window->findChild<TConnectionTestRun*>();
        if (!run->isRunning())
            return;
        QSignalSpy finished(run, &TConnectionTestRun::finished);
        ASSERT_TRUE(finished.wait(20000)) << "the connection test gave no answer";
    }

    // Clicks the button, lets a connection test it starts finish, and returns the texts of the
    // messages that showed, each answered with OK (or Cancel).
    QStringList Press(const char* button, bool ok = true)
    {
        MessageWatch watch(ok);
        Click(button);
        FinishTest();
        return watch.texts;
    }

    TEnrollDevicesList devices;
    int changes = 0;
    bool answer = true;
    std::unique_ptr<TFrmDevices> window;

private:
    std::mutex triedLock;
    std::vector<TTried> tried;
};

} // namespace tarvik::test
