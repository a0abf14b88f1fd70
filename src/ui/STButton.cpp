#include "ui/STButton.h"

#include "ui/Pictures.h"

namespace tarvik {

TSTButton::TSTButton(const QString& objectName, const QString& caption, const QString& picture, QWidget* parent)
    : QPushButton(caption, parent)
{
    setObjectName(objectName);
    setCursor(Qt::PointingHandCursor);
    // Buttons answer their click and Space; which button Enter chooses is the window's decision.
    setAutoDefault(false);
    if (!picture.isEmpty())
        setPicture(picture);
}

TSTButton* TSTButton::PictureOnly(const QString& objectName, const QString& picture, const QString& hint,
                                  QSize pictureSize, QWidget* parent)
{
    auto* button = new TSTButton(objectName, QString(), QString(), parent);
    button->setFlat(true);
    button->setToolTip(hint);
    button->setPicture(picture, pictureSize);
    return button;
}

void TSTButton::setPicture(const QString& picture, QSize size)
{
    setIcon(PictureIcon(picture, size));
    setIconSize(size);
}

} // namespace tarvik
