/*
 * Builds the plain message box and shows it modally. ShowPlainMessage owns the box through a
 * unique_ptr, so the box is deleted as soon as exec returns.
 */
#include "ui/PlainMessage.h"

#include <QApplication>
#include <QMessageBox>
#include <memory>

namespace tarvik {

QMessageBox* NewPlainMessage(const QString& text, QWidget* parent)
{
    auto* box =
        new QMessageBox(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("PlainMessage"));
    return box;
}

void ShowPlainMessage(const QString& text, QWidget* parent)
{
    const std::unique_ptr<QMessageBox> box(NewPlainMessage(text, parent));
    box->exec();
}

} // namespace tarvik
