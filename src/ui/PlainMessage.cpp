#include "ui/PlainMessage.h"

#include <QApplication>
#include <QMessageBox>

namespace tarvik {

void ShowPlainMessage(const QString& text, QWidget* parent)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("PlainMessage"));
    box.exec();
}

} // namespace tarvik
