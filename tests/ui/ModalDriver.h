#pragma once
// Driving the windows' modal dialogs from tests: the action runs inside the dialog's own event
// loop once the dialog is the active modal widget. No sleeps: the check rides on the event loop,
// and a bound of wall time keeps a dialog that never shows from hanging the test.

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace tarvik::test {

// Calls `action` with the first visible modal widget of class T other than `except` (the window
// that was modal already). Returns at once; call it just before the code that opens the dialog.
template <class T = QWidget>
void WhenModalShows(std::function<void(T*)> action, QWidget* except = nullptr, int boundMs = 5000)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(0);
    const QDeadlineTimer deadline(boundMs);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
        if (modal && modal != except && modal->isVisible()) {
            timer->deleteLater();
            timer->stop();
            action(modal);
        } else if (deadline.hasExpired()) {
            timer->deleteLater();
            timer->stop();
            ADD_FAILURE() << "no modal dialog showed within " << boundMs << " ms";
        }
    });
    timer->start();
}

} // namespace tarvik::test
