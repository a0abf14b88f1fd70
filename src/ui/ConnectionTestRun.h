#pragma once
// TConnectionTestRun: one connection test at a time, run on a thread of its own so that the window
// that asked keeps painting while the terminal answers or the deadlines run out. The answer
// arrives as `finished` on the thread that owns this object.

#include <QObject>
#include <functional>
#include <string>
#include <thread>

#include "core/EnrollDevice.h"
#include "device/DeviceConnection.h"

namespace tarvik {

// Tries the settings and answers what the test found. The program passes TestConnection; tests
// pass their own.
using TConnectionTester = std::function<TConnectionTest(
    TEnrollDevType DeviceType, TEnrollDevConnectType ConnectionType, const std::string& ComPort, int BaudRate,
    const std::string& IpAddress, int IpPort, const std::string& CommPassword, int32_t DeviceId,
    const std::string& DeviceSerialNo)>;

// The settings of one test, as the window takes them from its fields.
struct TConnectionTestSettings {
    TEnrollDevType DeviceType = edtFingerPrint;
    TEnrollDevConnectType ConnectionType = edcSerial;
    std::string ComPort;
    int BaudRate = 0;
    std::string IpAddress;
    int IpPort = 0;
    std::string CommPassword;
    // A push terminal: the stored device whose record of the terminal's last request answers.
    int32_t DeviceId = 0;
    std::string DeviceSerialNo;
};

class TConnectionTestRun : public QObject {
    Q_OBJECT

public:
    explicit TConnectionTestRun(TConnectionTester tester, QObject* parent = nullptr);
    // Waits for a test still running; its answer is dropped.
    ~TConnectionTestRun() override;

    bool isRunning() const { return FRunning; }

    // Starts a test; false, and nothing started, while one is running.
    bool Start(const TConnectionTestSettings& settings);

signals:
    // The answer of the test. A tester that fails with an exception counts as no answer.
    void finished(const TConnectionTest& test);

private:
    void Done(const TConnectionTest& test);

    TConnectionTester FTester;
    std::thread FThread;
    bool FRunning = false;
};

} // namespace tarvik
