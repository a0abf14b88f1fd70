/*
 * Moves a top-level window by dragging one of its widgets, through an event filter that is owned
 * by that widget. On a press, the filter first asks the window system to start a system move. Only
 * when that is refused, or there is no native window, does it record where the press was and move
 * the window on each mouse move until the release. Handled presses, moves and releases are
 * consumed.
 */
#include "ui/WindowDrag.h"

#include <QMouseEvent>
#include <QObject>
#include <QPoint>
#include <QWidget>
#include <QWindow>

namespace tarvik {

namespace {

class TWindowDragger : public QObject {
public:
    explicit TWindowDragger(QWidget* handle) : QObject(handle), FHandle(handle) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != FHandle)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            return Press(static_cast<QMouseEvent*>(event));
        case QEvent::MouseMove:
            return Move(static_cast<QMouseEvent*>(event));
        case QEvent::MouseButtonRelease:
            if (FFollowing) {
                FFollowing = false;
                return true;
            }
            return false;
        default:
            return false;
        }
    }

private:
    bool Press(QMouseEvent* event)
    {
        QWidget* window = FHandle->window();
        QWindow* handle = window->windowHandle();
        if (handle && handle->startSystemMove())
            return true;
        // No system move here: follow the mouse ourselves.
        FFollowing = true;
        // The offset from the window's corner to the press: a window at (100,50) pressed at
        // (130,60) gives (30,10). A later mouse position of (200,90) then moves the window to
        // (170,80).
        FGrabOffset = event->globalPosition().toPoint() - window->pos();
        return true;
    }

    bool Move(QMouseEvent* event)
    {
        if (!FFollowing)
            return false;
        FHandle->window()->move(event->globalPosition().toPoint() - FGrabOffset);
        return true;
    }

    QWidget* FHandle;
    bool FFollowing = false;
    QPoint FGrabOffset;
};

} // namespace

void EnableWindowDrag(QWidget* handle)
{
    handle->installEventFilter(new TWindowDragger(handle));
}

} // namespace tarvik
