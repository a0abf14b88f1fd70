#include "ui/ConnectionTestRun.h"

#include <QMetaObject>

namespace tarvik {

TConnectionTestRun::TConnectionTestRun(TConnectionTester tester, QObject* parent)
    : QObject(parent), FTester(std::move(tester))
{
}

TConnectionTestRun::~TConnectionTestRun()
{
    // Every wait of a test is bounded, so this ends; the answer it posts dies with this object.
    if (FThread.joinable())
        FThread.join();
}

bool TConnectionTestRun::Start(const TConnectionTestSettings& settings)
{
    if (FRunning)
        return false;
    if (FThread.joinable())
        FThread.join(); // the previous test has posted its answer already
    FRunning = true;
    FThread = std::thread([this, settings, tester = FTester] {
        TConnectionTest test;
        test.failure = TConnectFailure::NoAnswer;
        try {
            if (tester)
                test = tester(settings.DeviceType, settings.ConnectionType, settings.ComPort, settings.BaudRate,
                              settings.IpAddress, settings.IpPort, settings.CommPassword, settings.DeviceId,
                              settings.DeviceSerialNo);
        } catch (...) {
            test = {};
            test.failure = TConnectFailure::NoAnswer;
        }
        QMetaObject::invokeMethod(
            this, [this, test] { Done(test); }, Qt::QueuedConnection);
    });
    return true;
}

void TConnectionTestRun::Done(const TConnectionTest& test)
{
    FRunning = false;
    emit finished(test);
}

} // namespace tarvik
