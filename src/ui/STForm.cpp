#include "ui/STForm.h"

#include <QEvent>

namespace tarvik {

TSTForm::TSTForm(const QString& objectName, TFrame frame, QWidget* parent) : QDialog(parent)
{
    setObjectName(objectName);
    setAttribute(Qt::WA_DeleteOnClose);
    if (frame == TFrame::Borderless)
        setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
}

bool TSTForm::event(QEvent* event)
{
    // Queued: a form that is closing anyway (OK hides it, which moves the focus) keeps its answer.
    if (event->type() == QEvent::WindowDeactivate && FCloseOnDeactivate) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (isVisible())
                    reject();
            },
            Qt::QueuedConnection);
    }
    return QDialog::event(event);
}

} // namespace tarvik
