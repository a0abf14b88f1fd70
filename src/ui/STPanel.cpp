#include "ui/STPanel.h"

#include <QPainter>
#include <QStyle>

namespace tarvik {

namespace {

const char* RoleName(TSTPanel::TRole role)
{
    switch (role) {
    case TSTPanel::TRole::Toolbar:
        return "toolbar";
    case TSTPanel::TRole::Message:
        return "message";
    case TSTPanel::TRole::Heading:
        return "heading";
    case TSTPanel::TRole::Group:
        return "group";
    case TSTPanel::TRole::Body:
        break;
    }
    return "body";
}

} // namespace

TSTPanel::TSTPanel(const QString& objectName, TRole role, QWidget* parent) : QFrame(parent), FRole(role)
{
    setObjectName(objectName);
    setProperty("role", RoleName(role));
}

void TSTPanel::setRole(TRole role)
{
    FRole = role;
    setProperty("role", RoleName(role));
    // The style sheet matches the property only when the widget is polished again.
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void TSTPanel::setCaption(const QString& caption)
{
    FCaption = caption;
    update();
}

void TSTPanel::setCaptionAlignment(Qt::Alignment alignment)
{
    FCaptionAlignment = alignment;
    update();
}

void TSTPanel::setColor(const QColor& color)
{
    // Painted by the panel itself: a style sheet of its own would cut the panel off from its
    // window's font.
    FColor = color;
    update();
}

void TSTPanel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    if (FColor.isValid())
        painter.fillRect(rect(), FColor);
    if (FCaption.isEmpty())
        return;
    const QRect area = contentsRect().adjusted(8, 0, -8, 0);
    const Qt::Alignment alignment = QStyle::visualAlignment(layoutDirection(), FCaptionAlignment);
    style()->drawItemText(&painter, area, int(alignment | Qt::TextWordWrap), palette(), isEnabled(), FCaption,
                          QPalette::WindowText);
}

} // namespace tarvik
