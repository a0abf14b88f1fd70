/*
 * A push button that shows a picture, text or both. When it has both, it paints them itself as one
 * centred group; otherwise QPushButton paints it. PictureOnly builds a flat button without text,
 * and setPicture sets the icon and the icon size together, so the picture is drawn at the size it
 * was rendered.
 */
#include "ui/STButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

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

void TSTButton::paintEvent(QPaintEvent* event)
{
    if (icon().isNull() || text().isEmpty()) {
        QPushButton::paintEvent(event);
        return;
    }
    // The style draws the face; the picture and the text go together in the middle of the room
    // inside it, whatever the style would do with them.
    constexpr int kGap = 4;
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    const QRect room = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const QSize picture = iconSize();
    const int textWidth = option.fontMetrics.horizontalAdvance(text());
    // The group is the picture, the gap and the text side by side, and left centres that group in
    // the contents rect, clamped to the rect's left edge when the group is too wide. E.g. with
    // room 100 wide, picture 22 and text 50: left = x + (100 - 22 - 4 - 50) / 2 = x + 12.
    const int left = room.x() + std::max(0, (room.width() - picture.width() - kGap - textWidth) / 2);
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    // In right-to-left order the text comes first from the left and the picture after it, so the
    // picture ends up to the right of the text.
    const int pictureLeft = rightToLeft ? left + textWidth + kGap : left;
    const int textLeft = rightToLeft ? left : left + picture.width() + kGap;
    icon().paint(&painter, QRect(QPoint(pictureLeft, room.center().y() - picture.height() / 2 + 1), picture),
                 Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    style()->drawItemText(&painter, QRect(textLeft, room.y(), textWidth, room.height()), Qt::AlignCenter,
                          option.palette, isEnabled(), text(), QPalette::ButtonText);
}

} // namespace tarvik
