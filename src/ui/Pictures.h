#pragma once
// The program's pictures: our own SVG drawings compiled in under ":/pictures/<name>.svg".
// Names: error, warning, information, confirmation (message dialog kinds), save, cancel, folder,
// close, minimize, about, settings, import, devices, connect, about-box, banner; arrow-up and
// arrow-down, with their greyed -off forms (the time picker's arrows, used by the style sheet).

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace tarvik {

// The named picture drawn at `size` (device-independent pixels, sharp on high-density screens).
// A name without a picture gives a null pixmap.
QPixmap Picture(const QString& name, QSize size);

// The named picture as an icon for buttons, drawn at `size`.
QIcon PictureIcon(const QString& name, QSize size);

} // namespace tarvik
