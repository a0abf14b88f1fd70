/*
 * Draws the compiled-in SVG pictures into pixmaps at the screen's pixel density and wraps them as
 * icons. PictureIcon goes through Picture, so both give nothing for an unknown name or an empty
 * size.
 */
#include "ui/Pictures.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

namespace tarvik {

QPixmap Picture(const QString& name, QSize size)
{
    QSvgRenderer renderer(QStringLiteral(":/pictures/%1.svg").arg(name));
    if (!renderer.isValid() || size.isEmpty())
        return {};
    // Without a QGuiApplication the ratio is 1. With ratio 2, a 22×22 request gives a 44×44 pixmap
    // that still reports a 22×22 logical size.
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

QIcon PictureIcon(const QString& name, QSize size)
{
    const QPixmap pixmap = Picture(name, size);
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

} // namespace tarvik
